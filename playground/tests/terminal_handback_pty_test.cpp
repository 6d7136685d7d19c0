// Every experience hands the terminal back as it found it, whether it is
// left by its key or ended by SIGTERM, SIGHUP or SIGINT: a terminal fed with every byte it
// wrote has the pen, the modes, the title and the keyboard and title stacks
// of a terminal it never ran on, so the shell's prompt comes back in the
// terminal's own colours.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "every_experience.hpp"
#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/terminal_state.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground {
namespace {

using test_support::FakeTerminal;
using test_support::TerminalState;

struct HandbackRun {
  const char* name;
  std::vector<std::string> args;
  std::string_view drawn;  // written once the experience runs
  std::string_view leave;
  // Keys that hand the terminal to a child experience, and what shows, in
  // order, once it runs; the leave key then leaves the child.
  std::string_view handoff = "";
  std::vector<std::string_view> child_drawn = {};
  // Its last frame stays above the prompt when it is left; otherwise nothing
  // it painted may stay.
  bool keeps_frame = false;
  // The terminal answers the graphics probes with what it has.
  bool graphics = true;
};

// The overlays run a command that changes nothing and waits.
constexpr std::vector<HandbackRun> handback_runs() {
  return {
    {"launcher", {}, "NEXT", "q", "", {}, true},
    // The doctor's card, launched: the child probes the terminal afresh.
    {"launcher_child", {}, "NEXT", "q", "8\r", {"\x1b_Ga=q,i=", "VANTOK DOCTOR"}, true},
    {"voxel", {"voxel"}, "V O X E L", "q"},
    {"clockwork", {"clockwork"}, "STRIDER", "q"},
    {"desk", {"desk"}, "Esc exit", "\x03"},
    {"desk_inline", {"desk", "--inline"}, "Esc exit", "\x03"},
    {"hud", {"hud", "--", "cat"}, "vantok HUD", "\x1d"},
    {"pet", {"pet", "--lang", "en", "--features", "", "--", "cat"}, "\x1b_Ga=p,", "\x1d"},
    {"draw", {"draw", "--backend", "kitty", "--cell-pixels", "10x20"}, "In[1]", "\x1b"},
    {"jellyfish", {"jellyfish"}, "\x1b[38;2;", "q", "", {}, true},
    {"doctor", {"doctor"}, "VANTOK DOCTOR", "q", "", {}, true},
    // Without graphics every frame is cells only.
    {"doctor_without_graphics", {"doctor"}, "VANTOK DOCTOR", "q", "", {}, true, false},
  };
}
// Left out: watch plays a video through mpv.
static_assert(every_experience::Covered<every_experience::first_missing(handback_runs(), {"watch"})>::value);

struct Case {
  HandbackRun experience;
  int signal;  // 0: left by its key
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.experience.name; }

std::vector<std::string> differences(const TerminalState::Settings& now, const TerminalState::Settings& before) {
  std::vector<std::string> out;
  for (const auto& [name, value] : now) {
    const auto was = before.find(name);
    const std::string old = was == before.end() ? "(never set)" : was->second;
    if (old != value) out.push_back(name + ": " + value + ", was " + old);
  }
  return out;
}

// The end of what the program wrote, readable.
std::string last_bytes(const std::string& out) {
  return render::text::escape_debug(std::string_view(out).substr(out.size() - std::min<std::size_t>(out.size(), 400)));
}

class TerminalHandback : public ::testing::TestWithParam<Case> {};

TEST_P(TerminalHandback, LeavesTheTerminalAsItFoundIt) {
  const Case& c = GetParam();
  constexpr int kRows = 30, kColumns = 120;
  TerminalState state(kRows, kColumns);
  const TerminalState::Settings before = TerminalState(kRows, kColumns).settings();
  std::vector<std::string> argv = {VANTOK_EXECUTABLE};
  argv.insert(argv.end(), c.experience.args.begin(), c.experience.args.end());
  FakeTerminal term(argv, {.kitty = c.experience.graphics, .sixel = c.experience.graphics, .state = &state},
                    {kRows, kColumns, kColumns * 10, kRows * 20}, {"SHELL=/bin/sh", "HOME=/nonexistent"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for(c.experience.drawn)) << last_bytes(term.output());
  term.send(c.experience.handoff);
  for (const std::string_view shown : c.experience.child_drawn) {
    ASSERT_TRUE(term.wait_for(shown)) << last_bytes(term.output());
  }
  if (c.signal == 0) {
    term.send(c.experience.leave);
  } else {
    // To the process group, as the terminal's own signals go.
    kill(-term.pid(), c.signal);
  }
  const auto status = term.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running";
  ASSERT_TRUE(term.wait_closed()) << "a process still holds the terminal";
  EXPECT_EQ(*status, c.signal == 0 ? 0 : 128 + c.signal);
  EXPECT_EQ(differences(state.settings(), before), std::vector<std::string>{}) << last_bytes(term.output());
  EXPECT_TRUE(term.modes_restored());
  // An erase under the last frame's pen would paint the screen with its background.
  if (c.signal == 0 && !c.experience.keeps_frame) {
    EXPECT_EQ(state.painted_cells(), 0);
  }
}

std::vector<Case> cases(int signal) {
  std::vector<Case> out;
  for (const HandbackRun& e : handback_runs()) out.push_back({e, signal});
  return out;
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.experience.name; }

INSTANTIATE_TEST_SUITE_P(LeaveKey, TerminalHandback, ::testing::ValuesIn(cases(0)), case_name);
INSTANTIATE_TEST_SUITE_P(Sigterm, TerminalHandback, ::testing::ValuesIn(cases(SIGTERM)), case_name);
INSTANTIATE_TEST_SUITE_P(Sighup, TerminalHandback, ::testing::ValuesIn(cases(SIGHUP)), case_name);
INSTANTIATE_TEST_SUITE_P(Sigint, TerminalHandback, ::testing::ValuesIn(cases(SIGINT)), case_name);

}  // namespace
}  // namespace vantok::playground
