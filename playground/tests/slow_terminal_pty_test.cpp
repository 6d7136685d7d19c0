// The executable on a terminal at the far end of a slow link: every answer
// comes late. It still finds the protocols with its own probe time-outs,
// and once it ends, the shell that started it reads nothing the terminal
// answered. (The whole matrix of programs and delays is a benchmark:
// benchmarks/slow_terminal_bench.cpp.)

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "left_for_the_shell.hpp"
#include "vantok/test_support/fake_terminal.hpp"

namespace {

using namespace std::chrono_literals;
using vantok::playground::left_for_the_shell;
using vantok::playground::under_a_shell;
using vantok::test_support::FakeTerminal;

// A program started under a shell: what shows it drew, and its quit key.
struct ProgramRun {
  std::vector<std::string> args;
  std::string_view drawn;
  std::string quit;
};

// Whether every process of `group` is stopped.
bool group_stopped(pid_t group) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // After the command's closing parenthesis: state, parent, group.
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0, its_group = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &state, &parent, &its_group) != 3) continue;
    if (its_group == group && state != 'T' && state != 't' && state != 'Z') return false;
  }
  return true;
}

// Writes `bytes` so that they stand whole in the terminal's input before the
// program reads again: its foreground group stops meanwhile. A loaded
// machine may otherwise hand one write over in pieces, and what comes after
// the program's last read is the shell's.
void write_whole(FakeTerminal& term, const std::string& bytes) {
  const pid_t group = tcgetpgrp(term.master());
  const int input = open(ptsname(term.master()), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  const auto queued = [&] {
    int n = 0;
    return input >= 0 && ioctl(input, FIONREAD, &n) == 0 ? n : -1;
  };
  const auto wait = [](auto done) {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  };
  if (group > 0) {
    kill(-group, SIGSTOP);
    wait([&] { return group_stopped(group); });
  }
  const int before = std::max(queued(), 0);
  term.send(bytes);
  wait([&] { return queued() < 0 || queued() >= before + static_cast<int>(bytes.size()); });
  if (input >= 0) close(input);
  if (group > 0) kill(-group, SIGCONT);
}

constexpr FakeTerminal::Answers kLateKittyAndSixel{.kitty = true, .sixel = true, .delay = 800ms, .own_time_outs = true};

TEST(SlowTerminalOnPty, DoctorFindsBothProtocolsAndLeavesNoReply) {
  FakeTerminal term(under_a_shell({"doctor", "--plain"}), kLateKittyAndSixel);
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("</left>")) << term.output();
  EXPECT_NE(term.output().find("Kitty Graphics : ✓ Supported"), std::string::npos) << term.output();
  EXPECT_NE(term.output().find("Sixel Graphics : ✓ Supported"), std::string::npos) << term.output();
  EXPECT_EQ(left_for_the_shell(term.output()), "");
}

TEST(SlowTerminalOnPty, DrawFindsKittyAndLeavesNoReply) {
  FakeTerminal term(under_a_shell({"draw", "--expr", "sin(x)"}), kLateKittyAndSixel);
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Out[1]=")) << term.output().substr(0, 2000);
  ASSERT_TRUE(term.wait_for("\x1b_Ga=t,")) << "a Kitty image";
  term.send("\x1b");
  ASSERT_TRUE(term.wait_for("</left>")) << term.output().substr(term.output().size() - 2000);
  EXPECT_EQ(left_for_the_shell(term.output()), "");
}

// Past the output fence's time-out: the device attributes request that
// follows each Sixel frame is answered after the program was told to quit.
TEST(SlowTerminalOnPty, DrawOnSixelLeavesNoFenceReply) {
  FakeTerminal term(under_a_shell({"draw", "--expr", "sin(x)"}),
                    {.kitty = false, .sixel = true, .delay = 1500ms, .own_time_outs = true});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Out[1]=")) << term.output().substr(0, 2000);
  ASSERT_TRUE(term.wait_for("\x1bP")) << "a Sixel image";
  term.send("\x1b");
  ASSERT_TRUE(term.wait_for("</left>")) << term.output().substr(term.output().size() - 2000);
  EXPECT_EQ(left_for_the_shell(term.output()), "");
}

// A terminal that answers every query with 1 MB of random bytes: each
// program ends on its quit key, and none of the noise reaches the shell.
TEST(SlowTerminalOnPty, NoiseInPlaceOfAnswersNeverReachesTheShell) {
  const ProgramRun programs[] = {
      {{"voxel"}, "V O X E L", "q"},
      {{}, "EXPERIENCES", "q"},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.args.empty() ? "launcher" : program.args.front());
    FakeTerminal term(under_a_shell(program.args), {.own_time_outs = true, .noise = std::size_t{1} << 20});
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.wait_for(program.drawn)) << term.output().substr(0, 2000);
    term.type(program.quit);
    ASSERT_TRUE(term.wait_for("</left>"))
        << "still running after its quit key: "
        << ::testing::PrintToString(term.output().substr(term.output().size() - std::min<std::size_t>(term.output().size(), 300)));
    EXPECT_EQ(left_for_the_shell(term.output()), "");
  }
}

// Replies that come in one read with the quit key, as much as the
// terminal's input holds: the program ends on the key, and what it read
// with the key never reaches the shell. (More than the input holds would
// race the writer against the end; what arrives after the program's last
// read is dropped with the end: the guards' tests.)
TEST(SlowTerminalOnPty, RepliesReadWithTheQuitKeyNeverReachTheShell) {
  const std::string reply = "\x1b[?62;22c\x1b_Gi=9;EINVAL\x1b\\\x1b[6;20;10t";
  std::string replies;
  while (replies.size() + reply.size() < 4000) replies += reply;
  const ProgramRun programs[] = {
      {{"voxel"}, "V O X E L", "q"},
      {{}, "EXPERIENCES", "q"},
      {{"jellyfish"}, "\x1b[38;2;", "q"},
      {{"doctor"}, "VANTOK DOCTOR", "q"},
      {{"hud", "--", "cat"}, "vantok HUD", "\x1d"},
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.args.empty() ? "launcher" : program.args.front());
    FakeTerminal term(under_a_shell(program.args), {});
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.wait_for(program.drawn)) << term.output().substr(0, 2000);
    // Sent beside the reading: the program's last frames must not wait for it.
    std::thread terminal([&] { write_whole(term, program.quit + replies); });
    const bool ended = term.wait_for("</left>");
    terminal.join();
    ASSERT_TRUE(ended) << "still running after its quit key";
    EXPECT_EQ(left_for_the_shell(term.output()), "");
  }
}

}  // namespace
