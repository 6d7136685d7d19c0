// A resize of the screen model as each terminal lays its screen out again,
// checked against what tmux, kitty and xterm showed for the same bytes:
// lines re-wrapped or their cells kept, the cursor's row, the pending wrap,
// the scrollback given and taken back, the scrolling region and the
// alternate screen.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "screen/screen.hpp"
#include "vantok/overlay/edit_rules.hpp"
#include "vantok/overlay/resize_reading.hpp"

namespace vantok::overlay::screen {
namespace {

constexpr std::size_t kHistory = 1000;

// A row with its runs of four or more of one character counted: "A70" is
// seventy As, "A19Z" nineteen As and a Z.
std::string runs(const Screen& s, std::size_t y) {
  std::string text;
  for (std::size_t x = 0; x < s.columns(); ++x) {
    auto c = s.cell(y, x);
    text += c->has_text() ? c->text : " ";
  }
  text.erase(text.find_last_not_of(' ') + 1);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i;
    while (j < text.size() && text[j] == text[i]) ++j;
    if (j - i >= 4) {
      out += text[i] + std::to_string(j - i);
    } else {
      out += text.substr(i, j - i);
    }
    i = j;
  }
  return out;
}

// The scrollback's rows, then the screen's down to its last written row, as
// "history | screen" with rows joined by spaces.
std::string layout(Screen& s) {
  std::string history;
  const std::size_t kept = s.scrollback_count();
  for (std::size_t k = kept; k > 0; --k) {
    s.set_scroll_offset(k);
    history += (history.empty() ? "" : " ") + runs(s, 0);
  }
  s.set_scroll_offset(0);
  std::vector<std::string> rows;
  for (std::size_t y = 0; y < s.rows(); ++y) rows.push_back(runs(s, y));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string screen;
  for (const auto& r : rows) screen += (screen.empty() ? "" : " ") + (r.empty() ? "-" : r);
  return history + " | " + screen;
}

std::string cursor(const Screen& s) {
  return std::to_string(s.cursor_col()) + "," + std::to_string(s.cursor_row()) +
         (s.state().cursor.pending_wrap ? " pending" : "");
}

std::string repeated(char c, std::size_t n) { return std::string(n, c); }

// A 90-column line, a 75-column one, one of exactly 80 and a prompt.
const std::string kLines = repeated('A', 89) + "Z\r\n" + repeated('B', 74) + "Y\r\n" + repeated('C', 79) + "X\r\n$ ";
// Eighty columns and no line feed: the cursor waits to wrap.
const std::string kFull = repeated('C', 79) + "X";
const std::string kEmptiedRow = repeated('A', 89) + "Z\r\n$ \x1b[2;1H\x1b[K\x1b[3;1H";
const std::string kThirtyLines = [] {
  std::string s;
  for (int i = 1; i <= 30; ++i) s += "L" + std::to_string(i) + "\r\n";
  return s + "$ ";
}();

// Thirty rows of the full 80 columns, "L01" and 77 ws, and a prompt.
const std::string kThirtyWide = [] {
  std::string s;
  for (int i = 1; i <= 30; ++i) s += (i < 10 ? "L0" : "L") + std::to_string(i) + std::string(77, 'w') + "\r\n";
  return s + "$ ";
}();
// Rows `from` to `to` of kThirtyWide as `runs` reads them, with `ws` ws left.
std::string wide_rows(int from, int to, int ws) {
  std::string out;
  for (int i = from; i <= to; ++i) {
    out += (out.empty() ? "" : " ") + std::string(i < 10 ? "L0" : "L") + std::to_string(i) + "w" + std::to_string(ws);
  }
  return out;
}

// A line of 85 columns whose second row alone is left on the screen.
const std::string kTwentyTwo = [] {
  std::string s;
  for (int i = 1; i <= 22; ++i) s += (i > 1 ? " L" : "L") + std::to_string(i);
  return s;
}();
const std::string kCutLine = [] {
  std::string s = std::string(85, 'X') + "\r\n";
  for (int i = 1; i <= 22; ++i) s += "L" + std::to_string(i) + "\r\n";
  return s + "$ ";
}();

struct Step {
  std::uint16_t columns;
  std::uint16_t rows;
  std::string layout;
  std::string cursor;
};

struct ResizeCase {
  const char* name;
  TerminalKind reading;
  std::string bytes;
  std::vector<Step> steps;
};

void PrintTo(const ResizeCase& c, std::ostream* os) { *os << c.name; }

class ScreenResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(ScreenResize, FollowsTheTerminal) {
  const ResizeCase& c = GetParam();
  Screen s(24, 80, kHistory);
  s.set_resize_rules(resize_rules(c.reading));
  s.feed(c.bytes);
  for (const Step& step : c.steps) {
    s.resize(step.rows, step.columns, kHistory);
    SCOPED_TRACE(std::to_string(step.columns) + "x" + std::to_string(step.rows));
    EXPECT_EQ(layout(s), step.layout);
    EXPECT_EQ(cursor(s), step.cursor);
  }
}

const std::string kAt80 = " | A80 A9Z B74Y C79X $";

// `n` empty screen rows as `layout` reads them, each followed by a space.
std::string empty_rows(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "- ";
  return out;
}
// A line wrapped on row 19 inside a region of rows 3 to 21, which then
// scrolls twice; `end` below the region, where the cursor stays.
const std::string kWrappedInARegion = "\x1b[2J\x1b[H\x1b[3;21r\x1b[19;1HA\x1b[19;80HaB\r\n\r\n\r\n\x1b[r\x1b[22;1Hend";

INSTANTIATE_TEST_SUITE_P(
    Readings, ScreenResize,
    ::testing::Values(
        // tmux keeps the cursor's row: the rows its text no longer fills go
        // to the scrollback, and come back.
        ResizeCase{"tmux_80_70_80",
                   TerminalKind::Tmux,
                   kLines,
                   {{70, 24, "A70 A19Z | B70 B4Y C70 C9X $", "2,4"}, {80, 24, kAt80, "2,4"}}},
        ResizeCase{"tmux_80_40_80",
                   TerminalKind::Tmux,
                   kLines,
                   {{40, 24, "A40 A40 A9Z | B40 B34Y C40 C39X $", "2,4"}, {80, 24, kAt80, "2,4"}}},
        ResizeCase{"tmux_80_90_80",
                   TerminalKind::Tmux,
                   kLines,
                   {{90, 24, " | A89Z B74Y C79X $", "2,3"}, {80, 24, "A80 | A9Z B74Y C79X $", "2,3"}}},
        ResizeCase{"tmux_24_20_24",
                   TerminalKind::Tmux,
                   kThirtyLines,
                   {{80, 20, "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 | L12 L13 L14 L15 L16 L17 L18 L19 L20 L21 L22 L23 "
                             "L24 L25 L26 L27 L28 L29 L30 $",
                     "2,19"},
                    {80, 24, "L1 L2 L3 L4 L5 L6 L7 | L8 L9 L10 L11 L12 L13 L14 L15 L16 L17 L18 L19 L20 L21 L22 L23 "
                             "L24 L25 L26 L27 L28 L29 L30 $",
                     "2,23"}}},
        // A line's second row emptied: tmux ends the line there, kitty
        // joins it still.
        ResizeCase{"tmux_emptied_row",
                   TerminalKind::Tmux,
                   kEmptiedRow,
                   {{100, 24, " | A80 - $", "0,2"}}},
        ResizeCase{"kitty_emptied_row",
                   TerminalKind::Kitty,
                   kEmptiedRow,
                   {{100, 24, " | A80 $", "0,1"}}},
        ResizeCase{"tmux_pending_wrap",
                   TerminalKind::Tmux,
                   kFull,
                   {{80, 20, " | C79X", "79,0 pending"},
                    {70, 20, "C70 | C9X", "10,0"},
                    {90, 20, " | C79X", "80,0"},
                    {80, 20, " | C79X", "79,0 pending"}}},
        // kitty lets the cursor follow its text down the screen, takes
        // nothing back on a taller one and drops the pending wrap.
        ResizeCase{"kitty_80_70_80",
                   TerminalKind::Kitty,
                   kLines,
                   {{70, 24, " | A70 A19Z B70 B4Y C70 C9X $", "2,6"}, {80, 24, kAt80, "2,4"}}},
        ResizeCase{"kitty_80_40_80",
                   TerminalKind::Kitty,
                   kLines,
                   {{40, 24, " | A40 A40 A9Z B40 B34Y C40 C39X $", "2,7"}, {80, 24, kAt80, "2,4"}}},
        ResizeCase{"kitty_80_90_80",
                   TerminalKind::Kitty,
                   kLines,
                   {{90, 24, " | A89Z B74Y C79X $", "2,3"}, {80, 24, kAt80, "2,4"}}},
        ResizeCase{"kitty_24_20_24",
                   TerminalKind::Kitty,
                   kThirtyLines,
                   {{80, 20, "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 | L12 L13 L14 L15 L16 L17 L18 L19 L20 L21 L22 L23 "
                             "L24 L25 L26 L27 L28 L29 L30 $",
                     "2,19"},
                    {80, 24, "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 | L12 L13 L14 L15 L16 L17 L18 L19 L20 L21 L22 "
                             "L23 L24 L25 L26 L27 L28 L29 L30 $",
                     "2,19"}}},
        ResizeCase{"kitty_pending_wrap_lower", TerminalKind::Kitty, kFull, {{80, 20, " | C79X", "79,0"}}},
        // kitty lays its scrollback and its screen out apart: a line that
        // goes on from the one into the other stays cut there (measured).
        ResizeCase{"kitty_line_cut_by_the_scrollback",
                   TerminalKind::Kitty,
                   kCutLine,
                   {{100, 24, "X80 | X5 " + kTwentyTwo + " $", "2,23"},
                    {70, 24, "X70 X10 | X5 " + kTwentyTwo + " $", "2,23"}}},
        // tmux scrolled the region's top rows into its history: one comes
        // back where the joined line frees a row above the cursor's
        // (measured: the history 2, 1 and 2 rows, `end` on row 22 throughout).
        ResizeCase{"tmux_line_wrapped_in_a_region",
                   TerminalKind::Tmux,
                   kWrappedInARegion,
                   {{81, 24, " | " + empty_rows(17) + "A 78aB - - - end", "3,21"},
                    {80, 24, " | " + empty_rows(16) + "A 78a B - - - end", "3,21"}}},
        ResizeCase{"tmux_line_cut_by_the_scrollback",
                   TerminalKind::Tmux,
                   kCutLine,
                   {{100, 24, " | X85 " + kTwentyTwo + " $", "2,23"}}},
        ResizeCase{"kitty_pending_wrap_narrower",
                   TerminalKind::Kitty,
                   kFull,
                   {{70, 24, " | C70 C9X", "10,1"}, {80, 24, " | C79X", "79,0"}}},
        ResizeCase{"kitty_pending_wrap_wider", TerminalKind::Kitty, kFull, {{90, 24, " | C79X", "80,0"}}},
        // xterm re-wraps nothing, and its window made narrower loses the
        // cells past the width (measured: 80 columns, 40 and back show 40).
        ResizeCase{"xterm_80_70_80",
                   TerminalKind::Xterm,
                   kLines,
                   {{70, 24, " | A70 A9Z B70 C70 $", "2,4"}, {80, 24, " | A70 A9Z B70 C70 $", "2,4"}}},
        ResizeCase{"xterm_80_40_80",
                   TerminalKind::Xterm,
                   kLines,
                   {{40, 24, " | A40 A9Z B40 C40 $", "2,4"}, {80, 24, " | A40 A9Z B40 C40 $", "2,4"}}},
        // Rows the resize pushes into the saved lines keep their cells, and
        // come back whole on a taller window; the screen's are cut.
        ResizeCase{"xterm_80x24_40x20_80x24",
                   TerminalKind::Xterm,
                   kThirtyWide,
                   {{40, 20, wide_rows(1, 11, 37) + " | " + wide_rows(12, 30, 37) + " $", "2,19"},
                    {80, 24, wide_rows(1, 7, 77) + " | " + wide_rows(8, 11, 77) + " " + wide_rows(12, 30, 37) + " $",
                     "2,23"}}},
        ResizeCase{"xterm_80_90_80",
                   TerminalKind::Xterm,
                   kLines,
                   {{90, 24, kAt80, "2,4"}, {80, 24, kAt80, "2,4"}}},
        ResizeCase{"xterm_24_20_24",
                   TerminalKind::Xterm,
                   kThirtyLines,
                   {{80, 20, "L1 L2 L3 L4 L5 L6 L7 L8 L9 L10 L11 | L12 L13 L14 L15 L16 L17 L18 L19 L20 L21 L22 L23 "
                             "L24 L25 L26 L27 L28 L29 L30 $",
                     "2,19"},
                    {80, 24, "L1 L2 L3 L4 L5 L6 L7 | L8 L9 L10 L11 L12 L13 L14 L15 L16 L17 L18 L19 L20 L21 L22 L23 "
                             "L24 L25 L26 L27 L28 L29 L30 $",
                     "2,23"}}},
        ResizeCase{"xterm_pending_wrap",
                   TerminalKind::Xterm,
                   kFull,
                   {{80, 20, " | C79X", "79,0 pending"}, {70, 20, " | C70", "69,0 pending"},
                    {80, 20, " | C70", "79,0 pending"}}},
        // Nothing learnt: nothing lost.
        ResizeCase{"unknown_80_40_80",
                   TerminalKind::Unknown,
                   kLines,
                   {{40, 24, " | A40 A9Z B40 C40 $", "2,4"}, {80, 24, kAt80, "2,4"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The scrolling region outlives a change of the width alone in tmux; kitty
// and xterm reset it, and every terminal resets it with the height.
TEST(ScreenResizeRegion, KeptWhereTheTerminalKeepsIt) {
  for (const auto& [reading, kept] :
       std::vector<std::pair<TerminalKind, bool>>{{TerminalKind::Tmux, true},
                                                  {TerminalKind::Kitty, false},
                                                  {TerminalKind::Xterm, false}}) {
    for (const bool taller : {false, true}) {
      Screen s(24, 80, kHistory);
      s.set_resize_rules(resize_rules(reading));
      s.feed("\x1b[H1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\x1b[3;6r");
      s.resize(taller ? 30 : 24, 70, kHistory);
      s.feed("\x1b[6;1H\n\n\nZ");
      SCOPED_TRACE(std::to_string(static_cast<int>(reading)) + (taller ? " taller" : ""));
      const bool region = kept && !taller;
      // What the region scrolled off its top went to tmux's history
      // (measured: 3, 4 and 5 there).
      EXPECT_EQ(layout(s), region ? "3 4 5 | 1 2 6 - - Z 7 8" : " | 1 2 3 4 5 6 7 8 Z");
    }
  }
}

// tmux keeps the alternate screen's cells past a narrower width and re-wraps
// nothing there; kitty re-wraps it as its main screen.
TEST(ScreenResizeAlternate, AsTheTerminalLaysItOut) {
  const std::string bytes = "\x1b[?1049h\x1b[H" + repeated('A', 74) + "Z\r\n" + repeated('B', 79) + "Y";
  for (const auto& [reading, narrow] : std::vector<std::pair<TerminalKind, std::string>>{
           {TerminalKind::Tmux, " | A70 B70"}, {TerminalKind::Kitty, " | A70 A4Z B70 B9Y"}}) {
    Screen s(24, 80, kHistory);
    s.set_resize_rules(resize_rules(reading));
    s.feed("main\r\n" + bytes);
    s.resize(24, 70, kHistory);
    EXPECT_EQ(layout(s), narrow);
    s.resize(24, 80, kHistory);
    EXPECT_EQ(layout(s), " | A74Z B79Y");
    s.feed("\x1b[?1049l");
    EXPECT_EQ(layout(s), " | main");
  }
}

// xterm keeps the rows a lower window pushes off its alternate screen and
// gives them back on a taller one, through a screen switch and an erase of
// the display; an erase of the scrollback drops them (measured: 24 rows,
// the cursor on the last, 20 and back).
TEST(ScreenResizeAlternate, XtermGivesBackWhatALowerWindowPushedOff) {
  std::string rows;
  for (int i = 1; i <= 24; ++i) rows += "r" + std::to_string(i) + (i < 24 ? "\r\n" : "");
  const std::string all = "r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11 r12 r13 r14 r15 r16 r17 r18 r19 r20 r21 r22 r23 r24";
  const std::string lower = "r5 r6 r7 r8 r9 r10 r11 r12 r13 r14 r15 r16 r17 r18 r19 r20 r21 r22 r23 r24";
  for (const auto& [between, back] : std::vector<std::pair<std::string, std::string>>{
           {"", all}, {"\x1b[?1049l\x1b[?1049h", "r1 r2 r3 r4"}, {"\x1b[2J", "r1 r2 r3 r4"}, {"\x1b[3J", lower}}) {
    Screen s(24, 80, kHistory);
    s.set_resize_rules(resize_rules(TerminalKind::Xterm));
    s.feed("\x1b[?1049h\x1b[H" + rows);
    s.resize(20, 80, kHistory);
    EXPECT_EQ(layout(s), " | " + lower);
    s.feed(between);
    s.resize(24, 80, kHistory);
    SCOPED_TRACE(between);
    EXPECT_EQ(layout(s), " | " + back);
  }
}

// A lower xterm window while the alternate screen is shown: the hidden
// primary screen loses the top rows the alternate's cursor pushes off, its
// rows past the new height are gone, and its saved cursor keeps its row; a
// taller one after drops the rows it pushed off and moves the saved cursor
// down by as many (measured: L1 to Ln on the primary screen, the
// alternate's cursor on a row, 30 rows made lower, maybe taller, back on
// the primary screen, then "back").
TEST(ScreenResizeAlternate, XtermLowersTheHiddenPrimaryByTheAlternatesCursor) {
  struct Case {
    int lines;
    int alternate_row;  // 1-based, as CUP takes it
    std::uint16_t rows;
    std::string layout;
    std::uint16_t then = 0;  // a taller window after, still on the alternate screen
  };
  const auto lines = [](int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i) out += (out.empty() ? "L" : " L") + std::to_string(i);
    return out;
  };
  for (const Case& c : std::vector<Case>{
           {10, 30, 26, lines(1, 4) + " | " + lines(5, 10) + " - - - - back"},
           {10, 28, 26, lines(1, 2) + " | " + lines(3, 10) + " - - back"},
           {10, 26, 26, " | " + lines(1, 10) + " back"},
           {20, 30, 28, lines(1, 2) + " | " + lines(3, 20) + " - - back"},
           {29, 1, 28, lines(1, 1) + " | " + lines(2, 27) + " back"},
           {10, 30, 26, " | " + lines(5, 10) + " - - - - - - - - back", 30},
           {20, 30, 26, " | " + lines(5, 20) + " - - - - - - - - back", 34},
       }) {
    SCOPED_TRACE(fmt::format("{} lines, alternate cursor on row {}, 30 to {} rows, then {}", c.lines, c.alternate_row,
                             c.rows, c.then));
    std::string bytes;
    for (int i = 1; i <= c.lines; ++i) bytes += "L" + std::to_string(i) + "\r\n";
    Screen s(30, 100, kHistory);
    s.set_resize_rules(resize_rules(TerminalKind::Xterm));
    s.feed(bytes + fmt::format("\x1b[?1049h\x1b[{};1Halt screen", c.alternate_row));
    s.resize(c.rows, 100, kHistory);
    if (c.then != 0) s.resize(c.then, 100, kHistory);
    s.feed("\x1b[?1049lback\r\n");
    EXPECT_EQ(layout(s), c.layout);
  }
}

// tmux scrolls its screen, down to the last row written, into its history
// on an erase of the display, and a taller window then takes back only rows
// scrolled there since (measured: `seq 1 30`, ED 2, 24 rows to 30: the
// history holds 31 rows and the cursor stays on row 24; with nothing erased
// six rows come back).
TEST(ScreenResizeTmux, AnEraseOfTheDisplayScrollsIntoHistoryForGood) {
  std::string seq;
  for (int i = 1; i <= 30; ++i) seq += std::to_string(i) + "\r\n";
  for (const auto& [bytes, history, cursor_row] : std::vector<std::tuple<std::string, std::size_t, std::uint16_t>>{
           {seq + "X", 1, 29}, {seq + "X\x1b[2J", 31, 23}, {seq + "X\x1b[2J\r\n\r\n", 31, 25}}) {
    Screen s(24, 80, kHistory);
    s.set_resize_rules(resize_rules(TerminalKind::Tmux));
    s.feed(bytes);
    s.resize(30, 80, kHistory);
    SCOPED_TRACE(cursor_row);
    EXPECT_EQ(s.scrollback_count(), history);
    EXPECT_EQ(s.cursor_row(), cursor_row);
  }
}

// Where CSI ? 40 h allows it, xterm's CSI ? 3 h makes the screen 132 columns
// wide at once, clears it and homes the cursor; CSI ? 3 l at 80 columns still
// clears. Text that follows at once is laid out at the new width, before the
// session hears of it (measured: 100 Xs on one row, `stty size` 24 132).
// Elsewhere the width stays.
TEST(ScreenColumnMode, XtermSwitchesTheWidthWhereAllowed) {
  const std::string hundred = repeated('X', 100);
  struct Case {
    TerminalKind reading;
    std::string bytes;
    std::uint16_t columns;
    std::string layout;
  };
  for (const Case& c : std::vector<Case>{
           {TerminalKind::Xterm, "1\r\n2\x1b[?40h\x1b[?3h" + hundred, 132, " | X100"},
           {TerminalKind::Xterm, "1\r\n2\x1b[?40h\x1b[?3h\x1b[?3l" + hundred, 80, " | X80 X20"},
           {TerminalKind::Xterm, "1\r\n2\x1b[?40h\x1b[?3l" + hundred, 80, " | X80 X20"},
           {TerminalKind::Xterm, "1\r\n2\x1b[?40h\x1b[?40l\x1b[?3h" + hundred, 80, " | 1 2X79 X21"},
           {TerminalKind::Kitty, "1\r\n2\x1b[?40h\x1b[?3h" + hundred, 80, " | 1 2X79 X21"},
           // tmux changes no width but clears the screen as ED 2 does, into
           // its history (measured: `1`, `2` in the history, the Xs from the
           // top row, the cursor 20,1).
           {TerminalKind::Tmux, "1\r\n2\x1b[?40h\x1b[?3h" + hundred, 80, "1 2 | X80 X20"},
           {TerminalKind::Tmux, "1\r\n2\x1b[?3l" + hundred, 80, "1 2 | X80 X20"}}) {
    Screen s(24, 80, kHistory);
    s.set_resize_rules(resize_rules(c.reading));
    s.set_edit_rules(edit_rules(c.reading, ""));
    s.feed(c.bytes);
    SCOPED_TRACE(c.bytes.substr(0, 30));
    EXPECT_EQ(s.columns(), c.columns);
    EXPECT_EQ(layout(s), c.layout);
  }
}

}  // namespace
}  // namespace vantok::overlay::screen
