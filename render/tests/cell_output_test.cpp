/*
 * Checks the exact bytes that cells and terminal commands turn into. write_cell compares a cell's
 * style with the SgrState left by the cells before it, writes only the change and then the glyph,
 * and updates the state, so what a cell costs depends on its predecessors. The other tests cover
 * when the cursor position is known after a glyph, and the command functions, which write into a
 * TerminalWriter or a plain string. Expected bytes spell the escape character as ESC, and esc
 * turns that into the real byte.
 */
#include "vantok/render/cell_output.hpp"

#include <gtest/gtest.h>

#include "terminal_bytes.hpp"

namespace vantok::render {
namespace {

using testing::esc;
using testing::readable;

Style fg(Color c) { return Style{}.fg(c); }
Style bg(Color c) { return Style{}.bg(c); }
// Relies on attribute() changing the style in place, since its result is not used.
Style attrs(std::initializer_list<Attribute> list) {
  Style s;
  for (Attribute a : list) s.attribute(a);
  return s;
}

// Writes the cells one after another from a fresh state and returns the
// bytes of the last one.
std::string last_cell_bytes(std::initializer_list<Stylized> cells, bool colors = true) {
  std::string bytes;
  TerminalWriter out(bytes);
  SgrState state;
  std::size_t before = 0;
  for (const Stylized& c : cells) {
    // Moves up before each write, so after the loop it marks where the last cell's bytes begin.
    before = bytes.size();
    write_cell(state, c, out, colors);
  }
  return bytes.substr(before);
}

Stylized x(Style s = {}) { return Stylized::from_char(U'x', s); }

// The lists' backing arrays live as long as the case they initialize directly. A copy of a case
// would not extend them.
struct SgrCase {
  const char* name;
  std::initializer_list<Stylized> cells;
  const char* expected;  // bytes of the last cell
};

TEST(CellOutput, WritesOnlyTheSgrChangeBeforeTheGlyph) {
  const Style red_on_rgb = Style{}.fg(Color::Red).bg(Color::rgb(1, 2, 3));
  // Taking an attribute away goes through ESC[0m, which clears the colours too. From bold green to
  // italic green, the writer therefore sends the reset, then italic (3), then green (38;5;10)
  // again. A colour change alone needs no reset: 39 and 49 bring back the default foreground and
  // background.
  const SgrCase cases[] = {
      {"plain", {x()}, "x"},
      {"one colour", {x(fg(Color::Red))}, "ESC[38;5;9mx"},
      {"both colours share one sequence", {x(red_on_rgb)}, "ESC[38;5;9;48;2;1;2;3mx"},
      {"same style again writes only the glyph", {x(red_on_rgb), x(red_on_rgb)}, "x"},
      {"swapping sides", {x(bg(Color::Blue)), x(fg(Color::Red))}, "ESC[38;5;9;49mx"},
      {"Reset colour is no colour", {x(fg(Color::Red)), x(fg(Color::Reset))}, "ESC[39mx"},
      {"back to the default style", {x(red_on_rgb), x()}, "ESC[39;49mx"},
      {"Reset colours over the default style write only the glyph", {x(), x(fg(Color::Reset).bg(Color::Reset))},
       "x"},
      {"a colour the state lacks on one side only", {x(fg(Color::Red)), x(red_on_rgb)}, "ESC[48;2;1;2;3mx"},
      {"palette index", {x(fg(Color::ansi(200)))}, "ESC[38;5;200mx"},
      {"bold and italic", {x(attrs({Attribute::Bold, Attribute::Italic}))}, "ESC[1mESC[3mx"},
      {"bold to italic resets and repeats the colours",
       {x(attrs({Attribute::Bold}).fg(Color::Green)), x(attrs({Attribute::Italic}).fg(Color::Green))},
       "ESC[0mESC[3mESC[38;5;10mx"},
      {"attributes to none resets", {x(attrs({Attribute::Underlined})), x()}, "ESC[0mx"},
      {"reset-all bit resets every time",
       {x(attrs({Attribute::Reset, Attribute::Bold}).fg(Color::Red)),
        x(attrs({Attribute::Reset, Attribute::Bold}).fg(Color::Red))},
       "ESC[0mESC[0mESC[1mESC[38;5;9mx"},
      {"underline styles and rare attributes",
       {x(attrs({Attribute::Undercurled, Attribute::Underdashed, Attribute::NotOverLined}))},
       "ESC[4:3mESC[4:5mESC[55mx"},
  };
  for (const SgrCase& c : cases) {
    EXPECT_EQ(readable(last_cell_bytes(c.cells)), readable(esc(c.expected))) << c.name;
  }
}

TEST(CellOutput, NamedColoursGoOutAsPaletteIndices) {
  // The dark names take 1 to 6 and the plain ones 9 to 14, so Red goes out as 9 and DarkRed as 1.
  const std::pair<Color, int> named[] = {
      {Color::Black, 0},     {Color::DarkRed, 1},     {Color::DarkGreen, 2}, {Color::DarkYellow, 3},
      {Color::DarkBlue, 4},  {Color::DarkMagenta, 5}, {Color::DarkCyan, 6},  {Color::Grey, 7},
      {Color::DarkGrey, 8},  {Color::Red, 9},         {Color::Green, 10},    {Color::Yellow, 11},
      {Color::Blue, 12},     {Color::Magenta, 13},    {Color::Cyan, 14},     {Color::White, 15},
  };
  for (auto [color, index] : named) {
    EXPECT_EQ(last_cell_bytes({x(bg(color))}), esc(fmt::format("ESC[48;5;{}mx", index))) << debug_string(color);
  }
}

TEST(CellOutput, GlyphsOfSpecialWidth) {
  std::string bytes;
  TerminalWriter out(bytes);
  SgrState state;
  // The tab goes out as four spaces, not as a tab byte, and counts as 4 columns. The state is red
  // from here on.
  EXPECT_EQ(write_cell(state, Stylized::from_char(U'\t', fg(Color::Red)), out), 4u);
  EXPECT_EQ(bytes, esc("ESC[38;5;9m    "));

  // Nothing at all for empty and zero-width content, and the state stays.
  bytes.clear();
  const SgrState before = state;
  EXPECT_EQ(write_cell(state, Stylized{Symbol::empty(), fg(Color::Blue)}, out), 0u);
  EXPECT_EQ(write_cell(state, Stylized::from_char(U'\u0301', attrs({Attribute::Bold})), out), 0u);
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(state, before);

  // The state still holds red from the tab, so the glyph needs no colour sequence.
  EXPECT_EQ(write_cell(state, Stylized::from_text("\u4E00", fg(Color::Red)), out), 2u);
  EXPECT_EQ(bytes, "\u4E00");
}

TEST(CellOutput, NoControlCharacterReachesTheTerminal) {
  // Covers lone control characters and ones hidden inside a cluster. The string with \x9b is split
  // in two because a hex escape takes in all hex digits that follow, and the 2 would be one.
  const Stylized hostile[] = {
      Stylized::from_char(U'\x1b'),
      Stylized::from_char(U'\x7f'),
      Stylized::from_char(U'\u009b'),
      Stylized{Symbol::cluster(SharedText("a\x1b[31m")), {}},
      Stylized{Symbol::cluster(SharedText("e\xc2\x9b" "2J")), {}},
      Stylized{Symbol::cluster(SharedText("\r\n")), {}},
      Stylized{Symbol::cluster(SharedText("\t")), {}},
      Stylized{Symbol::cluster(SharedText("x\x07")), {}},
  };
  for (const Stylized& s : hostile) {
    std::string bytes;
    TerminalWriter out(bytes);
    // A fresh state and unstyled cells need no SGR sequence, so an escape byte in the output could
    // only come from the content.
    SgrState state;
    write_cell(state, s, out);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      // UTF-8 writes U+0080 to U+009F as C2 followed by 80 to 9F. C2 A0 and above are printable
      // characters and pass.
      const bool c1 = b == 0xC2 && i + 1 < bytes.size() && static_cast<unsigned char>(bytes[i + 1]) <= 0x9F;
      EXPECT_FALSE(b < 0x20 || b == 0x7F || c1) << debug_string(s) << " wrote " << readable(bytes);
    }
  }
}

TEST(CellOutput, WithoutColoursAttributesStillWorkAndNothingResetsThem) {
  std::string bytes;
  TerminalWriter out(bytes);
  SgrState state;
  write_cell(state, x(attrs({Attribute::Bold}).fg(Color::Red).bg(Color::Blue)), out, false);
  write_cell(state, x(attrs({Attribute::Bold}).fg(Color::Green)), out, false);
  EXPECT_EQ(readable(bytes), readable(esc("ESC[1mxx")));
  // The state records no colours, so going from red to green is no change and the second cell
  // writes only its glyph.
  EXPECT_EQ(state, (SgrState{std::nullopt, std::nullopt, Attributes(Attribute::Bold)}));
}

TEST(CellOutput, ExpectedCursorIsKnownOnlyAfterANarrowGlyphInsideTheRow) {
  ExpectedCursor c;
  // The arguments are column, row, glyph width and row width: 3 + 1 = 4 is still inside 10.
  c.advance_past(3, 1, 1, 10);
  EXPECT_TRUE(c.is_at(4, 1));
  c.advance_past(4, 1, 2, 10);
  EXPECT_FALSE(c.valid);
  // 9 + 1 = 10 reaches the row's end, where the cursor may wait to wrap, so its position counts as
  // unknown.
  c.advance_past(9, 1, 1, 10);
  EXPECT_FALSE(c.valid);
  // In 16 bits, 0xFFFF + 1 would wrap to column 0; the position must become unknown instead.
  c.advance_past(0xFFFF, 0, 1, 0xFFFF);
  EXPECT_FALSE(c.valid);
}

TEST(CellOutput, CommandBytesWrapAt16Bits) {
  std::string bytes;
  TerminalWriter out(bytes);
  // Positions go in from zero as column, row and come out from one as row, column: (3, 1) gives
  // 2;4. Column 0xFFFF plus one wraps to 0. The line counts are not shifted.
  command::move_to(out, 3, 1);
  command::move_to_column(out, 0xFFFF);
  command::previous_line(out, 2);
  command::next_line(out, 65535);
  EXPECT_EQ(readable(bytes), readable(esc("ESC[2;4HESC[0GESC[2FESC[65535E")));
}

// A command writes the same bytes into a writer and into a string, and the
// string form can be put together at compile time.
TEST(CellOutput, CommandsWriteTheSameBytesIntoEverySink) {
  struct Case {
    const char* expected;
    void (*write_string)(std::string&);
    void (*write_writer)(TerminalWriter&);
  };
// Expands one call into two lambdas whose parameter `out` has a different type, so the call must
// name its sink `out`. The lambdas capture nothing, which lets them convert to function pointers.
#define VANTOK_COMMAND_CASE(expected, call) \
  Case { expected, [](std::string& out) { call; }, [](TerminalWriter& out) { call; } }
  const Case cases[] = {
      VANTOK_COMMAND_CASE("ESC[3;25r", command::set_scroll_region(out, 2, 24)),
      VANTOK_COMMAND_CASE("ESC[4h", command::set_mode(out, 4, true)),
      VANTOK_COMMAND_CASE("ESC[4l", command::set_mode(out, 4, false)),
      VANTOK_COMMAND_CASE("ESC[?1047h", command::set_private_mode(out, 1047, true)),
      VANTOK_COMMAND_CASE("ESC[?7l", command::set_private_mode(out, 7, false)),
      VANTOK_COMMAND_CASE("ESC[<3u", command::keyboard_pop(out, 3)),
      VANTOK_COMMAND_CASE("ESC[?1006;2$y", command::report_private_mode(out, 1006, 2)),
      VANTOK_COMMAND_CASE("ESC[4294967295g", command::csi_number(out, 4294967295u, 'g')),
      VANTOK_COMMAND_CASE("ESC[24;80H", command::move_to(out, 79, 23)),
  };
#undef VANTOK_COMMAND_CASE
  for (const Case& c : cases) {
    std::string into_string;
    c.write_string(into_string);
    std::string into_writer;
    TerminalWriter writer(into_writer);
    c.write_writer(writer);
    EXPECT_EQ(readable(into_string), readable(esc(c.expected))) << c.expected;
    EXPECT_EQ(readable(into_writer), readable(esc(c.expected))) << c.expected;
  }
  // A string that allocates cannot outlive constant evaluation, so the lambda returns only its
  // size: 7 bytes for the pop plus 8 for the mode, 15 in all.
  constexpr std::size_t kPopBytes = [] {
    std::string out;
    command::keyboard_pop(out, 120);
    command::set_private_mode(out, 1047, false);
    return out.size();
  }();
  static_assert(kPopBytes == std::string_view("\x1b[<120u\x1b[?1047l").size());
}

}  // namespace
}  // namespace vantok::render
