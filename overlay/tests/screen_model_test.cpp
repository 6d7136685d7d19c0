// The screen model's own behaviour where a terminal's conventions leave a
// choice, and the faults it must not have.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/screen.hpp"
#include "vantok/overlay/edit_rules.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay::screen {
namespace {

using render::text::escape_debug;

std::string row_text(const Screen& s, std::size_t y) {
  std::string out;
  for (std::size_t x = 0; x < s.columns(); ++x) {
    auto c = s.cell(y, x);
    if (c->continuation) continue;
    out += c->has_text() ? c->text : " ";
  }
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

std::vector<std::string> screen_text(const Screen& s) {
  std::vector<std::string> rows;
  for (std::size_t y = 0; y < s.rows(); ++y) rows.push_back(row_text(s, y));
  return rows;
}

struct TextCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> rows;  // a 3 x 6 screen
  std::pair<int, int> cursor;
};

TEST(ScreenModel, TextAndControls) {
  const TextCase cases[] = {
      {"apc skipped", "A\x1b_Ga=t,m=1;AAAA\x1b\\X", {"AX", "", ""}, {0, 2}},
      {"pm dcs skipped", "A\x1b^pm\x1b\\B\x1bPq#\x1b\\C", {"ABC", "", ""}, {0, 3}},
      // As the scanner reads them: some terminal opens no string there.
      {"sos opens nothing", "A\x1bXso\x1b\\B", {"AsoB", "", ""}, {0, 4}},
      {"c1 as utf-8 is the control", "a\xc2\x9c" "b\xc2\x85" "c", {"ab", "c", ""}, {1, 1}},
      {"raw c1 controls", "a\x85" "b\x84" "c", {"a", "b", " c"}, {2, 2}},
      {"raw osc opens nothing", "\x9dti\x9cok", {"tiok", "", ""}, {0, 4}},
      {"c1 string inside a csi opens nothing", "\x1b[1\xc2\x9dti\xc2\x9cok", {"tiok", "", ""}, {0, 4}},
      {"can aborts", "\x1b]0;x\x18y\x1b[2\x1az", {"yz", "", ""}, {0, 2}},
      {"broken utf-8", "a\xe2\x9c" "b\xff", {"a\uFFFDb\uFFFD", "", ""}, {0, 4}},
      {"wrap and pending wrap", "abcdefg", {"abcdef", "g", ""}, {1, 1}},
      {"no autowrap", "\x1b[?7labcdefgh", {"abcdeh", "", ""}, {0, 5}},
      {"wide wraps whole", "abcde\u4E00", {"abcde", "\u4E00", ""}, {1, 2}},
      {"wide at 2x", "\u4E00\u4E00\u4E00\u4E00", {"\u4E00\u4E00\u4E00", "\u4E00", ""}, {1, 2}},
      {"overwrite half a wide char", "\u4E00\x1b[1;2Hx", {" x", "", ""}, {0, 2}},
      {"a run cuts wide chars at both ends", "\u4E00\u4E00\u4E00\x1b[1;2Habc", {" abc\u4E00", "", ""}, {0, 4}},
      {"a run over wide chars wraps", "\u4E00\u4E00\u4E00\x1b[1;4Habcd", {"\u4E00 abc", "d", ""}, {1, 1}},
      {"scroll", "1\n2\n3\n4", {" 2", "  3", "   4"}, {2, 4}},
      {"crlf and bs", "ab\bc\r\nd", {"ac", "d", ""}, {1, 1}},
      {"tabs", "ab\x1bH\r\tc\x1b[3g\r\td", {"abc  d", "", ""}, {0, 5}},
      {"insert mode", "abc\r\x1b[4hX\x1b[4lY", {"XYbc", "", ""}, {0, 2}},
      {"ich dch ech", "abcdef\r\x1b[2@\x1b[3C\x1b[P\x1b[X", {"  a d", "", ""}, {0, 3}},
      {"el ed", "abc\r\ndef\x1b[1;2H\x1b[K\x1b[2;2H\x1b[1J", {"", "  f", ""}, {1, 1}},
      {"il dl", "1\r\n2\r\n3\x1b[2;1H\x1b[L\x1b[3;1H\x1b[2M", {"1", "", ""}, {2, 0}},
      {"region", "\x1b[2;3r\x1b[3;1Ha\nb\nc\x1b[r", {"", " b", "  c"}, {0, 0}},
      {"ri at top", "a\x1bMb", {" b", "a", ""}, {0, 2}},
      {"save restore", "ab\x1b" "7\x1b[3;3Hc\x1b" "8d", {"abd", "", "  c"}, {0, 3}},
      {"csi save restore", "ab\x1b[s\x1b[3;3Hc\x1b[ud", {"abd", "", "  c"}, {0, 3}},
      {"line drawing", "\x1b(0qx\x1b(Bq\x0e\x0f", {"\u2500\u2502q", "", ""}, {0, 3}},
      {"shift out", "\x1b)0a\x0eq\x0fq", {"a\u2500q", "", ""}, {0, 3}},
      // As xterm and tmux: a forward tab keeps a pending wrap.
      {"tab at a pending wrap", "abcdef\tX", {"abcdef", "X", ""}, {1, 1}},
      {"cht at a pending wrap", "abcdef\x1b[2IX", {"abcdef", "X", ""}, {1, 1}},
      {"cbt at a pending wrap", "abcdef\x1b[ZX", {"Xbcdef", "", ""}, {0, 1}},
      {"rep", "ab\x1b[3b", {"abbbb", "", ""}, {0, 5}},
      // As xterm: any character, a combining mark's base alone, across the edge.
      {"rep of a wide character", "\u4E00\x1b[b", {"\u4E00\u4E00", "", ""}, {0, 4}},
      {"rep of a precomposed character", "\u00E9\x1b[2b", {"\u00E9\u00E9\u00E9", "", ""}, {0, 3}},
      {"rep of a base and its mark", "e\u0301\x1b[2b", {"e\u0301ee", "", ""}, {0, 3}},
      {"rep wraps", "abcde\x1b[3b", {"abcdee", "ee", ""}, {1, 2}},
      {"alignment fill in the plain rendition", "\x1b[1;41m\x1b#8", {"EEEEEE", "EEEEEE", "EEEEEE"}, {0, 0}},
      {"alternate screen", "main\x1b[?1049halt\x1b[?1049l", {"main", "", ""}, {0, 4}},
      {"origin mode", "\x1b[2;3r\x1b[?6h\x1b[1;1Hx\x1b[9;1Hy", {"", "x", "y"}, {2, 1}},
      {"soft reset", "\x1b[?7l\x1b[4h\x1b[!pabcdefg", {"abcdef", "g", ""}, {1, 1}},
      {"cha cup vpa hpa", "\x1b[2;5Ha\x1b[2Gb\x1b[3dc\x1b[1`d", {"", " b  a", "d c"}, {2, 1}},
      {"no reply to queries", "\x1b[6n\x1b[c\x1b]11;?\x07", {"", "", ""}, {0, 0}},
  };
  for (const auto& c : cases) {
    Screen s(3, 6, 10);
    s.feed(c.bytes);
    EXPECT_EQ(screen_text(s), c.rows) << c.name;
    EXPECT_EQ((std::pair<int, int>{s.cursor_row(), s.cursor_col()}), c.cursor) << c.name;
  }
}

TEST(ScreenModel, RecycledRowsComeBackBlank) {
  // A cleared row is only wiped up to what it held; every way of putting
  // something far right must count.
  const char* fills[] = {
      "\x1b[1;70Hxyz",         "\x1b[1;79H\u4E00",     "\x1b[44m\x1b[1;75H\x1b[K\x1b[m",
      "\x1b[44m\x1b[1;5H\x1b[2P\x1b[m", "abc\r\x1b[77@", "\x1b[1;79Ha\u0301",
  };
  for (const char* fill : fills) {
    Screen s(2, 80, 0);
    s.feed(fill);
    s.feed("\x1b[2;1H\n\n\n");
    EXPECT_EQ(screen_text(s), (std::vector<std::string>{"", ""})) << escape_debug(fill);
    for (std::size_t x = 0; x < 80; ++x) {
      ASSERT_EQ(s.cell(0, x)->bg, CellColor{}) << escape_debug(fill) << " column " << x;
    }
  }
}

TEST(ScreenModel, GraphemesJoinWhenCodePointsArriveApart) {
  Screen s(2, 8, 0);
  for (std::string_view piece : {"e", "\u0301", "\U0001F44D", "\U0001F3FD", "\U0001F1E9", "\U0001F1EA", "x"}) {
    s.feed(piece);
  }
  EXPECT_EQ(s.cell(0, 0)->text, "e\u0301");
  EXPECT_EQ(s.cell(0, 1)->text, "\U0001F44D\U0001F3FD");
  EXPECT_TRUE(s.cell(0, 2)->continuation);
  EXPECT_EQ(s.cell(0, 3)->text, "\U0001F1E9\U0001F1EA");
  EXPECT_EQ(s.cell(0, 5)->text, "x");
  // A byte at a time, too.
  Screen t(1, 8, 0);
  for (char b : std::string("a\u0301\u2764\uFE0Fz")) t.feed(std::string_view(&b, 1));
  EXPECT_EQ(t.cell(0, 0)->text, "a\u0301");
  EXPECT_EQ(t.cell(0, 1)->text, "\u2764\uFE0F");
  EXPECT_TRUE(t.cell(0, 1)->wide);  // the emoji selector widened it
  EXPECT_EQ(t.cell(0, 3)->text, "z");
  // A control between them ends the cluster; a mark with nothing to join is dropped.
  Screen u(1, 8, 0);
  u.feed("e\r\u0301\x1b[5G\u0301");
  EXPECT_EQ(u.cell(0, 0)->text, "e");
  EXPECT_FALSE(u.cell(0, 4)->has_text());
}

TEST(ScreenModel, WidthsComeFromRenderText) {
  Screen s(1, 10, 0);
  s.feed("\U0001FA77|\u00E9|\u3042");
  EXPECT_TRUE(s.cell(0, 0)->wide);
  EXPECT_EQ(s.cell(0, 2)->text, "|");
  EXPECT_EQ(s.cell(0, 3)->text, "\u00E9");
  EXPECT_TRUE(s.cell(0, 5)->wide);
}

TEST(ScreenModel, BuffersFilledByTheChildAreBounded) {
  struct Osc : ScreenEvents {
    std::vector<std::string> seen;
    void on_osc(std::string_view p) override { seen.emplace_back(p); }
    void on_scroll_off(bool) override {}
  } events;
  Screen s(2, 10, 0);
  s.feed("\x1b]7;" + std::string(Screen::kOscCapacity, 'p') + "\x07", &events);
  EXPECT_TRUE(events.seen.empty());  // cut short, so not passed on
  s.feed("\x1b]133;C\x07\x1b]8;;\xe2\x9c\x9c\x1b\\", &events);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"133;C", "8;;\u271C"}));
  // An endless cluster stops growing; the cell keeps its first part.
  std::string marks = "a";
  for (int i = 0; i < 200; ++i) marks += "\u0301";
  s.feed(marks);
  EXPECT_LE(s.cell(0, 0)->text.size(), Screen::kClusterCapacity);
  EXPECT_EQ(s.cursor_col(), 1);
  // A parameter of any length is read as a number, saturating, in constant memory.
  s.feed("\r\x1b[" + std::string(100000, '0') + "3Cz");
  EXPECT_EQ(s.cell(0, 3)->text, "z");
  s.feed("\r\x1b[" + std::string(100000, '1') + "Cy");
  EXPECT_EQ(s.cell(0, 9)->text, "y");
}

TEST(ScreenModel, ScrollbackRingAndOffset) {
  Screen s(3, 4, 3);
  s.feed("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7");
  EXPECT_EQ(s.scrollback_count(), 3u);  // 1 fell out of the ring
  s.set_scroll_offset(99);
  EXPECT_EQ(s.scroll_offset(), 3u);
  EXPECT_EQ(screen_text(s), (std::vector<std::string>{"2", "3", "4"}));
  s.set_scroll_offset(1);
  EXPECT_EQ(screen_text(s), (std::vector<std::string>{"4", "5", "6"}));
  s.set_scroll_offset(0);
  s.feed("\x1b[3J");
  EXPECT_EQ(s.scrollback_count(), 0u);
  EXPECT_EQ(screen_text(s), (std::vector<std::string>{"5", "6", "7"}));
  // Neither the alternate screen nor a region below the first row keeps lines.
  s.feed("\x1b[?1049h\n\n\n\n\x1b[?1049l\x1b[2;3r\x1b[3;1H\n\x1b[r");
  EXPECT_EQ(s.scrollback_count(), 0u);
  EXPECT_EQ(screen_text(s), (std::vector<std::string>{"5", "7", ""}));
  s.feed("\x1b[1;2r\x1b[2;1H\n\x1b[r\x1b[S");  // a region from the first row does, as does SU
  EXPECT_EQ(s.scrollback_count(), 2u);
  s.set_scroll_offset(2);
  EXPECT_EQ(screen_text(s), (std::vector<std::string>{"5", "7", ""}));
}

