// A start on a terminal that speaks the keyboard protocol as kitty does
// (each screen with its own stack of flags): the flags are asked, pushed and
// asked again in the probe's one write, so the first frame waits for one
// answer only. Where the terminal does not speak the protocol the push is
// popped at once. Either way the stacks end as they began and nothing the
// terminal answered is left for the shell.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "left_for_the_shell.hpp"
#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/terminal_state.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground::keyboard_start {
namespace {

using test_support::FakeTerminal;
using test_support::TerminalState;

using namespace std::chrono_literals;

constexpr int kRows = 30, kColumns = 120;

// The keyboard protocol's sequences, the screen switches and the device
// attributes requests (each one a wait for the terminal) in `bytes`, in order.
std::string keyboard_writes(std::string_view bytes) {
  static constexpr std::string_view kWatched[] = {"\x1b[?u", "\x1b[>15u", "\x1b[<u", "\x1b[?1049h", "\x1b[?1049l",
                                                  "\x1b[c"};
  std::string out;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (std::string_view sequence : kWatched) {
      if (bytes.substr(at).starts_with(sequence)) {
        out += (out.empty() ? "" : " ") + std::string(sequence.substr(2));
        at += sequence.size() - 1;
        break;
      }
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> args;
  bool protocol;  // the terminal answers the flags' query
  std::string_view first_frame;
  // What the start writes of the protocol before its first frame.
  std::string_view start;
  std::string_view shown;  // what the frames tell of the protocol, once confirmed
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class KeyboardStart : public ::testing::TestWithParam<Case> {};

TEST_P(KeyboardStart, AsksPushesAndConfirmsInTheProbesWrite) {
  const Case& c = GetParam();
  TerminalState state(kRows, kColumns);
  const TerminalState::Settings before = TerminalState(kRows, kColumns).settings();
  // Late answers: one left unread by the program would reach the shell.
  FakeTerminal term(under_a_shell(c.args),
                    {.kitty = true, .sixel = true, .state = c.protocol ? &state : nullptr, .delay = 200ms},
                    {kRows, kColumns, kColumns * 10, kRows * 20});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for(c.first_frame)) << render::text::escape_debug(term.output());
  const std::size_t frame = term.output().find(c.first_frame);
  EXPECT_EQ(keyboard_writes(std::string_view(term.output()).substr(0, frame)), c.start)
      << "one wait for the terminal before the first frame";
  ASSERT_TRUE(term.pump_until([&] { return term.output().find(c.shown) != std::string::npos; }))
      << render::text::escape_debug(term.output());
  term.send("q");
  ASSERT_TRUE(term.wait_for("</left>")) << render::text::escape_debug(term.output());
  EXPECT_EQ(left_for_the_shell(term.output()), "");
  const std::string all = keyboard_writes(term.output());
  const auto count = [&](std::string_view sequence) {
    std::size_t n = 0;
    for (std::size_t at = all.find(sequence); at != std::string::npos; at = all.find(sequence, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(">15u"), 1u);
  EXPECT_EQ(count("<u"), 1u) << "one pop for the one push: " << all;
  if (c.protocol) {
    const TerminalState::Settings after = state.settings();
    EXPECT_EQ(after.at("keyboard stack"), before.at("keyboard stack"));
    EXPECT_EQ(after.at("alternate keyboard stack"), before.at("alternate keyboard stack"));
  }
}

constexpr std::string_view kVoxelFrame = "V O X E L";
constexpr std::string_view kLauncherFrame = "EXPERIENCES";

INSTANTIATE_TEST_SUITE_P(
    Programs, KeyboardStart,
    ::testing::Values(
        // On the alternate screen, whose stack the loop uses.
        Case{"voxel", {"voxel"}, true, kVoxelFrame, "?u ?1049h >15u ?u c", "Held-key input on"},
        Case{"voxel_without_protocol", {"voxel"}, false, kVoxelFrame, "?u ?1049h >15u ?u c <u", "Legacy input"},
        // The launcher's graphics probe carries the questions, on the main screen.
        Case{"launcher", {}, true, kLauncherFrame, "?u >15u ?u c", "Kitty ready"},
        Case{"launcher_without_protocol", {}, false, kLauncherFrame, "?u >15u ?u c <u", "Kitty ready"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground::keyboard_start
