// The ready-made widgets in a real terminal: a toy app started through
// `Runtime::run` in tmux draws its panel, buttons, check box, gauge, text
// area and dialog with their exact glyphs, answers clicks, keys and typing,
// keeps Tab inside its dialog, quits on Esc and leaves the terminal as it
// was.

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/tmux_server.hpp"

namespace {

using Tmux = vantok::test_support::TmuxServer;
using vantok::test_support::lines_of;
using vantok::test_support::ModeRecord;
using vantok::test_support::sgr_click;

constexpr const char* kWidgetsApp = VANTOK_WIDGETS_APP;

std::string repeat(std::string_view glyph, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += glyph;
  return text;
}

// A row of the 80-column panel: its edges around `inside`, padded with
// blanks.
std::string panel_row(std::string_view inside, int width) {
  return "│" + std::string(inside) + std::string(78 - width, ' ') + "│";
}

TEST(WidgetsInTerminal, DrawAnswerClicksKeysAndTypingKeepTabInTheDialogAndRestore) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const ModeRecord modes("widgets");
  Tmux tmux;
  tmux.start(modes.around(kWidgetsApp));
  ASSERT_TRUE(tmux.wait_for("clicks=0 confirmed=0")) << tmux.screen();
  std::vector<std::string> screen = lines_of(tmux.screen());
  ASSERT_EQ(screen.size(), 24u) << tmux.screen();
  EXPECT_EQ(screen[0], "┌─Widgets" + repeat("─", 70) + "┐") << tmux.screen();
  EXPECT_EQ(screen[2], panel_row("   Add      Open", 16)) << tmux.screen();
  EXPECT_EQ(screen[6], panel_row(" [x] Sound", 10)) << tmux.screen();
  EXPECT_EQ(screen[8], panel_row(" " + repeat("░", 76), 77)) << "an empty gauge\n" << tmux.screen();
  EXPECT_EQ(screen[10], panel_row(" ┌" + repeat("─", 74) + "┐", 77)) << "the text area's box\n" << tmux.screen();
  EXPECT_EQ(screen[23], "└" + repeat("─", 78) + "┘") << tmux.screen();

  tmux.keys(sgr_click(5, 3));  // "Add"
  ASSERT_TRUE(tmux.wait_for("clicks=1 confirmed=0")) << tmux.screen();
  EXPECT_EQ(lines_of(tmux.screen()).at(8), panel_row(" " + repeat("█", 19) + repeat("░", 57), 77))
      << "a quarter full\n" << tmux.screen();

  // Focus is on "Add" after the click: Tab, Tab reaches the check box.
  tmux.keys("Tab");
  tmux.keys("Tab");
  tmux.keys("Space");
  ASSERT_TRUE(tmux.wait_for("[ ] Sound")) << tmux.screen();

  tmux.keys(sgr_click(4, 12));  // the text area's first text cell
  tmux.keys("-l hello");
  ASSERT_TRUE(tmux.wait_for("│ │hello ")) << tmux.screen();

  tmux.keys(sgr_click(14, 3));  // "Open"
  ASSERT_TRUE(tmux.wait_for("╔═Confirm═")) << tmux.screen();
  screen = lines_of(tmux.screen());
  ASSERT_EQ(screen.size(), 24u) << tmux.screen();
  // 40 × 9, centred: columns 20 to 59, rows 8 to 16.
  EXPECT_NE(screen[8].find("╔═Confirm" + repeat("═", 30) + "╗"), std::string::npos) << tmux.screen();
  EXPECT_NE(screen[10].find("║ Keep the notes?" + std::string(22, ' ') + "║"), std::string::npos) << tmux.screen();
  EXPECT_NE(screen[12].find("║ ┌──────────┐  ┌──────┐" + std::string(15, ' ') + "║"), std::string::npos)
      << tmux.screen();
  EXPECT_NE(screen[13].find("║ │  Cancel  │  │  OK  │"), std::string::npos) << tmux.screen();
  EXPECT_NE(screen[16].find("╚" + repeat("═", 38) + "╝"), std::string::npos) << tmux.screen();
  // From "Open": the check box, the text area, then Cancel inside the
  // dialog; from there Tab goes OK, Cancel, OK and never leaves it, so
  // Enter confirms.
  for (int i = 0; i < 6; ++i) tmux.keys("Tab");
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for("clicks=1 confirmed=1")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("Confirm"), std::string::npos) << "the dialog closed\n" << tmux.screen();

  tmux.keys("Escape");
  ASSERT_TRUE(tmux.wait_for("status=0")) << tmux.screen();
  EXPECT_NE(tmux.screen().find("exit reason 1 clicks=1 confirmed=1 sound=0 notes=hello"), std::string::npos)
      << tmux.screen();
  EXPECT_TRUE(modes.restored()) << modes.modes();
}

}  // namespace
