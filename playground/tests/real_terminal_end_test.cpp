// A child that leaves a string open under `hud`, in a real kitty on a virtual
// display: the session's end is heard, and what the shell prints after it
// shows. The screen is read through kitty's own remote control. Skipped when
// kitty or xvfb-run is missing.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "vantok/test_support/real_terminal.hpp"

namespace vantok::playground {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RealKittyEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::have_program("xvfb-run") || !test_support::have_program("kitty")) GTEST_SKIP() << "xvfb-run or kitty missing";
    test_support::remove_run_directory(dir_);
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override {
    test_support::remove_run_directory(dir_);
  }

  // Runs a child under `vantok hud` in kitty that prints "SHOWN", then
  // `bytes`, and ends once the test has read "SHOWN" on the screen (the
  // session runs); then the shell shows in hex what input it finds waiting
  // ("LEFT<...>") and prints its next output. The screen's text once that
  // output shows, or the last one read.
  std::string screen_after_end(std::string_view bytes) {
    const fs::path script = dir_ / "run.sh";
    const fs::path seen = dir_ / "seen";
    std::ofstream(script) << fmt::format(
        "'{}' hud -- sh -c \"printf SHOWN; {}; while [ ! -e '{}' ]; do sleep 0.05; done\"\n"
        "stty -icanon -echo min 0 time 10; printf 'LEFT<'; od -An -tx1 | tr -d ' \\n'; "
        "printf '>\\n'\necho AFTER-END\nsleep 60\n",
        VANTOK_EXECUTABLE, bytes, seen.string());
    const fs::path socket = dir_ / "kitty.sock";
    const std::string command = fmt::format(
        "TMPDIR='{}' exec xvfb-run -a -n {} -s '-screen 0 1024x768x24' kitty --config NONE -o "
        "allow_remote_control=yes --listen-on 'unix:{}' sh '{}' >/dev/null 2>&1",
        (dir_ / "tmp").string(), 100 + getpid() % 800, socket.string(), script.string());
    test_support::TerminalGroup terminal(command);
    const fs::path screen = dir_ / "screen.txt";
    const std::string read = fmt::format("kitty @ --to 'unix:{}' get-text >'{}' 2>/dev/null", socket.string(),
                                         screen.string());
    std::string text;
    // Generous: a loaded machine may be slow to start a terminal.
    terminal.wait_until(
        [&] {
          if (!fs::exists(socket) || std::system(read.c_str()) != 0) return false;
          text = test_support::read_text_file(screen);
          if (text.find("SHOWN") != std::string::npos && !fs::exists(seen)) std::ofstream{seen};
          return text.find("AFTER-END") != std::string::npos;
        },
        90s, 200ms);
    terminal.end();
    return text;
  }

  const fs::path dir_ = fs::temp_directory_path() / fmt::format("vantok-kitty-end-{}", getpid());
};

TEST_F(RealKittyEnd, TheShellsOutputShowsAfterAChildLeftATitleOpen) {
  const std::string text = screen_after_end("printf '\\033]0;a title never ended'");
  EXPECT_NE(text.find("AFTER-END"), std::string::npos) << text;
}

TEST_F(RealKittyEnd, TheShellsOutputShowsAfterAChildLeftAGraphicsCommandOpen) {
  const std::string text = screen_after_end("printf '\\033_Ga=q,i=9;AAAA'");
  EXPECT_NE(text.find("AFTER-END"), std::string::npos) << text;
}

// Cut off in its terminator, the query is carried out once the end closes
// it, and kitty answers: the session reads the answer, not the shell.
TEST_F(RealKittyEnd, TheShellReadsNothingKittyAnsweredToAQueryTheChildLeftOpen) {
  const std::string text = screen_after_end("printf '\\033_Ga=q,i=9;AAAA\\033'");
  EXPECT_NE(text.find("LEFT<>"), std::string::npos) << text;
  EXPECT_NE(text.find("AFTER-END"), std::string::npos) << text;
}

}  // namespace
}  // namespace vantok::playground

