// Resizes in tmux with the overlay's box up, beside the same child in tmux
// alone: long lines narrowed and widened again come back whole, a pending
// wrap and the scrolling region stay, a taller window takes its history
// back, and the repaints put nothing into tmux's scrollback.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/overlay_app.hpp"
#include "vantok/test_support/tmux_server.hpp"

namespace vantok::overlay {
namespace {

using testing::kApp;
using testing::kBox;
using testing::kBoxWidth;
using testing::kBoxRows;
using test_support::lines_of;
using test_support::TmuxServer;


struct Size {
  int columns;
  int rows;
};

struct ResizeCase {
  const char* name;
  // As printf reads it: what the child shows before the resizes, and what it
  // writes after them.
  std::string setup;
  std::string more;
  std::vector<Size> sizes;
  // The resizes one right after the other, as dragging a window's edge gives
  // them: only where they stop is awaited.
  bool storm = false;
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

std::string script(const ResizeCase& c) {
  return "stty -echo; printf '" + c.setup + "'; read x; printf '" + c.more + "DONE'; sleep infinity";
}

// The screen without the box's corner.
std::vector<std::string> without_box(const std::string& screen, int columns) {
  auto lines = lines_of(screen);
  for (std::size_t y = 0; y < lines.size(); ++y) {
    auto& l = lines[y];
    if (y < kBoxRows && l.size() > static_cast<std::size_t>(columns) - kBoxWidth) l.resize(columns - kBoxWidth);
    while (!l.empty() && l.back() == ' ') l.pop_back();
  }
  return lines;
}

bool box_at_edge(const std::string& screen, int columns) {
  const auto lines = lines_of(screen);
  return lines.size() > 1 && lines[1].size() >= static_cast<std::size_t>(columns) &&
         lines[1].substr(columns - kBoxWidth, kBoxWidth) == kBox;
}

std::string cursor(const TmuxServer& tmux) {
  return tmux.display("#{cursor_x},#{cursor_y} region #{scroll_region_upper},#{scroll_region_lower}");
}

std::string repeated(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

class ResizeTmux : public ::testing::TestWithParam<ResizeCase> {
 protected:
  void SetUp() override {
    if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(ResizeTmux, TheScreenIsWhatTmuxAloneShows) {
  const ResizeCase& c = GetParam();
  TmuxServer alone;
  TmuxServer overlaid;
  alone.start("sh -c " + TmuxServer::quote(script(c)));
  overlaid.start("exec " + kApp + " sh -c " + TmuxServer::quote(script(c)));
  ASSERT_TRUE(alone.wait_for("READY")) << alone.screen();
  ASSERT_TRUE(overlaid.wait_for("READY") && overlaid.wait_for(kBox)) << overlaid.screen();

  for (std::size_t k = 0; k < c.sizes.size(); ++k) {
    const Size& size = c.sizes[k];
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    alone.resize(size.columns, size.rows);
    overlaid.resize(size.columns, size.rows);
    if (c.storm && k + 1 < c.sizes.size()) continue;
    // Put back from the mirror: every row as tmux alone has it.
    ASSERT_TRUE(overlaid.wait_until([&](const std::string& s) {
      return box_at_edge(s, size.columns) && without_box(s, size.columns) == without_box(alone.screen(), size.columns);
    })) << "overlaid:\n"
        << overlaid.screen() << "alone:\n"
        << alone.screen();
  }
  alone.keys("Enter");
  overlaid.keys("Enter");
  ASSERT_TRUE(alone.wait_for("DONE")) << alone.screen();
  ASSERT_TRUE(overlaid.wait_for("DONE")) << overlaid.screen();
  const int columns = c.sizes.back().columns;
  EXPECT_EQ(without_box(overlaid.screen(), columns), without_box(alone.screen(), columns)) << overlaid.screen();
  EXPECT_EQ(cursor(overlaid), cursor(alone));
}

// A 90-column line, a 75-column one, one of exactly 80.
const std::string kLines = repeated('A', 89) + "Z\\r\\n" + repeated('B', 74) + "Y\\r\\n" + repeated('C', 79) + "X\\r\\n";
const std::string kThirtyLines = [] {
  std::string s;
  for (int i = 1; i <= 30; ++i) s += "L" + std::to_string(i) + "\\r\\n";
  return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Sizes, ResizeTmux,
    ::testing::Values(ResizeCase{"narrower_and_back", kLines + "READY", "", {{70, 24}, {80, 24}}},
                      ResizeCase{"half_and_back", kLines + "READY", "", {{40, 24}, {80, 24}}},
                      ResizeCase{"wider_and_back", kLines + "READY", "", {{90, 24}, {80, 24}}},
                      ResizeCase{"lower_and_back", kThirtyLines + "READY", "", {{80, 20}, {80, 24}}},
                      // The erase scrolled the screen into tmux's history,
                      // from where a taller window takes nothing back.
                      ResizeCase{"taller_after_an_erase", kThirtyLines + "\\033[2JREADY", "", {{80, 30}, {80, 24}}},
                      // The wrap still pends after a resize: the next text
                      // starts the next row.
                      ResizeCase{"pending_wrap", "READY" + repeated('C', 74) + "X", "Q",
                                 {{80, 20}, {70, 20}, {80, 20}}},
                      // The region outlives a change of the width.
                      ResizeCase{"region_kept", "\\033[H1\\r\\n2\\r\\n3\\r\\n4\\r\\n5\\r\\n6\\033[3;5rREADY",
                                 "\\033[5;1H\\n\\nZ", {{70, 24}}},
                      // A line wrapped inside a region the child scrolled:
                      // tmux put the region's top rows into its history,
                      // and takes one back where the line joins.
                      ResizeCase{"wrapped_in_a_region",
                                 "\\033[2J\\033[H\\033[3;21r\\033[19;1HA\\033[19;80HaB\\r\\n\\r\\n\\r\\n\\033[r"
                                 "\\033[22;1HendREADY",
                                 "",
                                 {{81, 24}, {80, 24}}},
                      // Ten resizes in a burst settle on tmux's screen.
                      ResizeCase{"storm",
                                 kThirtyLines + "READY",
                                 "",
                                 {{78, 23}, {75, 22}, {72, 21}, {70, 20}, {73, 21},
                                  {76, 22}, {79, 23}, {82, 25}, {81, 24}, {80, 24}},
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// The repaints after each resize erase and draw row by row: tmux, which
// keeps what an erase of the whole display takes, gets no line of the
// screen, the box's or the child's, into its scrollback. (A narrower window
// is left out: tmux itself re-wraps the rows the box makes long and lets
// them go to its scrollback, as it does any long row above its cursor.)
TEST(ResizeTmuxHistory, RepaintsPutNothingInTheScrollback) {
  if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxServer tmux;
  tmux.start("exec " + kApp + " sh -c " + TmuxServer::quote("stty -echo; printf 'one\\r\\ntwo\\r\\n'; sleep infinity"));
  ASSERT_TRUE(tmux.wait_for("two") && tmux.wait_for(kBox)) << tmux.screen();
  // The start scrolled the user's screen, above the cursor, away.
  const std::string before = tmux.display("#{history_size}");
  // Wider, and lower: tmux itself moves no row in or out of its scrollback.
  for (const Size size : {Size{90, 24}, Size{100, 24}, Size{100, 20}, Size{110, 20}, Size{120, 18}}) {
    tmux.resize(size.columns, size.rows);
    ASSERT_TRUE(tmux.wait_until([&](const std::string& s) { return box_at_edge(s, size.columns); }))
        << tmux.screen();
  }
  // With no history, -E -1 reads the screen's first row.
  const std::string history =
      tmux.display("#{history_size}") == "0\n" ? "" : tmux.command("capture-pane -p -t test -S - -E -1");
  EXPECT_EQ(history.find("ov"), std::string::npos) << history;
  EXPECT_EQ(history.find("one"), std::string::npos) << history;
  EXPECT_EQ(tmux.display("#{history_size}"), before) << history;
}

}  // namespace
}  // namespace vantok::overlay
