// A terminal that stops reading in the middle of a frame (a frozen window,
// a reader that paused): the program is left inside its write. A quit key
// typed meanwhile ends it once the terminal reads again, and a SIGTERM ends
// it even while the terminal never reads again: the restore it writes on
// the way out waits for the terminal only within a bound.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>

#include <chrono>
#include <fstream>
#include <algorithm>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/render/text.hpp"
#include "vantok/test_support/fake_terminal.hpp"

namespace vantok::playground {
namespace {

using test_support::FakeTerminal;

struct StalledRun {
  const char* name;
  std::vector<std::string> argv;
  std::string_view drawn;
  std::string quit;
};

const StalledRun kStalledRuns[] = {
    {"draw_grid", {VANTOK_EXECUTABLE, "draw", "--grid"}, "Panel 4", "\x1b"},
    {"voxel", {VANTOK_EXECUTABLE, "voxel"}, "V O X E L", "q"},
};

std::string stalled_run_name(const ::testing::TestParamInfo<StalledRun>& info) { return info.param.name; }

void PrintTo(const StalledRun& run, std::ostream* os) { *os << run.name; }

// The program sits in a write to its terminal, and the terminal holds
// output it has not read.
bool stuck_writing(const FakeTerminal& term) {
  std::ifstream in("/proc/" + std::to_string(term.pid()) + "/syscall");
  long number = -1;
  std::string fd;
  in >> number >> fd;
  int queued = 0;
  ::ioctl(term.master(), FIONREAD, &queued);
  return number == SYS_write && fd == "0x1" && queued > 0;
}

// Reads nothing until the program is stuck in a write (it keeps drawing
// frames, so it gets there once the terminal's buffer is full).
bool stall(const FakeTerminal& term) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (stuck_writing(term)) return true;
    ::poll(nullptr, 0, 10);
  }
  return false;
}

std::string tail_of(std::string_view out) {
  return render::text::escape_debug(out.substr(out.size() - std::min<std::size_t>(out.size(), 300)));
}

class StalledTerminal : public ::testing::TestWithParam<StalledRun> {};

TEST_P(StalledTerminal, QuitKeyTypedMidFrameEndsOnceTheTerminalReadsAgain) {
  const StalledRun& run = GetParam();
  FakeTerminal term(run.argv, {});
  ASSERT_TRUE(term.wait_for(run.drawn)) << tail_of(term.output());
  ASSERT_TRUE(stall(term)) << "never stuck in a write";
  term.type(run.quit);
  const std::optional<int> status = term.wait_exit();
  ASSERT_TRUE(status.has_value()) << "still running after its quit key";
  EXPECT_EQ(*status, 0) << tail_of(term.output());
  EXPECT_TRUE(term.modes_restored());
}

TEST_P(StalledTerminal, SigtermEndsItWhileTheTerminalReadsNothing) {
  const StalledRun& run = GetParam();
  FakeTerminal term(run.argv, {});
  ASSERT_TRUE(term.wait_for(run.drawn)) << tail_of(term.output());
  ASSERT_TRUE(stall(term)) << "never stuck in a write";
  term.signal(SIGTERM);
  const std::optional<int> status = term.wait_exit_unread();
  ASSERT_TRUE(status.has_value()) << "still running, held by a terminal that reads nothing";
  EXPECT_EQ(*status, 128 + SIGTERM);
  // Raw input is left although the bytes of the restore could not go out.
  EXPECT_TRUE(term.modes_restored());
  EXPECT_TRUE(term.wait_closed());
}

INSTANTIATE_TEST_SUITE_P(Experiences, StalledTerminal, ::testing::ValuesIn(kStalledRuns), stalled_run_name);

}  // namespace
}  // namespace vantok::playground
