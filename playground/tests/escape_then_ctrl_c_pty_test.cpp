// Esc and then Ctrl+C, typed on a slow link, reach the program in one read.
// They are two keys: Esc does what it does (it leaves the desk and the
// plotter, it pauses the voxel world) and Ctrl+C quits, so the run ends
// either way, with the terminal handed back.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/render/text.hpp"
#include "vantok/test_support/fake_terminal.hpp"

namespace vantok::playground {
namespace {

using test_support::FakeTerminal;

struct EscapeThenCtrlC {
  const char* name;
  std::vector<std::string> args;
  std::string_view drawn;  // written once the experience runs
};

void PrintTo(const EscapeThenCtrlC& c, std::ostream* os) { *os << c.name; }

class EscapeThenCtrlCInOneRead : public ::testing::TestWithParam<EscapeThenCtrlC> {};

TEST_P(EscapeThenCtrlCInOneRead, EndsTheRun) {
  const EscapeThenCtrlC& c = GetParam();
  std::vector<std::string> argv = {VANTOK_EXECUTABLE};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  FakeTerminal term(argv, {}, {30, 120, 1200, 600}, {"SHELL=/bin/sh", "HOME=/nonexistent"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for(c.drawn)) << render::text::escape_debug(term.output());
  // One write: the program reads both bytes at once.
  term.send("\x1b\x03");
  const auto status = term.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(term.modes_restored());
}

INSTANTIATE_TEST_SUITE_P(Experiences, EscapeThenCtrlCInOneRead,
                         ::testing::Values(EscapeThenCtrlC{"desk", {"desk"}, "Esc exit"},
                                           EscapeThenCtrlC{"draw", {"draw", "--backend", "kitty", "--cell-pixels",
                                                                    "10x20"},
                                                           "In[1]"},
                                           EscapeThenCtrlC{"voxel", {"voxel"}, "V O X E L"},
                                           EscapeThenCtrlC{"jellyfish", {"jellyfish"}, "\x1b[38;2;"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground
