/*
 * Writes styled cells to a terminal as SGR commands and glyphs, sending a style only where it
 * differs from what the terminal already shows. A cell is measured, compared with the SgrState,
 * and its commands are gathered in a stack buffer that goes out ahead of the glyph. The state
 * carries over from cell to cell, so it must be passed along in output order and match what the
 * terminal last received.
 */
#include "vantok/render/cell_output.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "vantok/render/text.hpp"

namespace vantok::render {
namespace {

// SGR parameter of each attribute bit; bit 0 and bits 29 to 31 carry none.
constexpr auto kAttributeParameters = std::to_array<std::string_view>({
    "",   "0",  "1",  "2",  "3",  "4",  "4:2", "4:3", "4:4", "4:5", "5",  "6",  "7",  "8", "9",
    "20", "21", "22", "23", "24", "25", "27",  "28",  "29",  "51",  "52", "53", "54", "55",
});
static_assert(kAttributeParameters.size() == kAttributeBits, "an attribute needs its SGR parameter");

// The 256-colour index of each named colour, in `Color::Kind` order from Black.
constexpr auto kNamedIndex = std::to_array<std::uint8_t>({0, 8, 9, 1, 10, 2, 11, 3, 12, 4, 13, 5, 14, 6, 15, 7});
// A named colour finds its entry by its distance from Black, so Rgb must directly follow the named
// kinds.
static_assert(kNamedIndex.size() ==
                  static_cast<std::size_t>(Color::Kind::Rgb) - static_cast<std::size_t>(Color::Kind::Black),
              "a named colour needs its index");

// The bytes written before one glyph, gathered on the stack so that the
// writer sees one write per cell. The largest: a reset, all 28 attribute
// commands and both colours as RGB, well under the capacity.
class SgrBytes {
 public:
  void add(std::string_view s) {
    std::memcpy(data_ + size_, s.data(), s.size());
    size_ += s.size();
  }
  void add(char c) { data_[size_++] = c; }
  void add_utf8(char32_t c) {
    // Surrogates and values past the Unicode range have no valid UTF-8 form and become U+FFFD. As
    // an example of the split below, 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    auto byte = [this](char32_t b) { add(static_cast<char>(b)); };
    if (c < 0x80) {
      byte(c);
    } else if (c < 0x800) {
      byte(0xC0 | c >> 6), byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      byte(0xE0 | c >> 12), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F));
    } else {
      byte(0xF0 | c >> 18), byte(0x80 | (c >> 12 & 0x3F)), byte(0x80 | (c >> 6 & 0x3F)), byte(0x80 | (c & 0x3F));
    }
  }
  // Decimal without leading zeros, but with inner ones: 7 gives "7", and 105 gives "105" because
  // the tens test looks at the whole number.
  void number(std::uint8_t n) {
    if (n >= 100) add(static_cast<char>('0' + n / 100));
    if (n >= 10) add(static_cast<char>('0' + n / 10 % 10));
    add(static_cast<char>('0' + n % 10));
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  // Nothing checks this bound at run time. Attribute commands take at most 6 bytes each, 168 for
  // all 28, two RGB colours take 36 and a glyph 4, which leaves 112 for the leading reset. A
  // longer parameter or a new command must be counted in here.
  char data_[320];
  std::size_t size_ = 0;
};

void add_attributes(Attributes attributes, SgrBytes& out) {
  const std::uint32_t bits = attributes.bits();
  // Ascending order matters: bit 1 sends parameter 0, which clears everything, so it has to
  // precede the attributes that should stay on.
  for (std::size_t bit = 1; bit < kAttributeParameters.size(); ++bit) {
    if ((bits & (std::uint32_t{1} << bit)) == 0) continue;
    out.add("\x1b[");
    out.add(kAttributeParameters[bit]);
    out.add('m');
  }
}

// "5;{n}" or "2;{r};{g};{b}" after the 38 or 48 selector.
void add_color_code(const Color& c, SgrBytes& out) {
  if (c.is_rgb()) {
    const Rgb v = c.rgb_value();
    out.add("2;");
    out.number(v.r);
    out.add(';');
    out.number(v.g);
    out.add(';');
    out.number(v.b);
    return;
  }
  out.add("5;");
  // `Reset` has no entry in the table; callers pass colours through effective first, which turns
  // it into null.
  out.number(c.is_ansi() ? c.ansi_value()
                         : kNamedIndex[static_cast<std::size_t>(c.kind()) - static_cast<std::size_t>(Color::Kind::Black)]);
}

enum class Side : bool { Foreground, Background };

// A colour side of a style, in place: `Reset` counts as none (null).
const Color* effective(const Style& style, Side side) {
  if (!style.colors) return nullptr;
  const std::optional<Color>& c = side == Side::Foreground ? style.colors->foreground : style.colors->background;
  return c && c->kind() != Color::Kind::Reset ? &*c : nullptr;
}

// Whether the terminal already shows `wanted` on one side.
bool side_holds(const Color* wanted, const std::optional<Color>& shown) {
  // A null `wanted` means the terminal's default colour, which holds only while no colour is
  // recorded as shown.
  return wanted ? shown && *shown == *wanted : !shown;
}

void add_side(Side side, const Color* wanted, SgrBytes& out) {
  if (!wanted) {
    // 39 and 49 return one side to its default and leave the other side and the attributes alone.
    out.add(side == Side::Foreground ? "39" : "49");
    return;
  }
  out.add(side == Side::Foreground ? "38;" : "48;");
  add_color_code(*wanted, out);
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// True when `s` is valid UTF-8 without C0, DEL or C1 characters.
bool is_plain_text(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 || b == 0x7F) return false;
    // C1 characters are encoded as C2 followed by 80 to 9F. A C2 at the very end is left for the
    // validity check to reject.
    if (b == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) <= 0x9F) return false;
  }
  return text::is_valid_utf8(s);
}

void write_replacing_controls(std::string_view s, TerminalWriter& out) {
  std::string clean;
  // U+FFFD takes three bytes, so replacing a one-byte control adds two: a single such control fits
  // without growing the string.
  clean.reserve(s.size() + 2);
  while (!s.empty()) {
    auto [c, n] = text::decode(s);
    text::append_utf8(clean, is_control(c) ? U'\uFFFD' : c);
    s.remove_prefix(n);
  }
  out.write(clean);
}

void write_spaces(std::size_t n, TerminalWriter& out) {
  static constexpr std::string_view kSpaces = "                ";
  while (n > 0) {
    const std::size_t k = std::min(n, kSpaces.size());
    out.write(kSpaces.substr(0, k));
    n -= k;
  }
}

// Writes the SGR bytes gathered so far and the glyph; a single scalar rides
// along with them in one write.
void write_glyph(SgrBytes& bytes, const Symbol& symbol, std::size_t width, TerminalWriter& out) {
  // A tab must not take this path, where it would count as a control and become U+FFFD. It is
  // written as spaces further down, which fill the cell's width in its own style instead of
  // jumping to a tab stop.
  if (symbol.is_scalar() && symbol.as_scalar() != U'\t') {
    const char32_t c = symbol.as_scalar();
    bytes.add_utf8(is_control(c) ? U'\uFFFD' : c);
    return out.write(bytes.view());
  }
  out.write(bytes.view());
  const std::string_view s = symbol.is_scalar() ? std::string_view("\t") : symbol.as_cluster().view();
  if (s == "\t") return write_spaces(width, out);
  if (is_plain_text(s)) return out.write(s);
  write_replacing_controls(s, out);
}

}  // namespace

// Predicts where the terminal's cursor stands after a glyph, and trusts that only for width 1
// inside the row. In an 80-column buffer, column 79 gives 80, which is not valid. Column 0xFFFF
// stays put instead of wrapping to 0, which would pass as a valid column.
void ExpectedCursor::advance_past(std::uint16_t gx, std::uint16_t gy, std::size_t width, std::uint16_t buffer_width) {
  const std::uint16_t next = gx == 0xFFFF ? gx : static_cast<std::uint16_t>(gx + 1);
  valid = width == 1 && next < buffer_width;
  x = next;
  y = gy;
}

