#include "vantok/overlay/screen_mirror.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vantok/overlay/overlay_frame.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay {
namespace {

using render::Rect;
using render::text::escape_debug;

ScreenMirror scrollback_mirror(std::uint16_t rows, std::uint16_t cols, bool alt_session = false) {
  auto m = ScreenMirror::create(rows, cols, alt_session);
  EXPECT_TRUE(m.has_value());
  return std::move(*m);
}

ScreenMirror restore_mirror(std::uint16_t rows, std::uint16_t cols) {
  auto m = ScreenMirror::new_restore(rows, cols, 1, 1);
  EXPECT_TRUE(m.has_value());
  return std::move(*m);
}

TEST(ScreenMirror, SizesAndScrollbackCapacity) {
  struct Case {
    std::uint16_t rows, cols;
    std::optional<std::uint64_t> capacity;
  };
  const Case cases[] = {
      {512, 512, 512}, {513, 512, std::nullopt}, {24, 80, 1000}, {24, 300, 873},
      {1, 65535, 4}, {0, 80, std::nullopt}, {24, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    auto m = ScreenMirror::create(c.rows, c.cols, false);
    ASSERT_EQ(m.has_value(), c.capacity.has_value()) << c.rows << "x" << c.cols;
    if (m) {
      EXPECT_EQ(m->scrollback_rows(), *c.capacity);
    }
    EXPECT_EQ(ScreenMirror::new_restore(c.rows, c.cols, 1, 1).has_value(), c.capacity.has_value());
  }
  auto r = restore_mirror(24, 80);
  EXPECT_EQ(r.scrollback_rows(), 0u);
}

TEST(ScreenMirror, ResizeRefusesSizesBeyondTheLimits) {
  auto m = scrollback_mirror(24, 80);
  EXPECT_FALSE(m.resize(24, 300));  // 300 x 1000 scrollback cells
  EXPECT_FALSE(m.resize(0, 80));
  EXPECT_FALSE(m.resize(1024, 512));
  EXPECT_EQ(m.rows(), 24);
  EXPECT_EQ(m.columns(), 80);
  EXPECT_TRUE(m.resize(30, 262));
  EXPECT_EQ(m.columns(), 262);
  auto r = restore_mirror(24, 80);
  EXPECT_TRUE(r.resize(24, 300));
}

TEST(ScreenMirror, RestoreMirrorStartsAtTheGivenCursor) {
  auto m = ScreenMirror::new_restore(10, 20, 4, 7);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cursor_row(), 3);
  EXPECT_EQ(m->cursor_column(), 6);
}

TEST(ScreenMirror, WheelScrollClampsToHistory) {
  auto m = scrollback_mirror(3, 10);
  m.wheel_scroll(1);
  EXPECT_EQ(m.scroll_offset(), 0u);
  m.wheel_scroll(-1);
  EXPECT_EQ(m.scroll_offset(), 0u);
  EXPECT_FALSE(m.view_changed());
  for (int i = 0; i < 10; ++i) m.feed("line\r\n");  // seven rows leave the screen... and one more
  const std::pair<std::int8_t, std::uint64_t> steps[] = {{-1, 3}, {-1, 6}, {-1, 8}, {1, 5}, {1, 2}, {1, 0}, {1, 0}};
  for (auto [dir, offset] : steps) {
    m.wheel_scroll(dir);
    EXPECT_EQ(m.scroll_offset(), offset);
  }
}

TEST(ScreenMirror, SyncHostViewPaintsTheScrolledBackRows) {
  auto m = scrollback_mirror(3, 10);
  m.feed("a\r\nb\r\nc\r\n\x1b[1md\r\ne");
  std::string out;
  m.sync_host_view(out, nullptr);
  EXPECT_EQ(out, "");  // live and shown live
  m.wheel_scroll(-1);
  EXPECT_TRUE(m.view_changed());
  m.sync_host_view(out, nullptr);
  // In plain placement: the child's character sets and origin mode hold on
  // the alternate screen too.
  EXPECT_EQ(out, "\x1b[?1049h\x1b[?25l\x0f\x1b(B\x1b)B\x1b*B\x1b+B\x1b[?6l\x1b[4l\x1b[?69l\x1b[0m\x1b[2J\x1b[1;1H\x1b[0ma\x1b[2;1H\x1b[0mb"
                 "\x1b[3;1H\x1b[0mc");
  EXPECT_EQ(m.shown_offset(), 2u);
  EXPECT_FALSE(m.view_changed());
  EXPECT_EQ(m.cell(0, 0)->text, "a");

  m.feed("\r\n\r\n");  // more history, then a further scroll does not enter again
  m.wheel_scroll(-1);
  out.clear();
  m.sync_host_view(out, nullptr);
  EXPECT_TRUE(out.starts_with("\x1b[?25l\x0f\x1b(B\x1b)B\x1b*B\x1b+B\x1b[?6l\x1b[4l\x1b[?69l\x1b[0m\x1b[2J\x1b[1;1H\x1b[0m")) << escape_debug(out);

  m.scroll_to_live();
  out.clear();
  m.sync_host_view(out, nullptr);
  // Back with the child's state: region, cursor, visibility, pen.
  EXPECT_EQ(out, "\x1b[?1049l\x1b[1;3r\x1b[3;1H\x1b[?25h\x1b[m\x1b[0;1m");
  EXPECT_EQ(m.shown_offset(), 0u);

  m.feed("\x1b[?25l");
  m.wheel_scroll(-1);
  m.sync_host_view(out, nullptr);
  out.clear();
  m.scroll_to_live();
  m.sync_host_view(out, nullptr);
  EXPECT_EQ(out, "\x1b[?1049l\x1b[1;3r\x1b[3;1H\x1b[?25l\x1b[m\x1b[0;1m");  // the child's hidden cursor stays hidden
}

TEST(ScreenMirror, AltSessionRestoresFromTheRestoreMirror) {
  auto m = scrollback_mirror(2, 5, true);
  auto r = restore_mirror(2, 5);
  for (auto* x : {&m, &r}) x->feed("1\r\n2\r\n3\x1b[31m");
  m.wheel_scroll(-1);
  std::string out;
  m.sync_host_view(out, &r);
  EXPECT_TRUE(out.starts_with("\x1b[?25l")) << escape_debug(out);  // no alternate screen of its own
  out.clear();
  m.scroll_to_live();
  m.sync_host_view(out, &r);
  // Plain placement, the rows, then the child's region, cursor and pen.
  const std::string live =
      "\x1b[?25l\x0f\x1b(B\x1b)B\x1b*B\x1b+B\x1b[?6l\x1b[4l\x1b[?69l\x1b[0m\x1b[1;2r\x1b[H\x1b[2L"
      "\x1b[?7h\x1b[1;1H2\x1b[2;1H3"
      "\x1b[1;2r\x1b[2;2H\x1b[?25h\x1b[m\x1b[0;38;5;1m";
  EXPECT_EQ(out, live);
  r.feed("X");
  m.wheel_scroll(-1);
  m.sync_host_view(out, &r);
  out.clear();
  m.restore_host_view(out, nullptr);  // without a restore mirror, its own live screen
  EXPECT_EQ(out, live);
}

TEST(ScreenMirror, RepaintAreaClipsAndErases) {
  struct Case {
    Rect rect;
    std::string expected;
  };
  const Case cases[] = {
      {{100, 100, 5, 5}, ""},
      {{80, 0, 5, 5}, ""},
      {{0, 0, 3, 2}, "\x1b[0m\x1b[1;1H\x1b[3X\x1b[2;1H\x1b[3X"},
      {{78, 22, 5, 5}, "\x1b[0m\x1b[23;79H\x1b[2X\x1b[24;79H\x1b[2X"},
  };
  for (const auto& c : cases) {
    std::string out;
    ScreenMirror::repaint_area(c.rect, 80, 24, nullptr, out);
    EXPECT_EQ(out, c.expected) << c.rect.x << "," << c.rect.y;
  }
}

TEST(ScreenMirror, RepaintRowWritesOnlyWhatShows) {
  struct Case {
    const char* name;
    std::string fed;
    Rect rect;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", "ab", {0, 0, 10, 1}, "\x1b[0m\x1b[1;1H\x1b[10X\x1b[1;1H\x1b[0mab"},
      {"wide continuation first", "x\u4E00y", {2, 0, 2, 1}, "\x1b[0m\x1b[1;3H\x1b[2X\x1b[1;2H\x1b[0m\u4E00y"},
      {"gap and styles", "a \x1b[1;3;38;5;9mb\x1b[48;2;1;2;3m c\x1b[0mz",
       {0, 0, 10, 1},
       "\x1b[0m\x1b[1;1H\x1b[10X\x1b[1;1H\x1b[0ma\x1b[1;3H\x1b[0;1;3;38;5;9mb\x1b[0;1;3;38;5;9;48;2;1;2;3m c"
       "\x1b[0mz"},
      {"coloured blank", "\x1b[41m \x1b[m", {0, 0, 3, 1}, "\x1b[0m\x1b[1;1H\x1b[3X\x1b[1;1H\x1b[0;48;5;1m \x1b[0m"},
      {"dim underline inverse", "\x1b[2;4;7mq", {0, 0, 1, 1}, "\x1b[0m\x1b[1;1H\x1b[1X\x1b[1;1H\x1b[0;2;4;7mq\x1b[0m"},
      {"second row", "\r\n  k", {1, 1, 4, 1}, "\x1b[0m\x1b[2;2H\x1b[4X\x1b[2;3H\x1b[0mk"},
  };
  for (const auto& c : cases) {
    auto m = restore_mirror(3, 10);
    m.feed(c.fed);
    std::string out;
    ScreenMirror::repaint_area(c.rect, 10, 3, &m, out);
    EXPECT_EQ(out, c.expected) << c.name << ": " << escape_debug(out);
  }
  // Cells outside the mirror's grid end the row.
  auto small = restore_mirror(2, 4);
  small.feed("abcd");
  std::string out;
  ScreenMirror::repaint_row(&small, 3, 1, 10, out);
  EXPECT_EQ(out, "\x1b[1;3H\x1b[10X\x1b[1;3H\x1b[0mcd");
  out.clear();
  ScreenMirror::repaint_row(&small, 1, 5, 2, out);
  EXPECT_EQ(out, "\x1b[5;1H\x1b[2X");
}

// xterm puts a column of a double-size line elsewhere: a repaint that
// touches one writes the line whole, size first and only the half that
// shows; a drawing over one makes it single width first, and a change
// anywhere on it counts as a change under the drawing. An erase of the whole
// line makes it single again.
TEST(ScreenMirror, DoubleSizeLinesAreRepaintedWhole) {
  ScreenMirror m = restore_mirror(4, 10);
  m.feed("\x1b#6wide\r\n\x1b#3tall\r\n\x1b#4tall\x1b#5\r\n\x1b#6abcd\x1b[2K");
  std::string out;
  ScreenMirror::repaint_area(Rect{6, 0, 3, 3}, 10, 4, &m, out);
  EXPECT_EQ(escape_debug(out),
            escape_debug("\x1b[0m\x1b[1;1H\x1b[2K\x1b#6wide\x1b[2;1H\x1b[2K\x1b#3tall\x1b[3;7H\x1b[3X"));
  out.clear();
  // Text stops at the half that shows: the rest wraps from there.
  m.feed("\x1b[3;1Habcdefghij\x1b[4;1H\x1b#6abcde");
  EXPECT_EQ(m.cursor_row(), 3);
  EXPECT_EQ(m.cursor_column(), 4);
  ScreenMirror::repaint_area(Rect{8, 2, 2, 2}, 10, 4, &m, out);
  EXPECT_EQ(escape_debug(out), escape_debug("\x1b[0m\x1b[3;9H\x1b[2X\x1b[3;9H\x1b[0mij\x1b[4;1H\x1b[2K\x1b#6abcde"));
  std::string narrow;
  EXPECT_EQ(m.with_sized_rows(Rect{6, 1, 3, 3}, &narrow), (Rect{0, 1, 10, 3}));
  EXPECT_EQ(escape_debug(narrow), escape_debug("\x1b[2;1H\x1b#5\x1b[4;1H\x1b#5"));
  EXPECT_EQ(m.with_sized_rows(Rect{6, 2, 3, 1}), (Rect{6, 2, 3, 1}));
  m.feed("\x1b[2J");
  EXPECT_EQ(m.with_sized_rows(Rect{6, 0, 3, 4}), (Rect{6, 0, 3, 4}));
}

std::string mirror_row_text(const ScreenMirror& m, std::uint16_t y) {
  std::string out;
  for (std::uint16_t x = 0; x < m.columns(); ++x) {
    auto c = m.cell(y, x);
    if (c->continuation) continue;
    out += c->has_text() ? c->text : " ";
  }
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

// xterm keeps a cursor that comes to a double-size line from another row, a
// CUP, an HPR or a DECRC where it was, past the half the line shows, and
// drops what is printed there; a forward move or a tab stops at the half, and
// the line's size control leaves the cursor right after it. A run of text
// from such a column once was stored past the row.
TEST(ScreenMirror, TextPastTheHalfOfADoubleSizeLineIsDropped) {
  struct Case {
    const char* name;
    std::string bytes;
    std::pair<int, int> cursor;  // 0-based, on a 24 x 80 screen
    std::vector<std::string> rows;  // the first rows
  };
  const std::string xs(300, 'x');
  const std::string tabs(10, '\t');
  const Case cases[] = {
      {"cuu from column 80", "\x1b#6\r\n\x1b[80G\x1b[A" + xs, {0, 79}, {"", ""}},
      {"double height from column 80", "\x1b#3\r\n\x1b[80G\x1b[A" + xs, {0, 79}, {"", ""}},
      {"reverse index from column 80", "\x1b#6\r\n\x1b[80G\x1bM" + xs, {0, 79}, {"", ""}},
      {"tabs then cuu", "\x1b#6\r\n" + tabs + "\x1b[A" + xs, {0, 79}, {"", ""}},
      {"vt tabs raw reverse index", "\x1b#3\v" + tabs + "\x8d" "13", {0, 79}, {"", ""}},
      {"line feed onto a double line", "\x1b[2;1H\x1b#6\x1b[1;80H\n" + xs, {1, 79}, {"", ""}},
      {"decrc onto a line made double", "\x1b[1;70H\x1b" "7\x1b#6\x1b[1;1Hh\x1b" "8AB", {0, 69}, {"h"}},
      {"cup past the half, a wide char", "\x1b#6d\x1b[1;60H\u4E00", {0, 59}, {"d", ""}},
      {"hpr past the half", "\x1b#6\x1b[1;30H\x1b[30aAB", {0, 59}, {""}},
      {"repeat past the half", "\x1b#6\x1b[1;60HS\x1b[5b", {0, 59}, {"", ""}},
      {"insert mode past the half", "\x1b#6\x1b[4h\x1b[1;60HAB", {0, 59}, {"", ""}},
      {"combining mark past the half", "\x1b#6\x1b[1;60He\u0301", {0, 59}, {"", ""}},
      {"size control from column 60", "\x1b[1;60H\x1b#6PQ", {0, 40}, {"", ""}},
      {"cuf stops at the half", "\x1b#6\x1b[1;60H\x1b[CAB", {1, 1}, {std::string(39, ' ') + "A", "B"}},
      {"tab stops at the half", "\x1b#6\x1b[1;60H\tAB", {1, 1}, {std::string(39, ' ') + "A", "B"}},
      {"text across the half wraps", "\x1b#6\x1b[1;38HUVWXY", {1, 2}, {std::string(37, ' ') + "UVW", "XY"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenMirror m = restore_mirror(24, 80);
    m.feed(c.bytes);
    EXPECT_EQ((std::pair<int, int>{m.cursor_row(), m.cursor_column()}), c.cursor);
    for (std::size_t y = 0; y < c.rows.size(); ++y) {
      EXPECT_EQ(mirror_row_text(m, static_cast<std::uint16_t>(y)), c.rows[y]) << "row " << y;
    }
  }
  // A narrower screen keeps the cursor on its last column, still past the half.
  ScreenMirror m = restore_mirror(24, 80);
  m.feed("\x1b#6\r\n\x1b[80G\x1b[A");
  ASSERT_TRUE(m.resize(24, 60));
  m.feed("xyz");
  EXPECT_EQ(m.cursor_column(), 59);
  EXPECT_EQ(mirror_row_text(m, 0), "");
}

// Where the terminal keeps every line single width, the size controls
// change nothing: the text runs on past half the width, and a repaint or a
// drawing over the line treats it as any other.
TEST(ScreenMirror, DoubleSizeControlsAreIgnoredWhereTheTerminalIgnoresThem) {
  render::ClusterWidths single;
  single.double_size_lines = false;
  ScreenMirror m = restore_mirror(3, 10);
  m.set_cluster_widths(single);
  m.feed("\x1b#6abcdefgh\r\n\x1b#3tall");
  EXPECT_EQ(m.cursor_row(), 1);
  EXPECT_EQ(m.cursor_column(), 4);
  std::string out;
  ScreenMirror::repaint_area(Rect{6, 0, 3, 2}, 10, 3, &m, out);
  EXPECT_EQ(escape_debug(out), escape_debug("\x1b[0m\x1b[1;7H\x1b[3X\x1b[1;7H\x1b[0mgh\x1b[2;7H\x1b[3X"));
  std::string narrow;
  EXPECT_EQ(m.with_sized_rows(Rect{6, 0, 3, 2}, &narrow), (Rect{6, 0, 3, 2}));
  EXPECT_EQ(narrow, "");
}

TEST(ScreenMirror, OverlayFrameRepaintsFromItsRestoreMirror) {
  auto m = restore_mirror(3, 10);
  m.feed("hi");
  OverlayFrame frame;
  frame.cols = 10;
  frame.rows = 3;
  frame.restore = &m;
  std::string out;
  frame.repaint_area(Rect{0, 0, 2, 1}, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[1;1H\x1b[2X\x1b[1;1H\x1b[0mhi");
  frame.restore = nullptr;
  out.clear();
  frame.repaint_area(Rect{0, 0, 2, 1}, out);
  EXPECT_EQ(out, "\x1b[0m\x1b[1;1H\x1b[2X");
}

TEST(ScreenMirror, CommandMarksFollowOsc133AndScrolling) {
  auto m = restore_mirror(24, 80);
  using Bounds = std::pair<std::optional<std::uint16_t>, std::uint16_t>;
  EXPECT_EQ(m.row_bounds(), (Bounds{std::nullopt, 1}));
  m.feed("\x1b[6;3H\x1b]133;C\x07");
  EXPECT_EQ(m.row_bounds(), (Bounds{6, 6}));
  m.feed("\x1b[10;1H\x1b]133;D\x1b\\");
  EXPECT_EQ(m.row_bounds(), (Bounds{6, 9}));
  m.feed("\x1b[13;1H\x1b]133;D;0\x07");
  EXPECT_EQ(m.row_bounds(), (Bounds{6, 9}));
  m.feed("\x1b]133;Cx\x07\x1b]1333;C\x07\x1b]133;A\x07");  // not exactly one letter, another number, other letters
  EXPECT_EQ(m.row_bounds(), (Bounds{6, 9}));
  m.feed("\x1b[?1049h\x1b[3;1H\x1b]133;C\x07\x1b[24;1H\n\n\n\x1b[?1049l");
  EXPECT_EQ(m.marks(), (CommandMarks{6, 9}));
  m.feed("\x1b[24;1H\n\n");
  EXPECT_EQ(m.marks(), (CommandMarks{4, 7}));
  m.feed("\x1b[5;24r\x1b[24;1H\n\x1b[r");  // a region below the first row keeps the marks
  EXPECT_EQ(m.marks(), (CommandMarks{4, 7}));
  m.feed("\x1b[24;1H" + std::string(10, '\n'));
  EXPECT_EQ(m.marks(), (CommandMarks{0, 0}));
  m.feed("\x1b[1;1H\x1b]133;C\x07");  // column 0: the output starts on the cursor's row
  EXPECT_EQ(m.marks(), (CommandMarks{0, std::nullopt}));
}

TEST(ScreenMirror, ResizeKeepsARunningCommandsRegion) {
  auto m = restore_mirror(24, 80);
  m.feed("\x1b[6;3H\x1b]133;C\x07");
  EXPECT_TRUE(m.resize(20, 80));
  EXPECT_EQ(m.marks(), (CommandMarks{0, std::nullopt}));
  m.feed("\x1b]133;D\x07");
  EXPECT_TRUE(m.resize(24, 80));
  EXPECT_EQ(m.marks(), (CommandMarks{}));
}

TEST(ScreenMirror, FeedPreservingStateKeepsTheChildsCursorAndPen) {
  auto m = restore_mirror(4, 10);
  m.feed("abc\x1b[1;31m\x1b[3;4H");
  m.feed_preserving_state("\x1b[1;1H\x1b[0m\x1b[2X\x1b[?25l\x1b[32m");
  EXPECT_FALSE(m.cell(0, 0)->has_text());
  EXPECT_EQ(m.cell(0, 2)->text, "c");
  EXPECT_EQ(m.cursor_row(), 2);
  EXPECT_EQ(m.cursor_column(), 3);
  EXPECT_FALSE(m.cursor_hidden());
  m.feed("Z");
  auto z = m.cell(2, 3);
  EXPECT_EQ(z->text, "Z");
  EXPECT_TRUE(z->bold);
  EXPECT_EQ(z->fg, CellColor::indexed(1));

  m.feed("\x1b[4;10Hx");  // the pending wrap survives
  m.feed_preserving_state("\x1b[1;1Hq");
  m.feed("y");
  EXPECT_EQ(m.cell(3, 0)->text, "y");
  EXPECT_EQ(m.cell(2, 0)->text, "");
}

TEST(ScreenMirror, CellsOfTheView) {
  auto m = scrollback_mirror(2, 4);
  m.feed("\u4E00e\u0301\x1b[?1049h");
  EXPECT_TRUE(m.alternate_active());
  EXPECT_FALSE(m.cell(0, 0)->has_text());
  m.feed("\x1b[?1049l");
  auto wide = m.cell(0, 0);
  EXPECT_TRUE(wide->wide && wide->is_single_char());
  EXPECT_TRUE(m.cell(0, 1)->continuation);
  auto joined = m.cell(0, 2);
  EXPECT_EQ(joined->text, "e\u0301");
  EXPECT_FALSE(joined->is_single_char());
  EXPECT_EQ(m.cell(2, 0), std::nullopt);
  EXPECT_EQ(m.cell(0, 4), std::nullopt);
}

}  // namespace
}  // namespace vantok::overlay