TEST(ScreenModel, ResizeWithoutReflow) {
  Screen s(4, 6, 10);
  s.feed("a\r\nb\r\nc\r\nd\u4E00\u4E00x\x1b[1;1H");
  s.resize(2, 6, 10);  // cursor on the first row: the bottom rows go
  EXPECT_EQ(screen_text(s), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(s.scrollback_count(), 0u);

  Screen t(4, 6, 10);
  t.feed("a\r\nb\r\nc\r\nd\u4E00\u4E00x");
  t.resize(2, 4, 10);  // the cursor's row stays; the cut wide character shows as blank
  EXPECT_EQ(screen_text(t), (std::vector<std::string>{"c", "d\u4E00"}));
  EXPECT_EQ(t.scrollback_count(), 2u);
  EXPECT_EQ((std::pair<int, int>{t.cursor_row(), t.cursor_col()}), (std::pair<int, int>{1, 3}));
  t.resize(3, 5, 10);  // growing takes a row back from the scrollback
  EXPECT_EQ(screen_text(t), (std::vector<std::string>{"b", "c", "d\u4E00"}));
  EXPECT_EQ(t.scrollback_count(), 1u);
  t.resize(3, 6, 10);  // the cells the narrow width cut come back, but for the halved wide one
  EXPECT_EQ(screen_text(t), (std::vector<std::string>{"b", "c", "d\u4E00  x"}));
  t.set_scroll_offset(1);
  EXPECT_EQ(row_text(t, 0), "a");
}

// xterm and tmux fill with the default rendition, whatever the pen.
TEST(ScreenModel, AlignmentFillIsPlain) {
  Screen s(2, 3, 0);
  s.feed("\x1b[1;7;31;41m\u4E00\x1b#8");
  for (std::size_t y = 0; y < 2; ++y) {
    for (std::size_t x = 0; x < 3; ++x) {
      const auto c = *s.cell(y, x);
      EXPECT_EQ(c.text, "E");
      EXPECT_FALSE(c.bold || c.inverse || c.wide || c.continuation);
      EXPECT_EQ(c.fg, CellColor{});
      EXPECT_EQ(c.bg, CellColor{});
    }
  }
}

TEST(ScreenModel, AttributesAndColours) {
  Screen s(1, 12, 0);
  s.feed("\x1b[1;2;3;4;7;31;42ma\x1b[22;23;24;27;39;49mb\x1b[38:2::1:2:3;48:5:200mc\x1b[38;2;4;5;6;4:0md"
         "\x1b[95;101me\x1b[0;1;2m\x1b[22mf");
  auto a = *s.cell(0, 0);
  EXPECT_TRUE(a.bold && a.dim && a.italic && a.underline && a.inverse);
  EXPECT_EQ(a.fg, CellColor::indexed(1));
  EXPECT_EQ(a.bg, CellColor::indexed(2));
  auto b = *s.cell(0, 1);
  EXPECT_FALSE(b.bold || b.dim || b.italic || b.underline || b.inverse);
  EXPECT_EQ(b.fg, CellColor{});
  EXPECT_EQ(s.cell(0, 2)->fg, CellColor::rgb(1, 2, 3));
  EXPECT_EQ(s.cell(0, 2)->bg, CellColor::indexed(200));
  EXPECT_EQ(s.cell(0, 3)->fg, CellColor::rgb(4, 5, 6));
  EXPECT_FALSE(s.cell(0, 3)->underline);
  EXPECT_EQ(s.cell(0, 4)->fg, CellColor::indexed(13));
  EXPECT_EQ(s.cell(0, 4)->bg, CellColor::indexed(9));
  EXPECT_FALSE(s.cell(0, 5)->bold || s.cell(0, 5)->dim);
}

// Text a child shifted in from a line-drawing G2 or G3 is sent back the same
// way (only some terminals draw it as lines); the sets, the shifts and a
// pending single shift come back after the overlay's plain placement, and
// DECRC brings back what DECSC saved of them.
TEST(ScreenModel, ShiftedSetsGoBackAsTheyCame) {
  Screen s(2, 8, 0);
  s.feed("\x1b*0\x1b+0\x1bnq\x0fq\x1bOx\x1b(0q\x1b(B");
  std::string row;
  s.dump_row(0, row);
  EXPECT_EQ(escape_debug(row), escape_debug("\x1b*0\x1bNq\x1b*Bq\x1b*0\x1bNx\x1b*B\u2500"));
  s.feed("\x1b(0\x1b)0\x1bo\x1b|\x1bN");
  const std::string expected = "\x1b[1;2r\x1b[1;5H\x1b(0\x1b)0\x1b*0\x1b+0\x1bo\x1b|\x1bN\x1b[?25h";
  std::string state;
  s.dump_cursor_state(state);
  EXPECT_EQ(escape_debug(state), escape_debug(expected));
  // The single shift is the next character's, not DECSC's.
  s.feed("\x1b" "7\x1b(B\x1b)B\x1b*B\x0f\x1b}\x1b" "8");
  state.clear();
  s.dump_cursor_state(state);
  EXPECT_EQ(escape_debug(state), escape_debug(expected));
  s.feed("q");
  state.clear();
  s.dump_cursor_state(state);
  EXPECT_EQ(state.find("\x1bN"), std::string::npos) << escape_debug(state);
}

TEST(ScreenModel, Dumps) {
  Screen s(2, 6, 0);
  s.feed("a\x1b[1;31mb\x1b[0m \x1b[44m \x1b[0m\r\n\u4E00\x1b[?25l\x1b[3m");
  std::string row;
  s.dump_row(0, row);
  EXPECT_EQ(row, "a\x1b[0;1;38;5;1mb\x1b[0m \x1b[0;48;5;4m \x1b[0m");
  std::string state, attrs;
  s.dump_cursor_state(state);
  s.dump_attributes(attrs);
  EXPECT_EQ(state, "\x1b[1;2r\x1b[2;3H\x1b[?25l");
  EXPECT_EQ(attrs, "\x1b[m\x1b[0;3m");
  std::string full;
  s.dump_screen(full);
  EXPECT_EQ(full, "\x1b[?25l\x0f\x1b(B\x1b)B\x1b*B\x1b+B\x1b[?6l\x1b[4l\x1b[?69l\x1b[0m\x1b[1;2r\x1b[H\x1b[2L"
                  "\x1b[?7h\x1b[1;1H" + row + "\x1b[2;1H\u4E00" + state + attrs);
  // Nothing that would copy the screen into the scrollback, but where the
  // terminal's erase of the display copies nothing (xterm): there it takes
  // off the pictures rows inserted leave standing.
  EXPECT_EQ(full.find("\x1b[2J"), std::string::npos);
  for (const auto& [reading, erases] : {std::pair{TerminalKind::Xterm, true}, std::pair{TerminalKind::Kitty, false},
                                        std::pair{TerminalKind::Tmux, false}}) {
    Screen r(2, 6, 0);
    r.set_resize_rules(resize_rules(reading));
    std::string repaint;
    r.dump_screen(repaint);
    EXPECT_EQ(repaint.find("\x1b[0m\x1b[2J\x1b[1;2r\x1b[H\x1b[2L") != std::string::npos, erases)
        << escape_debug(repaint);
  }
  // A soft-wrapped row goes out to its edge and on into the next, with no
  // move between: the terminal keeps the line joined.
  Screen w(3, 4, 0);
  w.feed("abcdef\r\nx");
  std::string wrapped;
  w.dump_screen(wrapped);
  EXPECT_NE(wrapped.find("\x1b[?7h\x1b[1;1Habcdef\x1b[3;1Hx"), std::string::npos) << escape_debug(wrapped);
}

// CBT at a pending wrap, after a row filled to its 80th column: every
// terminal goes back to column 73, xterm keeps the wrap (the next character
// starts the next row), tmux and kitty drop it (measured). A mirror writing
// the child's state back makes that cursor again.
TEST(ScreenModel, ABackTabKeepsAPendingWrapWhereTheTerminalDoes) {
  struct Case {
    const char* name;
    TerminalKind reading;
    int row, col;  // where the next character lands
  };
  const Case cases[] = {{"xterm", TerminalKind::Xterm, 1, 0},
                        {"unknown", TerminalKind::Unknown, 0, 72},
                        {"tmux", TerminalKind::Tmux, 0, 72},
                        {"kitty", TerminalKind::Kitty, 0, 72}};
  const std::string full_row(80, '0');
  for (const Case& c : cases) {
    auto child = ScreenMirror::create(4, 80, false).value();
    child.set_terminal_kind(c.reading);
    child.feed(full_row + "\x1b[Z");
    EXPECT_EQ(child.cursor_column(), 72) << c.name;
    std::string state;
    child.model().dump_child_state(state);
    // The child's state written over the same screen, the cursor elsewhere.
    auto terminal = ScreenMirror::create(4, 80, false).value();
    terminal.set_terminal_kind(c.reading);
    terminal.feed(full_row + "\x1b[3;5H" + state);
    for (ScreenMirror* m : {&child, &terminal}) {
      m->feed("X");
      EXPECT_EQ(m->cell(static_cast<std::uint16_t>(c.row), static_cast<std::uint16_t>(c.col))->text, "X") << c.name;
    }
  }
}

// REP and the scrolls of no lines, as each terminal drew them (measured
// on rows "r0" to "r5", a character X or Z written after): kitty repeats
// the last character printed whatever came after it, xterm only the one
// right before; kitty scrolls at neither SU 0 nor SD 0, xterm at SU 0
// only. tmux's are checked against tmux itself (screen_tmux_test.cpp).
TEST(ScreenModel, RepeatsAndScrollsOfNoLinesAsEachTerminalReadsThem) {
  struct Case {
    const char* bytes;
    TerminalKind reading;
    std::vector<std::string> rows;  // the first three
  };
  const Case cases[] = {
      {"\x1b[1;1Hab\x1b[5`\x1b[3bZ", TerminalKind::Kitty, {"ab  bbbZ", "r1", "r2"}},
      {"\x1b[1;1Hab\x1b[5`\x1b[3bZ", TerminalKind::Xterm, {"ab  Z", "r1", "r2"}},
      {"\x1b[1;1Hab\x1b[1m\x1b[3bZ", TerminalKind::Kitty, {"abbbbZ", "r1", "r2"}},
      {"\x1b[1;1Hab\x1b[1m\x1b[3bZ", TerminalKind::Xterm, {"abZ", "r1", "r2"}},
      {"\x1b[1;1Hab\r\x1b[3bZ", TerminalKind::Kitty, {"bbbZ", "r1", "r2"}},
      {"\x1b[1;1Hab\x1b[2b\x1b[2bZ", TerminalKind::Kitty, {"abbbbbZ", "r1", "r2"}},
      {"\x1b[1;1He\xcc\x81\x1b[3bZ", TerminalKind::Kitty, {"e\xcc\x81" "eeeZ", "r1", "r2"}},
      {"\x1b[3;1H\x1b[0SX", TerminalKind::Kitty, {"r0", "r1", "X2"}},
      {"\x1b[3;1H\x1b[0TX", TerminalKind::Kitty, {"r0", "r1", "X2"}},
      {"\x1b[3;1H\x1b[0SX", TerminalKind::Xterm, {"r1", "r2", "X3"}},
      {"\x1b[3;1H\x1b[0TX", TerminalKind::Xterm, {"r0", "r1", "X2"}},
      {"\x1b[3;1H\x1b[SX", TerminalKind::Kitty, {"r1", "r2", "X3"}},
  };
  for (const Case& c : cases) {
    Screen s(8, 20, 0);
    s.set_edit_rules(edit_rules(c.reading));
    s.feed("\x1b[1;1Hr0\x1b[2;1Hr1\x1b[3;1Hr2\x1b[4;1Hr3\x1b[5;1Hr4\x1b[6;1Hr5");
    s.feed(c.bytes);
    std::vector<std::string> rows;
    for (int y = 0; y < 3; ++y) {
      std::string text;
      for (int x = 0; x < 20; ++x) {
        const auto cell = s.cell(y, x);
        if (!cell->continuation) text += cell->text.empty() ? std::string(" ") : cell->text;
      }
      while (!text.empty() && text.back() == ' ') text.pop_back();
      rows.push_back(text);
    }
    EXPECT_EQ(rows, c.rows) << escape_debug(c.bytes) << " in " << static_cast<int>(c.reading);
  }
}

}  // namespace
}  // namespace vantok::overlay::screen
