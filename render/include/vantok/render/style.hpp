#pragma once
// Colours, attribute sets and styles of cells.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace vantok::render {

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

class Color {
 public:
  enum class Kind : std::uint8_t {
    Reset,
    Black, DarkGrey, Red, DarkRed, Green, DarkGreen, Yellow, DarkYellow,
    Blue, DarkBlue, Magenta, DarkMagenta, Cyan, DarkCyan, White, Grey,
    Rgb,
    AnsiValue,
  };

  constexpr Color() = default;
  constexpr explicit Color(Kind kind) : kind_(kind) {}
  static constexpr Color rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Color(Kind::Rgb, r, g, b); }
  static constexpr Color rgb(Rgb c) { return rgb(c.r, c.g, c.b); }
  static constexpr Color ansi(std::uint8_t index) { return Color(Kind::AnsiValue, index, 0, 0); }

  static const Color Reset, Black, DarkGrey, Red, DarkRed, Green, DarkGreen, Yellow, DarkYellow,
      Blue, DarkBlue, Magenta, DarkMagenta, Cyan, DarkCyan, White, Grey;

  constexpr Kind kind() const { return kind_; }
  constexpr bool is_rgb() const { return kind_ == Kind::Rgb; }
  constexpr bool is_ansi() const { return kind_ == Kind::AnsiValue; }
  // The 24-bit payload of an Rgb colour (zeros for other kinds).
  constexpr Rgb rgb_value() const { return {a_, b_, c_}; }
  // The palette index of an AnsiValue colour (0 for other kinds).
  constexpr std::uint8_t ansi_value() const { return kind_ == Kind::AnsiValue ? a_ : 0; }

  friend constexpr bool operator==(const Color& x, const Color& y) {
    if (x.kind_ != y.kind_) return false;
    if (x.kind_ == Kind::Rgb) return x.a_ == y.a_ && x.b_ == y.b_ && x.c_ == y.c_;
    if (x.kind_ == Kind::AnsiValue) return x.a_ == y.a_;
    return true;
  }

 private:
  constexpr Color(Kind kind, std::uint8_t a, std::uint8_t b, std::uint8_t c) : kind_(kind), a_(a), b_(b), c_(c) {}
  Kind kind_ = Kind::Reset;
  std::uint8_t a_ = 0, b_ = 0, c_ = 0;
};

inline constexpr Color Color::Reset{Kind::Reset};
inline constexpr Color Color::Black{Kind::Black};
inline constexpr Color Color::DarkGrey{Kind::DarkGrey};
inline constexpr Color Color::Red{Kind::Red};
inline constexpr Color Color::DarkRed{Kind::DarkRed};
inline constexpr Color Color::Green{Kind::Green};
inline constexpr Color Color::DarkGreen{Kind::DarkGreen};
inline constexpr Color Color::Yellow{Kind::Yellow};
inline constexpr Color Color::DarkYellow{Kind::DarkYellow};
inline constexpr Color Color::Blue{Kind::Blue};
inline constexpr Color Color::DarkBlue{Kind::DarkBlue};
inline constexpr Color Color::Magenta{Kind::Magenta};
inline constexpr Color Color::DarkMagenta{Kind::DarkMagenta};
inline constexpr Color Color::Cyan{Kind::Cyan};
inline constexpr Color Color::DarkCyan{Kind::DarkCyan};
inline constexpr Color Color::White{Kind::White};
inline constexpr Color Color::Grey{Kind::Grey};

struct ColorPair {
  std::optional<Color> foreground;
  std::optional<Color> background;
  friend bool operator==(const ColorPair&, const ColorPair&) = default;
};