bool colors_enabled() {
  // The environment is read once, on the first call; later changes to NO_COLOR have no effect. An
  // empty value counts as unset.
  static const bool enabled = [] {
    const char* v = std::getenv("NO_COLOR");
    return v == nullptr || *v == '\0';
  }();
  return enabled;
}

std::size_t output_width(const Stylized& content) {
  const Symbol& s = content.symbol;
  if (s.is_scalar()) {
    const char32_t c = s.as_scalar();
    // Printable ASCII is one column wide, so the common case skips the full measurement.
    if (c >= 0x20 && c < 0x7F) return 1;
  }
  return content.width();
}

// Returns the columns taken. An empty symbol or one of width 0 writes nothing and leaves `state`
// untouched, so its style is not sent either.
std::size_t write_cell(SgrState& state, const Stylized& content, TerminalWriter& out, bool colors) {
  if (content.symbol.is_empty()) return 0;
  const std::size_t width = output_width(content);
  if (width != 0) write_measured_cell(state, content, width, out, colors);
  return width;
}

namespace {

// Whether the cell needs no SGR command in `state`: the common case of a
// cell styled like the one before it.
bool sgr_holds(const SgrState& state, const Style& style, bool colors) {
  const Attributes attributes = style.attr ? *style.attr : Attributes{};
  // The reset attribute is a command rather than a lasting style, so it is sent again even when
  // the attributes are equal.
  if (attributes != state.attributes || attributes.has(Attribute::Reset)) return false;
  return !colors || (side_holds(effective(style, Side::Foreground), state.foreground) &&
                     side_holds(effective(style, Side::Background), state.background));
}

}  // namespace

// `width` must be the cell's measured width, as from output_width; it decides how many spaces a
// tab becomes.
void write_measured_cell(SgrState& state, const Stylized& content, std::size_t width, TerminalWriter& out,
                         bool colors) {
  if (sgr_holds(state, content.style, colors) && content.symbol.is_scalar()) {
    // A printable ASCII glyph alone: one byte.
    const char32_t c = content.symbol.as_scalar();
    if (c >= 0x20 && c < 0x7F) return out.put(static_cast<char>(c));
  }
  SgrBytes bytes;
  const Attributes attributes = content.style.attr ? *content.style.attr : Attributes{};
  const bool reset_all = attributes.has(Attribute::Reset);
  if (attributes != state.attributes || reset_all) {
    // Attributes are dropped by a full reset, not one by one. That clears the colours too, so the
    // state is emptied and the comparison below sends them again: a red cell after a bold red one
    // gets a reset, then red. From a state without attributes, new ones are simply added.
    if (reset_all || !state.attributes.is_empty()) {
      bytes.add(command::SGR_RESET);
      state = SgrState{};
    }
    add_attributes(attributes, bytes);
    state.attributes = attributes;
  }

  if (colors) {
    const Color* fg = effective(content.style, Side::Foreground);
    const Color* bg = effective(content.style, Side::Background);
    const bool fg_changes = !side_holds(fg, state.foreground);
    const bool bg_changes = !side_holds(bg, state.background);
    // Both sides share one command. A new RGB foreground with the background dropped gives
    // "38;2;1;2;3;49" between the escape and the final m.
    if (fg_changes || bg_changes) {
      bytes.add("\x1b[");
      if (fg_changes) add_side(Side::Foreground, fg, bytes);
      if (fg_changes && bg_changes) bytes.add(';');
      if (bg_changes) add_side(Side::Background, bg, bytes);
      bytes.add('m');
      // The state takes copies, since `fg` and `bg` point into this cell's style and the state is
      // used for later cells.
      state.foreground = fg ? std::optional<Color>(*fg) : std::nullopt;
      state.background = bg ? std::optional<Color>(*bg) : std::nullopt;
    }
  }

  write_glyph(bytes, content.symbol, width, out);
}

}  // namespace vantok::render
