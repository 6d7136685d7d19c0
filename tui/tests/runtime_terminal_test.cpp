// A toy app started through `Runtime::run` in tmux: it draws, takes keys and
// a mouse click, quits on its exit key and leaves the terminal as it was.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/tmux_server.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kApp = VANTOK_RUNTIME_APP;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using Tmux = vantok::testing::TmuxServer;

TEST(RuntimeInTerminal, DrawsTakesKeysAndClicksQuitsOnTheExitKeyAndRestores) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const fs::path dir = fs::temp_directory_path() / ("vantok-runtime-" + std::to_string(getpid()));
  fs::create_directories(dir);
  Tmux tmux;
  tmux.start("echo shell line; stty -g > " + (dir / "before").string() + "; " + kApp + "; echo status=$?; stty -g > " +
             (dir / "after").string() + "; sleep 60");
  ASSERT_TRUE(tmux.wait_for("count=0 clicks=0")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("shell line"), std::string::npos) << "drawn on the alternate screen";
  tmux.keys("-l +");
  ASSERT_TRUE(tmux.wait_for("count=1 clicks=0")) << tmux.screen();
  // A left press and release on the button (row 3, column 3, one-based).
  tmux.keys("-H 1b 5b 3c 30 3b 33 3b 33 4d 1b 5b 3c 30 3b 33 3b 33 6d");
  ASSERT_TRUE(tmux.wait_for("count=1 clicks=1")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.wait_for("status=0")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("exit reason 1 count=1 clicks=1"), std::string::npos) << tmux.screen();
  EXPECT_NE(tmux.screen().find("shell line"), std::string::npos) << "the alternate screen was left";
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(read_file(dir / "before").empty());
  EXPECT_EQ(read_file(dir / "before"), read_file(dir / "after"));
  fs::remove_all(dir);
}

}  // namespace
