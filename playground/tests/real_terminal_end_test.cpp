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
        "printf '>\\n'\necho AFTER-END\nsleep infinity\n",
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

  // Runs `script` in kitty as its program; all its text, scrollback
  // included, once "AFTER-END" shows, or the last read.
  std::string everything_after(const std::string& script) {
    // Each run its own files: a kitty may still be going.
    const std::string name = fmt::format("everything-{}", runs_++);
    const fs::path file = dir_ / (name + ".sh");
    std::ofstream(file) << script;
    const fs::path socket = dir_ / (name + ".sock");
    const std::string command = fmt::format(
        "TMPDIR='{}' exec xvfb-run -a -n {} -s '-screen 0 1024x768x24' kitty --config NONE -o "
        "allow_remote_control=yes -o initial_window_width=80c -o initial_window_height=10c "
        "-o remember_window_size=no --listen-on 'unix:{}' sh '{}' >/dev/null 2>&1",
        (dir_ / "tmp").string(), 100 + getpid() % 800, socket.string(), file.string());
    test_support::TerminalGroup terminal(command);
    const fs::path text_file = dir_ / (name + ".txt");
    const std::string read = fmt::format("kitty @ --to 'unix:{}' get-text --extent all >'{}' 2>/dev/null",
                                         socket.string(), text_file.string());
    std::string text;
    terminal.wait_until(
        [&] {
          if (!fs::exists(socket) || std::system(read.c_str()) != 0) return false;
          text = test_support::read_text_file(text_file);
          return text.find("AFTER-END") != std::string::npos;
        },
        90s, 200ms);
    terminal.end();
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
  }

  const fs::path dir_ = fs::temp_directory_path() / fmt::format("vantok-kitty-end-{}", getpid());
  int runs_ = 0;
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

// The session's start keeps the lines above the cursor in kitty's
// scrollback, and no blank row for the cursor's: all of kitty's text reads
// as with the child alone.
TEST_F(RealKittyEnd, ScrollbackReadsAsWithTheChildAlone) {
  const auto script = [](const std::string& overlay) {
    return "echo one; echo two; " + overlay + " sh -c 'echo inside'; echo AFTER-END; sleep infinity\n";
  };
  const std::string alone = everything_after(script(""));
  EXPECT_EQ(alone, "one\ntwo\ninside\nAFTER-END");
  EXPECT_EQ(everything_after(script(fmt::format("'{}' hud --", VANTOK_EXECUTABLE))), alone);
}

}  // namespace
}  // namespace vantok::playground

