#pragma once
// One cell of a mirrored screen as readers see it.

#include <cstdint>
#include <string>

namespace vantok::overlay {

struct CellColor {
  enum class Kind : std::uint8_t { Default, Indexed, Rgb };
  Kind kind = Kind::Default;
  std::uint8_t index = 0;  // for Indexed
  std::uint8_t r = 0, g = 0, b = 0;

  static CellColor indexed(std::uint8_t i) { return {Kind::Indexed, i, 0, 0, 0}; }
  static CellColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {Kind::Rgb, 0, r, g, b}; }
  friend bool operator==(const CellColor&, const CellColor&) = default;
};

struct ScreenCell {
  // One grapheme cluster; empty for a blank cell.
  std::string text;
  CellColor fg;
  CellColor bg;
  bool bold = false;
  bool dim = false;
  bool italic = false;
  bool underline = false;
  bool inverse = false;
  // The leading cell of a two-column character.
  bool wide = false;
  // The right half of a two-column character; it holds no text.
  bool continuation = false;

  bool has_text() const { return !text.empty(); }
  // The text is exactly one code point.
  bool is_single_char() const;
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

}  // namespace vantok::overlay
