// What a child under the HUD or the pet switches on where only some terminal
// sees it (inside a string another terminal ends at an ESC, behind C1
// controls encoded as UTF-8, with numbers that wrap at 32 bits, with a C1
// control inside the sequence, after ESC X) the terminal
// gets back at the end: when the child exits, when it is killed and when the
// session is terminated. The real executable's output is read as xterm and as
// kitty read it, by a tracker of settings and by libvterm behind the same
// reading.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/terminal_state.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/hidden_settings.hpp"
#include "vantok/test_support/settings_tracker.hpp"

namespace vantok::playground {
namespace {

using test_support::FakeTerminal;
using test_support::TerminalState;
using test_support::HiddenForm;
using test_support::Reading;

struct HiddenOverlay {
  const char* name;
  std::vector<std::string> args;  // before the command
};

const HiddenOverlay kHiddenOverlays[] = {
    {"hud", {"hud", "--"}},
    {"pet", {"pet", "--lang", "en", "--features", "", "--"}},
};

enum class HiddenEnd { ChildExits, ChildKilled, SessionTerminated };

struct HiddenRun {
  HiddenOverlay overlay;
  HiddenForm form;
  HiddenEnd end;
};

void PrintTo(const HiddenRun& r, std::ostream* os) { *os << r.overlay.name; }

// Settings that differ from a terminal the program never ran on.
std::vector<std::string> hidden_state_differences(TerminalState& state) {
  const TerminalState::Settings before = TerminalState(30, 120).settings();
  std::vector<std::string> out;
  for (const auto& [name, value] : state.settings()) {
    const auto was = before.find(name);
    const std::string old = was == before.end() ? "(never set)" : was->second;
    // The title is the child's to set, and no setting; the end turns cursor
    // blinking off, which libvterm has on from the start (the settings
    // tracker, which has it off, checks it).
    if (old != value && name != "title" && name != "mode ?12") out.push_back(name + ": " + value + ", was " + old);
  }
  return out;
}

class HiddenSettingsHandback : public ::testing::TestWithParam<HiddenRun> {};

TEST_P(HiddenSettingsHandback, EverySettingIsBackAtTheEnd) {
  const HiddenRun& run = GetParam();
  const std::string bytes = test_support::hide_all(run.form);
  const std::string script = run.end == HiddenEnd::ChildExits    ? "printf '%s' \"$1\"; printf SENT"
                             : run.end == HiddenEnd::ChildKilled ? "printf '%s' \"$1\"; printf SENT; kill -9 $$"
                                                           : "printf '%s' \"$1\"; printf SENT; sleep 30";
  std::vector<std::string> argv = {VANTOK_EXECUTABLE};
  argv.insert(argv.end(), run.overlay.args.begin(), run.overlay.args.end());
  argv.insert(argv.end(), {"sh", "-c", script, "sh", bytes});
  // The level xterm answers, which it leaves with VT52 mode.
  FakeTerminal term(argv, {.level = "63;1\"p"}, {30, 120, 1200, 600}, {"SHELL=/bin/sh", "HOME=/nonexistent"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("SENT")) << render::text::escape_debug(term.output());
  if (run.end == HiddenEnd::SessionTerminated) kill(term.pid(), SIGTERM);
  const auto status = term.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running";
  const std::string& out = term.output();
  // The child's bytes went through, in order, before the end's restore.
  std::size_t at = 0;
  for (const char b : std::string_view(out).substr(0, out.rfind(std::string(render::command::END_ANY_STRING) + "\x1b[?2026l\x1b[?1000l"))) {
    at += at < bytes.size() && bytes[at] == b;
  }
  ASSERT_EQ(at, bytes.size()) << render::text::escape_debug(out);
  for (const Reading reading : {Reading::Xterm, Reading::Kitty}) {
    test_support::SettingsTracker tracker(reading, 120, {.rows = 30});
    tracker.feed(out);
    EXPECT_EQ(tracker.changed(), std::vector<std::string>{})
        << test_support::reading_name(reading) << ": " << render::text::escape_debug(out);
    TerminalState state(30, 120, reading);
    state.feed(out);
    EXPECT_EQ(hidden_state_differences(state), std::vector<std::string>{}) << test_support::reading_name(reading);
  }
}

std::vector<HiddenRun> hidden_runs() {
  std::vector<HiddenRun> out;
  for (const HiddenOverlay& o : kHiddenOverlays) {
    for (const HiddenForm f : test_support::kHiddenForms) {
      for (const HiddenEnd e : {HiddenEnd::ChildExits, HiddenEnd::ChildKilled, HiddenEnd::SessionTerminated}) out.push_back({o, f, e});
    }
  }
  return out;
}

std::string hidden_run_name(const ::testing::TestParamInfo<HiddenRun>& info) {
  static constexpr const char* kEnds[] = {"child_exits", "child_killed", "session_terminated"};
  return std::string(info.param.overlay.name) + "_" + test_support::hidden_form_name(info.param.form) + "_" +
         kEnds[static_cast<int>(info.param.end)];
}

INSTANTIATE_TEST_SUITE_P(Forms, HiddenSettingsHandback, ::testing::ValuesIn(hidden_runs()), hidden_run_name);

}  // namespace
}  // namespace vantok::playground