// One SGR rendition per bit (bits 1 to 28); `Count` is none, it bounds them.
enum class Attribute : std::uint8_t {
  Reset = 1, Bold, Dim, Italic, Underlined, DoubleUnderlined, Undercurled, Underdotted, Underdashed,
  SlowBlink, RapidBlink, Reverse, Hidden, CrossedOut, Fraktur, DoublyUnderlined, NormalIntensity, NoItalic,
  NoUnderline, NoBlink, NoReverse, NoHidden, NotCrossedOut, Framed, Encircled, OverLined,
  NotFramedOrEncircled, NotOverLined,
  Count,
};
// The tables of attribute bits: one entry per bit up to the last attribute's.
inline constexpr std::size_t kAttributeBits = static_cast<std::size_t>(Attribute::Count);
static_assert(kAttributeBits <= 32, "each attribute needs a bit of Attributes");

class Attributes {
 public:
  constexpr Attributes() = default;
  constexpr Attributes(Attribute a) : bytes_(to_bytes(bit(a))) {}  // NOLINT: a single attribute is a set
  static constexpr Attributes from_bits(std::uint32_t bits) { Attributes s; s.bytes_ = to_bytes(bits); return s; }

  constexpr bool has(Attribute a) const { return (bits() & bit(a)) != 0; }
  constexpr bool is_empty() const { return bits() == 0; }
  constexpr std::uint32_t bits() const { return std::bit_cast<std::uint32_t>(bytes_); }
  constexpr Attributes with(Attribute a) const { return from_bits(bits() | bit(a)); }
  constexpr Attributes without(Attribute a) const { return from_bits(bits() & ~bit(a)); }
  constexpr Attributes operator|(Attributes o) const { return from_bits(bits() | o.bits()); }
  constexpr Attributes operator&(Attributes o) const { return from_bits(bits() & o.bits()); }
  friend constexpr bool operator==(Attributes a, Attributes b) { return a.bits() == b.bits(); }

 private:
  static constexpr std::uint32_t bit(Attribute a) { return std::uint32_t{1} << static_cast<unsigned>(a); }
  using Bytes = std::array<std::uint8_t, 4>;
  static constexpr Bytes to_bytes(std::uint32_t bits) { return std::bit_cast<Bytes>(bits); }
  // Bytes rather than a word: a style then packs into 16 bytes with no
  // padding, which keeps cells small.
  Bytes bytes_{};
};
static_assert(sizeof(Attributes) == 4 && alignof(Attributes) == 1);

struct Style {
  std::optional<ColorPair> colors;
  std::optional<Attributes> attr;

  // Builders that keep the other side of the colour pair.
  Style& fg(Color c);
  Style& bg(Color c);
  Style& attribute(Attribute a);
  Style with_fg(Color c) const { Style s = *this; s.fg(c); return s; }
  Style with_bg(Color c) const { Style s = *this; s.bg(c); return s; }
  Style with_attribute(Attribute a) const { Style s = *this; s.attribute(a); return s; }

  std::optional<Color> foreground() const { return colors ? colors->foreground : std::nullopt; }
  std::optional<Color> background() const { return colors ? colors->background : std::nullopt; }

  // This style laid over `under`: present parts win, absent parts keep the
  // values of `under` (colours side by side).
  Style merged_over(const Style& under) const {
    return hides(under) ? *this : merged_over_slow(under);
  }
  // Whether merging over `under` yields this style unchanged: both colours
  // are present and the attributes are too or none lie under; or nothing
  // lies under at all.
  bool hides(const Style& under) const {
    if (!under.attr && !under.colors) return true;
    return colors && colors->foreground && colors->background && (attr || !under.attr);
  }

  friend bool operator==(const Style&, const Style&) = default;

 private:
  Style merged_over_slow(const Style& under) const;
};
static_assert(sizeof(Style) == 16 && alignof(Style) == 1);

std::string debug_string(const Color& c);
std::string debug_string(const Attributes& a);
std::string debug_string(const Style& s);

}  // namespace vantok::render

template <>
struct fmt::formatter<vantok::render::Color> : fmt::formatter<std::string_view> {
  auto format(const vantok::render::Color& c, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vantok::render::debug_string(c), ctx);
  }
};
template <>
struct fmt::formatter<vantok::render::Style> : fmt::formatter<std::string_view> {
  auto format(const vantok::render::Style& s, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vantok::render::debug_string(s), ctx);
  }
};
