// The collections toy app through `Runtime::run` in tmux: every page shows
// its texts, keys and clicks move the selections, the palette filters and
// runs commands, the exit key quits and the terminal is left as it was.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "vantok/test_support/tmux_server.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Tmux = vantok::test_support::TmuxServer;
using vantok::test_support::ModeRecord;

constexpr const char* kCollectionsApp = VANTOK_COLLECTIONS_APP;

// A left press and release at a zero-based cell.
std::string click(int column, int row) { return vantok::test_support::sgr_click(column + 1, row + 1); }
// Ctrl+P, then the query; true once the list has narrowed (the first
// command gone from it).
bool open_palette_and_type(Tmux& tmux, const std::string& query) {
  tmux.keys("C-p");
  if (!tmux.wait_for("Type to search commands")) return false;
  tmux.keys("-l " + query);
  return tmux.wait_until_gone("Show table");
}

TEST(CollectionsInTerminal, PagesKeysPaletteExitAndRestore) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const ModeRecord modes("collections");
  const fs::path tree = modes.dir() / "tree";
  for (const char* file : {"docs/guide.txt", "docs/notes.txt", "src/main.cpp", "readme.md"}) {
    fs::create_directories((tree / file).parent_path());
    std::ofstream(tree / file) << "x\n";
  }
  Tmux tmux;
  tmux.start(modes.around(std::string(kCollectionsApp) + " " + tree.string()));

  // The table: texts, a click on a row and a key moving the cursor, sorting.
  ASSERT_TRUE(tmux.wait_for("Name    |Size    |Kind")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("[Table]  Files   Input   Toggle"), std::string::npos) << tmux.screen();
  EXPECT_NE(tmux.screen().find("alpha   |12      |file"), std::string::npos) << tmux.screen();
  tmux.keys(click(3, 7));
  ASSERT_TRUE(tmux.wait_for("status row:alpha")) << tmux.screen();
  tmux.keys("Down");
  ASSERT_TRUE(tmux.wait_for("status row:Beta")) << tmux.screen();
  tmux.keys("-l s");
  ASSERT_TRUE(tmux.wait_for("Name ^  |Size")) << tmux.screen();

  // The palette filters as one types and runs the picked command.
  tmux.keys("C-p");
  ASSERT_TRUE(tmux.wait_for("Type to search commands")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("Command Palette"), std::string::npos);
  EXPECT_NE(tmux.screen().find("> Show table"), std::string::npos) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.wait_until_gone("Command Palette")) << tmux.screen();
  ASSERT_TRUE(open_palette_and_type(tmux, "fil")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("> Show files"), std::string::npos) << tmux.screen();
  tmux.keys("Enter");

  // The explorer over the directory: a click expands a lazy folder.
  ASSERT_TRUE(tmux.wait_for("+ docs")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("  readme.md"), std::string::npos) << tmux.screen();
  tmux.keys(click(3, 2));
  ASSERT_TRUE(tmux.wait_for("    guide.txt")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("- docs"), std::string::npos) << tmux.screen();
  tmux.keys("Down");
  ASSERT_TRUE(tmux.wait_for("status entry:docs/guide.txt")) << tmux.screen();

  // The text fields: typing, and a masked field showing bullets.
  ASSERT_TRUE(open_palette_and_type(tmux, "inp")) << tmux.screen();
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for("Your name")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("Password"), std::string::npos) << tmux.screen();
  tmux.keys(click(3, 2));
  tmux.keys("-l Ada");
  ASSERT_TRUE(tmux.wait_for("status name:Ada")) << tmux.screen();
  tmux.keys(click(3, 5));
  tmux.keys("-l pw!");
  ASSERT_TRUE(tmux.wait_for("•••")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("│ pw!"), std::string::npos) << tmux.screen();

  // The toggle.
  ASSERT_TRUE(open_palette_and_type(tmux, "tog")) << tmux.screen();
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for("[OFF] Dark mode")) << tmux.screen();
  tmux.keys(click(1, 1));
  ASSERT_TRUE(tmux.wait_for("[ ON] Dark mode")) << tmux.screen();

  // No match, Esc closes the palette; Esc again is the exit key.
  ASSERT_TRUE(open_palette_and_type(tmux, "zzz")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("No matching commands"), std::string::npos) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.wait_until_gone("Command Palette")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.wait_for("status=0")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("exit reason 1 tab=toggle dark=1 name=Ada"), std::string::npos) << tmux.screen();
  EXPECT_TRUE(modes.restored()) << modes.modes();
}

}  // namespace
