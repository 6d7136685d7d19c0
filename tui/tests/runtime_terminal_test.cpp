// A toy app started through `Runtime::run` in tmux: it draws, takes keys and
// a mouse click, quits on its exit key and leaves the terminal as it was,
// both fullscreen and in an inline viewport below the shell's text.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/tmux_server.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kRuntimeApp = VANTOK_RUNTIME_APP;

using Tmux = vantok::test_support::TmuxServer;
using vantok::test_support::lines_of;
using vantok::test_support::ModeRecord;

// Runs the toy app (with `arguments`) after two shell lines, saving the
// terminal modes before and after the run.
class TerminalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  }

  void start(const std::string& arguments) {
    tmux_.start("echo shell line 1; echo shell line 2; " + modes_.around(kRuntimeApp + arguments));
  }
  // A left press and release at a one-based cell, as the terminal reports it.
  void click(int column, int row) { tmux_.keys(vantok::test_support::sgr_click(column, row)); }
  void expect_modes_restored() { EXPECT_TRUE(modes_.restored()) << modes_.modes(); }

  ModeRecord modes_{"runtime"};
  Tmux tmux_;
};

TEST_F(TerminalRun, FullscreenDrawsTakesKeysAndClicksQuitsOnTheExitKeyAndRestores) {
  start("");
  ASSERT_TRUE(tmux_.wait_for("count=0 clicks=0")) << tmux_.screen();
  EXPECT_EQ(tmux_.screen().find("shell line"), std::string::npos) << "drawn on the alternate screen";
  tmux_.keys("-l +");
  ASSERT_TRUE(tmux_.wait_for("count=1 clicks=0")) << tmux_.screen();
  click(3, 3);  // the button, on the third row
  ASSERT_TRUE(tmux_.wait_for("count=1 clicks=1")) << tmux_.screen();
  tmux_.keys("Escape");
  ASSERT_TRUE(tmux_.wait_for("status=0")) << tmux_.screen();
  EXPECT_NE(tmux_.screen().find("exit reason 1 count=1 clicks=1"), std::string::npos) << tmux_.screen();
  EXPECT_NE(tmux_.screen().find("shell line 2"), std::string::npos) << "the alternate screen was left";
  expect_modes_restored();
}

TEST_F(TerminalRun, InlineDrawsBelowTheShellTextTranslatesClicksAndKeepsTheTextAbove) {
  start(" --inline");
  ASSERT_TRUE(tmux_.wait_for("count=0 clicks=0")) << tmux_.screen();
  std::vector<std::string> lines = lines_of(tmux_.screen());
  ASSERT_GE(lines.size(), 5u) << tmux_.screen();
  EXPECT_EQ(lines[0], "shell line 1");
  EXPECT_EQ(lines[1], "shell line 2");
  EXPECT_EQ(lines[2], "count=0 clicks=0") << "the viewport starts on the line after the shell's last one";
  EXPECT_EQ(lines[4], "[ click ]");
  tmux_.keys("-l +");
  ASSERT_TRUE(tmux_.wait_for("count=1 clicks=0")) << tmux_.screen();
  // The button is the viewport's third row, the terminal's fifth: only a
  // click translated into the viewport reaches it.
  click(3, 5);
  ASSERT_TRUE(tmux_.wait_for("count=1 clicks=1")) << tmux_.screen();
  click(3, 1);  // on the shell's text, outside the viewport: nobody hears it
  tmux_.keys("Escape");
  ASSERT_TRUE(tmux_.wait_for("status=0")) << tmux_.screen();
  const std::string screen = tmux_.screen();
  EXPECT_NE(screen.find("exit reason 1 count=1 clicks=1"), std::string::npos) << screen;
  lines = lines_of(screen);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "shell line 1") << screen;
  EXPECT_EQ(lines[1], "shell line 2") << screen;
  expect_modes_restored();
}

}  // namespace
