// The voxel world in a real kitty on a virtual display, sent a SIGCONT that
// followed no stop (as a job tool or a debugger sends one): once it is left,
// kitty's keyboard flags answer as before it ran, on the main screen and on
// the alternate screen it ran on, so the next program there gets its keys as
// plain text. The screen is read through kitty's own remote control. Skipped
// when kitty, xvfb-run or bash is missing.

#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "vantok/test_support/real_terminal.hpp"

namespace vantok::playground {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RealKittyStrayContinue : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* program : {"xvfb-run", "kitty", "bash"}) {
      if (!test_support::have_program(program)) GTEST_SKIP() << program << " missing";
    }
    test_support::remove_run_directory(dir_);
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override { test_support::remove_run_directory(dir_); }

  std::string kitty(const std::string& command) const { return test_support::kitty_remote(dir_, command); }

  const fs::path dir_ = fs::temp_directory_path() / fmt::format("vantok-kitty-continue-{}", getpid());
};

// The flags' answer on the main screen and on the alternate one, each shown
// as one line with ESC as "^".
constexpr std::string_view kAskFlags =
    "flags() { stty raw -echo; printf \"$1\\033[?u\\033[c$2\"; IFS= read -r -d c -t 5 r; stty sane; "
    "printf '%s<%s>\\n' \"$3\" \"${r//$'\\033'/^}\"; }\n";

TEST_F(RealKittyStrayContinue, TheKeyboardFlagsAnswerAsBeforeTheRun) {
  const fs::path pid = dir_ / "pid";
  std::ofstream(dir_ / "run.sh") << kAskFlags
                                 << fmt::format(
                                        "flags '' '' main-before; flags '\\033[?1049h' '\\033[?1049l' alt-before\n"
                                        "sh -c 'echo $$ >\"{}\"; exec \"{}\" voxel'\n"
                                        "flags '' '' main-after; flags '\\033[?1049h' '\\033[?1049l' alt-after\n"
                                        "echo RUN-OVER\nsleep infinity\n",
                                        pid.string(), VANTOK_EXECUTABLE);
  test_support::TerminalGroup terminal(fmt::format(
      "TMPDIR='{}' exec xvfb-run -a -n {} -s '-screen 0 1280x1024x24' kitty --config NONE -o "
      "allow_remote_control=yes --listen-on 'unix:{}' bash '{}' >/dev/null 2>&1",
      (dir_ / "tmp").string(), 100 + getpid() % 800, (dir_ / "kitty.sock").string(), (dir_ / "run.sh").string()));
  // Generous: a loaded machine may be slow to start a terminal.
  ASSERT_TRUE(terminal.wait_until([&] { return kitty("get-text").find("V O X E L") != std::string::npos; }, 90s,
                                  200ms))
      << kitty("get-text --extent all");
  const pid_t voxel = std::stoi(test_support::read_text_file(pid));
  ASSERT_EQ(kill(voxel, SIGCONT), 0);
  // The continue is taken by the time a key sent after it is: the guide this
  // key opens shows that the world went on.
  kitty("send-text '?'");
  ASSERT_TRUE(terminal.wait_until([&] { return kitty("get-text").find("FIELD GUIDE") != std::string::npos; },
                                  60s, 200ms))
      << kitty("get-text");
  kitty("send-text '\\x03'");
  std::string all;
  ASSERT_TRUE(terminal.wait_until(
      [&] {
        all = kitty("get-text --extent all");
        return all.find("RUN-OVER") != std::string::npos;
      },
      60s, 200ms))
      << all;
  for (const char* screen : {"main", "alt"}) {
    const auto answer = [&](std::string_view when) {
      const std::string label = fmt::format("{}-{}<", screen, when);
      const auto at = all.find(label);
      if (at == std::string::npos) return std::string();
      const auto from = at + label.size();
      return all.substr(from, all.find('>', from) - from);
    };
    EXPECT_EQ(answer("before"), "^[?0u^[?62;") << all;
    EXPECT_EQ(answer("after"), answer("before")) << screen << "\n" << all;
  }
}

}  // namespace
}  // namespace vantok::playground
