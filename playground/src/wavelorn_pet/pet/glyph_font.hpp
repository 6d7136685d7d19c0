#pragma once
// The bitmap glyphs the Kitty menu and bubble are drawn with: the system's
// hex glyph font of the Basic Multilingual Plane (8 x 16 and 16 x 16), read
// once at start.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/render/io_error.hpp"

namespace vantok::playground::wavelorn_pet {

inline constexpr std::string_view kGlyphFontPath = "/usr/share/unifont/unifont.hex";

struct Glyph {
  std::uint8_t width = 0;  // 8 or 16; 0: no glyph
  // Row bits, the leftmost pixel in the highest of `width` bits.
  std::array<std::uint16_t, 16> rows{};

  bool bit(std::uint32_t x, std::uint32_t y) const { return (rows[y] >> (width - 1 - x)) & 1u; }
};

class GlyphFont {
 public:
  // Lines "XXXX:" and 32 or 64 hex digits; a malformed line or a font
  // without U+FFFD is InvalidData naming the line.
  static std::expected<GlyphFont, IoError> parse(std::string_view text);
  // The file's read error, or its parse error, as "{path}: {error}".
  static std::expected<GlyphFont, std::string> load(const std::string& path);

  // The character's glyph, U+FFFD's when it has none.
  const Glyph& glyph(char32_t c) const;

 private:
  std::vector<Glyph> glyphs_;  // indexed by code point
};

}  // namespace vantok::playground::wavelorn_pet
