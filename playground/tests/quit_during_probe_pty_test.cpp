// A terminal that answers no query: a quit key (Ctrl+C, or the experience's
// own: q, a lone Esc) typed while the start's probe waits for it ends the
// run at once, not at the probe's deadline, and the terminal is handed back
// as it was found. The run is given far less than
// the least a probe of such a terminal waits (its patience), and far more
// than a quit takes.

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/render/terminal.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/terminal_state.hpp"

namespace vantok::playground {
namespace {

using test_support::FakeTerminal;
using test_support::TerminalState;

struct QuitDuringProbe {
  const char* name;
  std::vector<std::string> args;
  std::string key;
  // `draw` needs the terminal's answer: it says why it cannot run.
  int status = 0;
};

// The probe's last question, the device attributes: the probe is waiting.
constexpr std::string_view kProbing = "\x1b[c";

void PrintTo(const QuitDuringProbe& c, std::ostream* os) { *os << c.name; }

class QuitDuringProbeOnPty : public ::testing::TestWithParam<QuitDuringProbe> {};

TEST_P(QuitDuringProbeOnPty, QuitKeyEndsTheRunAtOnce) {
  const QuitDuringProbe& c = GetParam();
  constexpr int kRows = 30, kColumns = 120;
  TerminalState state(kRows, kColumns);
  const TerminalState::Settings before = TerminalState(kRows, kColumns).settings();
  std::vector<std::string> argv = {VANTOK_EXECUTABLE};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  FakeTerminal term(argv, {.state = &state, .silent = true}, {kRows, kColumns, kColumns * 10, kRows * 20},
                    {"SHELL=/bin/sh", "HOME=/nonexistent"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for(kProbing)) << render::text::escape_debug(term.output());
  const auto sent = std::chrono::steady_clock::now();
  term.send(c.key);
  const auto status = term.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still waiting for the terminal";
  EXPECT_LT(std::chrono::steady_clock::now() - sent, render::kAnswerPatience) << "the probe held the quit";
  EXPECT_EQ(*status, c.status);
  EXPECT_TRUE(term.modes_restored());
  const TerminalState::Settings after = state.settings();
  for (const auto& [name, value] : before) EXPECT_EQ(after.at(name), value) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Experiences, QuitDuringProbeOnPty,
    ::testing::Values(QuitDuringProbe{"launcher_ctrl_c", {}, "\x03"}, QuitDuringProbe{"launcher_q", {}, "q"},
                      QuitDuringProbe{"launcher_esc", {}, "\x1b"},
                      QuitDuringProbe{"doctor_ctrl_c", {"doctor"}, "\x03"},
                      QuitDuringProbe{"doctor_q", {"doctor"}, "q"}, QuitDuringProbe{"doctor_esc", {"doctor"}, "\x1b"},
                      QuitDuringProbe{"voxel_ctrl_c", {"voxel"}, "\x03"}, QuitDuringProbe{"voxel_q", {"voxel"}, "q"},
                      QuitDuringProbe{"jellyfish_ctrl_c", {"jellyfish"}, "\x03"},
                      QuitDuringProbe{"jellyfish_q", {"jellyfish"}, "q"},
                      QuitDuringProbe{"jellyfish_esc", {"jellyfish"}, "\x1b"},
                      QuitDuringProbe{"draw_ctrl_c", {"draw"}, "\x03", 1},
                      QuitDuringProbe{"draw_esc", {"draw"}, "\x1b", 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground
