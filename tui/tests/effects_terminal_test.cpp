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
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/tmux_server.hpp"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Tmux = vantok::testing::TmuxServer;
using vantok::testing::lines_of;
using vantok::testing::ModeRecord;

constexpr const char* kApp = VANTOK_EFFECTS_APP;
constexpr std::size_t kViewportTop = 3;  // the card takes the rows above

// The screen row of the bar's thumb: the first viewport row ending in a full block.
std::optional<std::size_t> thumb_row(const std::vector<std::string>& lines) {
  for (std::size_t y = kViewportTop; y < lines.size(); ++y) {
    if (lines[y].ends_with("\u2588")) return y;
  }
  return std::nullopt;
}

// The document line shown at the top of the viewport.
auto top_line_is(std::string text) {
  return [text = std::move(text)](const std::string& screen) {
    const std::vector<std::string> lines = lines_of(screen);
    return lines.size() > kViewportTop && lines[kViewportTop].starts_with(text);
  };
}

// A wheel notch at column 10, row 10 (one-based).
const std::string kWheelDown = vantok::testing::sgr_mouse(65, 10, 10, 'M');
const std::string kWheelUp = vantok::testing::sgr_mouse(64, 10, 10, 'M');

TEST(EffectsInTerminal, CardWipesInViewScrollsByKeysAndWheelQuitsAndRestores) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const ModeRecord modes("effects");
  Tmux tmux;
  tmux.start(modes.around(kApp));
  ASSERT_TRUE(tmux.wait_for("welcome card ready")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_until(top_line_is("doc line 000"))) << tmux.screen();
  EXPECT_EQ(thumb_row(lines_of(tmux.screen())), kViewportTop) << tmux.screen();

  tmux.keys("Tab");  // focus the view
  tmux.keys("Down");
  ASSERT_TRUE(tmux.wait_until(top_line_is("doc line 001"))) << tmux.screen();
  tmux.keys("PageDown");  // a page is the viewport's 21 rows
  ASSERT_TRUE(tmux.wait_until(top_line_is("doc line 022"))) << tmux.screen();
  const auto paged = thumb_row(lines_of(tmux.screen()));
  ASSERT_TRUE(paged.has_value()) << tmux.screen();
  EXPECT_GT(*paged, kViewportTop) << tmux.screen();

  tmux.keys(kWheelDown);
  ASSERT_TRUE(tmux.wait_until(top_line_is("doc line 023"))) << tmux.screen();
  tmux.keys(kWheelUp);
  tmux.keys(kWheelUp);
  ASSERT_TRUE(tmux.wait_until(top_line_is("doc line 021"))) << tmux.screen();
  tmux.keys("End");
  // At the end the thumb reaches the track's last cell.
  ASSERT_TRUE(tmux.wait_until([](const std::string& screen) {
    const std::vector<std::string> lines = lines_of(screen);
    return !lines.empty() && lines.back().ends_with("\u2588");
  }))
      << tmux.screen();
  EXPECT_NE(tmux.screen().find("doc line 199"), std::string::npos) << tmux.screen();
  // The wipe reveals the card's right edge last: once it shows, a whole
  // card has been composited, however quickly the keys came.
  ASSERT_TRUE(tmux.wait_until([](const std::string& screen) {
    const std::vector<std::string> lines = lines_of(screen);
    return !lines.empty() && lines[0].ends_with("\u2510");
  }))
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
