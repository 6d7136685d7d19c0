// The effects app started through `Runtime::run` in tmux: its card wipes in
// through a surface box, its scroll view moves by keys and the wheel with
// the bar's thumb following, Esc quits and the terminal is left as it was.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/tmux_server.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Tmux = vantok::test_support::TmuxServer;
using vantok::test_support::lines_of;
using vantok::test_support::ModeRecord;

constexpr const char* kEffectsApp = VANTOK_EFFECTS_APP;
constexpr std::size_t kColumns = 80;     // the session's width
constexpr std::size_t kViewportTop = 3;  // the card takes the rows above

// The screen row of the bar's thumb: the first viewport row ending in a full block.
std::optional<std::size_t> thumb_row(const std::vector<std::string>& lines) {
  for (std::size_t y = kViewportTop; y < lines.size(); ++y) {
    if (lines[y].ends_with("\u2588")) return y;
  }
  return std::nullopt;
}

// The document line shown at the top of the viewport.
bool at_top(const std::vector<std::string>& lines, std::string_view text) {
  return lines.size() > kViewportTop && lines[kViewportTop].starts_with(text);
}

// The viewport's top line and the thumb's row together: a capture can land
// between the rows of a frame being drawn, so both are waited for.
auto view_shows(std::string text, std::function<bool(std::size_t)> thumb_ok) {
  return [text = std::move(text), thumb_ok = std::move(thumb_ok)](const std::string& screen) {
    const std::vector<std::string> lines = lines_of(screen);
    const std::optional<std::size_t> thumb = thumb_row(lines);
    return at_top(lines, text) && thumb && thumb_ok(*thumb);
  };
}
auto top_line_is(std::string text) {
  return [text = std::move(text)](const std::string& screen) { return at_top(lines_of(screen), text); };
}

// Every cell the card draws across the screen's width. The card's other
// cells are blank and so never composited: when all of these show, the
// wipe hides none, and as it only ever reveals more, the frame that drew
// the last of them composited the whole card.
bool whole_card_shows(const std::vector<std::string>& lines) {
  const std::string text = " welcome card ready";
  std::string rule;
  for (std::size_t i = 0; i + 2 < kColumns; ++i) rule += "\u2500";
  return lines.size() > 2 && lines[0] == "\u250c" + rule + "\u2510" &&
         lines[1] == "\u2502" + text + std::string(kColumns - 2 - text.size(), ' ') + "\u2502" &&
         lines[2] == "\u2514" + rule + "\u2518";
}

// A wheel notch at column 10, row 10 (one-based).
const std::string kWheelDown = vantok::test_support::sgr_mouse(65, 10, 10, 'M');
const std::string kWheelUp = vantok::test_support::sgr_mouse(64, 10, 10, 'M');

TEST(EffectsInTerminal, CardWipesInViewScrollsByKeysAndWheelQuitsAndRestores) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const ModeRecord modes("effects");
  Tmux tmux;
  tmux.start(modes.around(kEffectsApp), static_cast<int>(kColumns));
  ASSERT_TRUE(tmux.wait_for("welcome card ready")) << tmux.screen();
  // The thumb starts on the viewport's first row.
  ASSERT_TRUE(tmux.wait_until(view_shows("doc line 000", [](std::size_t row) { return row == kViewportTop; })))
      << tmux.screen();

  tmux.keys("Tab");  // focus the view
  tmux.keys("Down");
  ASSERT_TRUE(tmux.wait_until(top_line_is("doc line 001"))) << tmux.screen();
  tmux.keys("PageDown");  // a page is the viewport's 21 rows
  ASSERT_TRUE(tmux.wait_until(view_shows("doc line 022", [](std::size_t row) { return row > kViewportTop; })))
      << tmux.screen();

  tmux.keys(kWheelDown);
  ASSERT_TRUE(tmux.wait_until(top_line_is("doc line 023"))) << tmux.screen();
  tmux.keys(kWheelUp);
  tmux.keys(kWheelUp);
  ASSERT_TRUE(tmux.wait_until(top_line_is("doc line 021"))) << tmux.screen();
  tmux.keys("End");
  // At the end the last line shows on the last row, the thumb in the
  // track's last cell.
  ASSERT_TRUE(tmux.wait_until([](const std::string& screen) {
    const std::vector<std::string> lines = lines_of(screen);
    return !lines.empty() && lines.back().starts_with("doc line 199") && lines.back().ends_with("\u2588");
  }))
      << tmux.screen();
  // The card's wipe may still run, the keys came quickly: quit only once a
  // whole card has been composited.
  ASSERT_TRUE(tmux.wait_until([](const std::string& screen) { return whole_card_shows(lines_of(screen)); }))
      << tmux.screen();

  tmux.keys("Escape");
  ASSERT_TRUE(tmux.wait_for("status=0")) << tmux.screen();
  // The first frames drew the card only in part: it came in through its effect.
  const std::string screen = tmux.screen();
  EXPECT_NE(screen.find("exit reason 1 card partial="), std::string::npos) << screen;
  EXPECT_EQ(screen.find("partial=0 "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("whole=0"), std::string::npos) << screen;
  EXPECT_TRUE(modes.restored()) << modes.modes();
}

}  // namespace
