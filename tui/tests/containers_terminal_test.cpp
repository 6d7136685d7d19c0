// The containers' toy app run through `Runtime::run` in tmux: a grid page
// with an overlay layer, two floating windows and a modal portal. The mouse
// drags a window by its title, a click raises the other one, a key opens the
// portal and Esc dismisses it; the exit key ends the app and the terminal is
// left as it was.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/tmux_server.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Tmux = vantok::test_support::TmuxServer;
using vantok::test_support::ModeRecord;
using vantok::test_support::sgr_mouse;

constexpr const char* kContainersApp = VANTOK_CONTAINERS_APP;

// The character at column x of row y (zero-based) of a captured screen, as
// UTF-8; every glyph the app draws is one column wide.
std::string glyph_at(const std::string& screen, std::size_t x, std::size_t y) {
  std::istringstream rows(screen);
  std::string row;
  for (std::size_t i = 0; i <= y; ++i) {
    if (!std::getline(rows, row)) return "";
  }
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t n = 1;
    while (i + n < row.size() && (static_cast<unsigned char>(row[i + n]) & 0xC0) == 0x80) ++n;
    glyphs.push_back(row.substr(i, n));
    i += n;
  }
  return x < glyphs.size() ? glyphs[x] : " ";
}

// SGR mouse reports of the left button at a one-based cell: press, motion
// with the button held, release.
std::string press(int column, int row) { return sgr_mouse(0, column, row, 'M'); }
std::string motion(int column, int row) { return sgr_mouse(32, column, row, 'M'); }
std::string release(int column, int row) { return sgr_mouse(0, column, row, 'm'); }

TEST(ContainersInTerminal, DragRaisePortalAndExit) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const ModeRecord modes("containers");
  Tmux tmux;
  tmux.start(modes.around(kContainersApp));

  // The page: the status row of the grid, the overlay layer in the
  // bottom-right corner, window "one" at (2, 4) and "two" at (30, 7) on
  // screen (the host's inner area starts one row down).
  ASSERT_TRUE(tmux.wait_for("one=2,3 two=30,6 active=none dialog=closed")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for("[overlay]")) << tmux.screen();
  EXPECT_EQ(glyph_at(tmux.screen(), 2, 4), "╭") << tmux.screen();
  EXPECT_NE(tmux.screen().find("Window two"), std::string::npos);

  // Drag "one" by its title (row 5) ten columns right and four rows down.
  tmux.keys(press(9, 6));
  tmux.keys(motion(14, 8));
  tmux.keys(motion(19, 10));
  tmux.keys(release(19, 10));
  ASSERT_TRUE(tmux.wait_for("one=12,7 two=30,6 active=one")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_until([](const std::string& screen) { return glyph_at(screen, 12, 8) == "╭"; })) << tmux.screen();
  // "one" is active and on top: its frame row covers the left edge of "two".
  EXPECT_EQ(glyph_at(tmux.screen(), 30, 10), " ") << tmux.screen();

  // A click on the title of "two" raises and activates it, and takes the
  // keyboard focus there (keys then keep "two" active).
  tmux.keys(press(41, 9));
  tmux.keys(release(41, 9));
  ASSERT_TRUE(tmux.wait_for("active=two")) << tmux.screen();
  EXPECT_TRUE(tmux.wait_until([](const std::string& screen) { return glyph_at(screen, 30, 10) == "│"; })) << tmux.screen();

  // "d" opens the modal portal, centred over everything; Esc dismisses it.
  tmux.keys("-l d");
  ASSERT_TRUE(tmux.wait_for("dialog=open")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for("dialog open")) << tmux.screen();
  tmux.keys("Escape");
  ASSERT_TRUE(tmux.wait_for("dialog=closed")) << tmux.screen();
  EXPECT_TRUE(tmux.wait_until_gone("dialog open")) << tmux.screen();

  tmux.keys("-l q");
  ASSERT_TRUE(tmux.wait_for("status=0")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("exit reason 1 one=12,7 two=30,6 active=two dialog=closed"), std::string::npos)
      << tmux.screen();
  EXPECT_TRUE(modes.restored()) << modes.modes();
}

}  // namespace
