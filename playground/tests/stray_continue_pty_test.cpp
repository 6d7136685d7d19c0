// A SIGCONT that follows no stop (a job tool or a debugger sends one) finds
// the terminal's modes still entered: nothing is entered a second time. The
// keyboard flags pushed twice and popped once would leave every key of the
// next program on that screen in the keyboard protocol's form.

#include <gtest/gtest.h>
#include <signal.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/terminal_state.hpp"

namespace vantok::playground {
namespace {

using test_support::FakeTerminal;
using test_support::TerminalState;

struct StrayContinue {
  const char* name;
  std::vector<std::string> args;
  // Drawn by every full frame: shows again once the continue was taken.
  std::string_view drawn;
  std::string_view leave;
};

std::size_t times_written(std::string_view text, std::string_view sequence) {
  std::size_t n = 0;
  for (std::size_t at = text.find(sequence); at != std::string_view::npos; at = text.find(sequence, at + 1)) ++n;
  return n;
}

std::string continue_tail(const std::string& out) {
  return render::text::escape_debug(std::string_view(out).substr(out.size() - std::min<std::size_t>(out.size(), 400)));
}

void PrintTo(const StrayContinue& c, std::ostream* os) { *os << c.name; }

class StrayContinueOnPty : public ::testing::TestWithParam<StrayContinue> {};

TEST_P(StrayContinueOnPty, EntersNoModeTwice) {
  const StrayContinue& c = GetParam();
  constexpr int kRows = 30, kColumns = 120;
  TerminalState state(kRows, kColumns);
  const TerminalState::Settings before = TerminalState(kRows, kColumns).settings();
  std::vector<std::string> argv = {VANTOK_EXECUTABLE};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  FakeTerminal term(argv, {.state = &state}, {kRows, kColumns, kColumns * 10, kRows * 20},
                    {"SHELL=/bin/sh", "HOME=/nonexistent"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for(c.drawn)) << continue_tail(term.output());
  term.signal(SIGCONT);
  ASSERT_TRUE(term.wait_for(c.drawn)) << "no full frame after the continue: " << continue_tail(term.output());
  term.send(c.leave);
  const auto status = term.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0);
  const std::string& out = term.output();
  using namespace render::mode_sequence;
  EXPECT_EQ(times_written(out, KEYBOARD_PUSH), times_written(out, KEYBOARD_POP));
  EXPECT_EQ(times_written(out, ENTER_ALT_SCREEN), times_written(out, LEAVE_ALT_SCREEN));
  const TerminalState::Settings after = state.settings();
  for (const char* setting : {"keyboard stack", "alternate keyboard stack"}) {
    EXPECT_EQ(after.at(setting), before.at(setting)) << setting;
  }
  EXPECT_TRUE(term.modes_restored());
}

INSTANTIATE_TEST_SUITE_P(Experiences, StrayContinueOnPty,
                         ::testing::Values(StrayContinue{"launcher", {}, "NEXT", "q"},
                                           StrayContinue{"voxel", {"voxel"}, "V O X E L", "q"},
                                           StrayContinue{"desk", {"desk"}, "Esc exit", "\x03"},
                                           StrayContinue{"hud", {"hud", "--alt-screen", "--", "cat"}, "vantok HUD",
                                                         "\x1d"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground
