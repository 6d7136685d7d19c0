/*
 * Runs terminal_kind_of over a table of measured cluster widths and environment variables, handing
 * it a lookup into each row's own map.
 */
#include "vantok/render/terminal_kind.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace vantok::render {
namespace {

// The kind comes from the terminal's measured layout first, then from the
// environment.
TEST(TerminalKindOf, MeasuredLayoutThenEnvironment) {
  // Sets just the two advances the table varies; the rest keep their ClusterWidths defaults.
  auto measured = [](std::uint8_t joiner, std::uint8_t jamo) {
    ClusterWidths w;
    w.advance[static_cast<std::size_t>(ClusterKind::Joiner)] = joiner;
    w.advance[static_cast<std::size_t>(ClusterKind::Jamo)] = jamo;
    return w;
  };
  struct Case {
    ClusterWidths widths;
    std::map<std::string, std::string> env;
    TerminalKind kind;
  };
  // The first three rows pair widths with an environment that points elsewhere: 6 and 3 give Kitty
  // although TMUX is set, 6 and 2 Xterm.
  const std::vector<Case> cases = {
      {measured(2, 2), {{"TERM", "xterm-kitty"}}, TerminalKind::Tmux},
      {measured(6, 3), {{"TMUX", "/tmp/s,1,0"}}, TerminalKind::Kitty},
      {measured(6, 2), {{"TMUX", "/tmp/s,1,0"}}, TerminalKind::Xterm},
      {{}, {{"TMUX", "/tmp/s,1,0"}, {"TERM", "xterm-kitty"}}, TerminalKind::Tmux},
      {{}, {{"TERM", "xterm-kitty"}}, TerminalKind::Kitty},
      {{}, {{"KITTY_WINDOW_ID", "1"}}, TerminalKind::Kitty},
      {{}, {{"XTERM_VERSION", "XTerm(379)"}}, TerminalKind::Xterm},
      {{}, {{"TMUX", ""}, {"TERM", "xterm-256color"}}, TerminalKind::Unknown},
  };
  for (const auto& c : cases) {
    const auto env = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      // Like getenv, tells an unset variable (null) from an empty one (""), which the last row's
      // TMUX needs.
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(terminal_kind_of(c.widths, env), c.kind);
  }
}

}  // namespace
}  // namespace vantok::render
