// Our screen model against an independent VT screen: the same bytes must give
// the same cells, apart from what the model does on purpose differently (dim,
// strings, C1 text, newer widths, CSI s and u, the colour space of "38:2::"),
// the saved cursor kept per screen, a pending wrap dropped when autowrap goes
// off, a one-line scrolling region refused, the column after IL and DL,
// relative vertical moves stopping at the margins, edits at a pending wrap,
// colours of cells shifted by insert mode and ICH, half-erased wide characters, DCH outside the scrolling region, REP
// across the right edge, origin mode restored with the cursor), which these inputs avoid; the
// table covers each of these sequences where both agree. Erased cells carry only the background colour
// here, the pen's other attributes there: cells without text compare by
// background alone.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "screen/screen.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::overlay {
namespace {

using test_support::VtScreen;
using render::text::escape_debug;

// What both models can say about a cell.
struct Probe {
  std::string text;
  bool wide = false;
  CellColor fg, bg;
  bool bold = false, italic = false, underline = false, inverse = false;
  friend bool operator==(const Probe&, const Probe&) = default;
};

std::string describe(const Probe& p) {
  auto color = [](const CellColor& c) {
    switch (c.kind) {
      case CellColor::Kind::Indexed: return fmt::format("i{}", c.index);
      case CellColor::Kind::Rgb: return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
      default: return std::string("-");
    }
  };
  return fmt::format("{}{} fg {} bg {}{}{}{}{}", escape_debug(p.text), p.wide ? " wide" : "", color(p.fg), color(p.bg),
                     p.bold ? " b" : "", p.italic ? " i" : "", p.underline ? " u" : "", p.inverse ? " r" : "");
}

Probe probe(const ScreenCell& c) {
  return {c.text == " " ? "" : c.text, c.wide, c.fg, c.bg, c.bold, c.italic, c.underline, c.inverse};
}

CellColor vt_color(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return {};
  if (VTERM_COLOR_IS_INDEXED(&c)) return CellColor::indexed(c.indexed.idx);
  // Cells the other screen moves (scrolling down, ICH, insert mode) lose
  // their default colours and read as black; these inputs never ask for it.
  if (c.rgb.red == 0 && c.rgb.green == 0 && c.rgb.blue == 0) return {};
  return CellColor::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

Probe probe(const VTermScreenCell& c) {
  // The other screen leaves a narrow character written over a wide one's
  // leading cell marked wide, with an orphan right half (chars -1).
  const bool blank = c.chars[0] == 0 || c.chars[0] == ' ' || c.chars[0] == 0xFFFFFFFFu;
  std::string text = blank ? "" : VtScreen::text_of(c);
  return {text,
          c.width == 2 && render::text::display_width(text) == 2,
          vt_color(c.fg, true),
          vt_color(c.bg, false),
          c.attrs.bold != 0,
          c.attrs.italic != 0,
          c.attrs.underline != 0,
          c.attrs.reverse != 0};
}

// Every cell but the right halves of wide characters, and the cursor.
// With `blank_colours` off, cells without text agree whatever their colour:
// the two screens fill cells vacated by some edits (DCH among them) with
// different backgrounds, so only the table checks erase colours.
template <class Cells>
void expect_same_cells(const Cells& ours, const VtScreen& vt, int rows, int cols, const std::string& what,
                       bool blank_colours = true) {
  int mismatches = 0;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      auto mine = ours(y, x);
      if (!mine || mine->continuation) continue;
      auto theirs = probe(vt.cell(y, x));
      auto ours_probe = probe(*mine);
      if (ours_probe.text.empty() && theirs.text.empty()) {
        ours_probe = Probe{"", false, {}, blank_colours ? ours_probe.bg : CellColor{}};
        theirs = Probe{"", false, {}, blank_colours ? theirs.bg : CellColor{}};
      }
      // Erasing half of a wide character blanks all of it here, half there.
      const bool half_erased = ours_probe.text.empty() && render::text::display_width(theirs.text) == 2;
      if (half_erased) continue;
      if (ours_probe != theirs && ++mismatches <= 3) {
        ADD_FAILURE() << what << "\n  at " << y << "," << x << ": ours " << describe(ours_probe) << ", theirs "
                      << describe(theirs);
      }
    }
  }
}

void expect_agreement(std::string_view bytes, int rows, int cols, const std::string& what,
                      bool blank_colours = true) {
  screen::Screen ours(static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(cols), 0);
  VtScreen vt(rows, cols);
  vt.enable_alternate_screen();
  ours.feed(bytes);
  vt.feed(bytes);
  expect_same_cells([&](int y, int x) { return ours.cell(y, x); }, vt, rows, cols, what, blank_colours);
  EXPECT_EQ((std::pair<int, int>{ours.cursor_row(), ours.cursor_col()}), vt.cursor()) << what;
}

TEST(ScreenDifferential, SequenceTable) {
  const char* cases[] = {
      "hello\r\nworld",
      "abcdefghijklmnopqrstuvwxyz0123456789",
      "\x1b[3;5Hx\x1b[Ay\x1b[2Bz\x1b[3Cw\x1b[9Dv",
      "\x1b[5;5H\x1b[2Ea\x1b[Fb\x1b[7Gc\x1b[2dd\x1b[3`e\x1b[2af\x1b[1eg",
      "line1\r\nline2\r\nline3\x1b[2;3H\x1b[K\x1b[3;1H\x1b[1K",
      "aaaa\r\nbbbb\r\ncccc\x1b[2;2H\x1b[J",
      "aaaa\r\nbbbb\r\ncccc\x1b[2;2H\x1b[1J",
      "aaaa\r\nbbbb\x1b[2J",
      "abcdef\r\x1b[2@\x1b[3C\x1b[P\x1b[2X",
      "1\r\n2\r\n3\r\n4\x1b[2;1H\x1b[L\x1b[4;1H\x1b[2M",
      "1\r\n2\r\n3\r\n4\x1b[2;3r\x1b[2;1H\x1b[S\x1b[T\x1b[T\x1b[r",
      "\x1b[2;4r\x1b[4;1Ha\nb\nc\nd\x1b[2;1H\x1bMe\x1bMf\x1b[r",
      "a\tb\tc\x1b[1;3H\x1bH\r\td\x1b[3g\r\te\x1b[2;10H\x1b[Zf\x1b[2Ig",
      "\x1b[1;31;42mred\x1b[0m \x1b[1;3;4;7mall\x1b[22;23;24;27mnone",
      "\x1b[38;5;200mx\x1b[48;5;17my\x1b[38;2;10;20;30mz\x1b[48;2;1;2;3mw\x1b[39;49mv",
      "\x1b[91;102mbright\x1b[97;107mwhite",
      "\x1b[38:5:100mcolon\x1b[38:2:9:8:7mrgb",
      "\u4E00\u4E8C\u4E09 wide",
      "abcdefghijklmnopqrs\u4E00",
      "e\u0301 a\u0308 \u00E9",
      "ab\x1b" "7\x1b[5;5Hcd\x1b" "8ef",
      "main\x1b[?1049halt\x1b[5;5Hx\x1b[?1049ly",
      "\x1b[?7labcdefghijklmnopqrstuvwxyz\x1b[?7h",
      "abc\r\x1b[4hXY\x1b[4lZ",
      "\x1b[2;4r\x1b[?6h\x1b[1;1Ho\x1b[9;1Hp\x1b[?6l\x1b[r",
      "\x1b(0lqqk\r\nx  x\r\nmqqj\x1b(B",
      "ab\x1b[3b",
      "x\x1b]0;title\x07y\x1b]2;t\x1b\\z",
      "x\x1bP1;2q#0\x1b\\y",
      "abc\x1b" "c" "d",
      "\x1b[?25labc\x1b[!pd\x1b[?25h",
      "a\x1b[10;10Hb\x1b[999;999Hc\x1b[0;0Hd",
      "12345678901234567890\r\n\x1b[20Gx\by",
      "\x1b[44m\x1b[2J\x1b[0mx\x1b[41m\x1b[K",
      "\x1b[1;1H\x1b[3M\x1b[3L\x1b[99@\x1b[99P",
  };
  for (const char* c : cases) expect_agreement(c, 6, 20, escape_debug(c));
}

// Random mixes of the sequences both models know (REP always after a
// character: the other screen hangs on a REP with nothing to repeat).
std::string generated_mix(std::mt19937& rng, int tokens) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  static const char* fixed[] = {
      "hello",   "ab",       "x",        " ",        "\u4E00\u4E8C", "e\u0301",   "\u00E9",    "\r",
      "\n",      "\r\n",     "\b",       "\t",       "\x1b[K",       "\x1b[1K",   "\x1b[2K",   "\x1b[J",
      "\x1b[1J", "\x1b[2J",  "\x1b[0m",  "\x1b[1m",  "\x1b[3m",      "\x1b[4m",   "\x1b[7m",   "\x1b[22m",
      "\x1b[27m", "\x1b" "D", "\x1b" "E",     "\x1b" "M",  "\x1b[r",    "\x1b[?1049h",
      "\x1b[?1049l\x1b[?6l", "\r\x1b[?7l", "\x1b[?7h", "\x1b[4l",   "\x1b[?6h",  "\x1b[?6l",  "\x1bH",
      "\x1b[g",  "\x1b[3g",  "\rx\x1b[2b",  "\x1b]0;t\x07", "\x1bPq\x1b\\", "\x1b[?25l", "\x1b[?25h",
  };
  std::string out;
  for (int i = 0; i < tokens; ++i) {
    switch (pick(12)) {
      case 0: out += fmt::format("\x1b[{};{}H", pick(10), pick(24)); break;
      case 1: {
        const char f = "ABCDEFGd`aeIZ"[pick(13)];
        if (std::string_view("ABEFe").find(f) != std::string_view::npos) out += "\x1b[r";  // no margins to stop at
        out += fmt::format("\x1b[{}{}", pick(5), f);
        break;
      }
      case 2: {
        const char f = "PXLMST"[pick(6)];
        if (f == 'P' || f == 'X') out += fmt::format("\x1b[r\x1b[{};{}H", 1 + pick(8), 1 + pick(20));
        // libvterm scrolls at SD 0, xterm does not (measured).
        out += fmt::format("\x1b[{}{}", f == 'T' ? 1 + pick(4) : pick(5), f);
        if (f == 'L' || f == 'M') out += '\r';  // the column after IL and DL differs
        break;
      }
      case 3: out += fmt::format("\x1b[{}m", std::array{31, 42, 93, 104, 39, 49}[pick(6)]); break;
      case 4:
        out += fmt::format("\x1b[38;5;{}m\x1b[48;2;{};{};{}m", pick(256), 1 + pick(255), pick(256), pick(256));
        break;
      case 5: out += fmt::format("\x1b[{};{}r", 1 + pick(4), 5 + pick(4)); break;
      default: out += fixed[pick(static_cast<int>(std::size(fixed)))]; break;
    }
  }
  return out;
}

TEST(ScreenDifferential, GeneratedMixes) {
  std::mt19937 rng(20261214);
  for (int i = 0; i < 300; ++i) {
    const std::string mix = generated_mix(rng, 40);
    expect_agreement(mix, 8, 20, fmt::format("mix {}: {}", i, escape_debug(mix)), false);
    if (HasFailure()) break;
  }
}

// What the mirror repaints reproduces its cells on a fresh terminal.
TEST(ScreenDifferential, RepaintRoundTrip) {
  std::mt19937 rng(7);
  for (int i = 0; i < 100; ++i) {
    auto mirror = ScreenMirror::new_restore(8, 20, 1, 1);
    const std::string mix = generated_mix(rng, 40);
    mirror->feed(mix);
    std::string painted;
    ScreenMirror::repaint_area(render::Rect{0, 0, 20, 8}, 20, 8, &*mirror, painted);
    VtScreen vt(8, 20);
    vt.feed(painted);
    expect_same_cells([&](int y, int x) { return mirror->cell(static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x)); },
                      vt, 8, 20, fmt::format("repaint {}: {}", i, escape_debug(mix)));

    std::string dump;
    mirror->model().dump_screen(dump);
    // libvterm decodes a G0 designated ASCII apart from UTF-8 and then wraps
    // at a combining mark after the last column; a terminal's ASCII G0 is
    // its default and changes nothing.
    for (std::size_t at; (at = dump.find("\x1b(B")) != std::string::npos;) dump.erase(at, 3);
    VtScreen full(8, 20);
    full.feed(dump);
    expect_same_cells([&](int y, int x) { return mirror->cell(static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(x)); },
                      full, 8, 20, fmt::format("dump {}: {}", i, escape_debug(mix)));
    EXPECT_EQ((std::pair<int, int>{mirror->cursor_row(), mirror->cursor_column()}), full.cursor());
    if (HasFailure()) break;
  }
}

// After bytes written in plain placement (as the overlay writes them, or as
// a resume leaves the terminal), the state the model writes back lets the
// child's next bytes land as they would have.
TEST(ScreenDifferential, ChildStateWrittenBack) {
  struct Case {
    const char* name;
    const char* child;
    const char* after;
  };
  const Case cases[] = {
      {"origin_mode_in_a_region", "\x1b[3;6r\x1b[?6h\x1b[2;3H", "A\x1b[1;1HB\x1b[9;1HC\n\nD"},
      {"line_drawing_in_g0", "\x1b(0lqk\r\n", "xqx"},
      {"line_drawing_shifted_in_from_g1", "\x1b)0\x0e", "lqk\x0f" "abc"},
      {"insert_mode", "abcdef\x1b[1;3H\x1b[4h", "XY"},
      {"pending_wrap", "\x1b[1;15Habcdef", "gh"},
      {"pending_wrap_after_a_wide_character", "\x1b[1;19H\u4E00", "x"},
      {"pending_wrap_in_a_region", "\x1b[2;4r\x1b[?6h\x1b[3;15Habcdef", "gh\n\ni"},
      {"autowrap_off", "\x1b[?7l\x1b[1;18H", "abcdef"},
      {"pen", "\x1b[1;32;44m", "green"},
  };
  // What the overlay's repaint leaves: plain placement, the whole screen as
  // region, another cursor and pen.
  const std::string disturbance =
      std::string(screen::Screen::kPlainPlacement) + "\x1b[r\x1b[7;9H\x1b[0;35m\x1b[?7h\x1b[?25l";
  for (const Case& c : cases) {
    screen::Screen ours(8, 20, 0);
    VtScreen vt(8, 20);
    ours.feed(c.child);
    vt.feed(c.child);
    std::string state;
    ours.dump_child_state(state);
    vt.feed(disturbance + state);
    ours.feed(c.after);
    vt.feed(c.after);
    expect_same_cells([&](int y, int x) { return ours.cell(y, x); }, vt, 8, 20, c.name);
    EXPECT_EQ((std::pair<int, int>{ours.cursor_row(), ours.cursor_col()}), vt.cursor()) << c.name;
  }
}

}  // namespace
}  // namespace vantok::overlay
