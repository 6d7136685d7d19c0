/*
 * Loads a bitmap font from lines of hexadecimal text and looks up glyphs by code point. Parsing
 * fills a table with one slot per 16-bit code point, where width 0 marks a missing glyph. It
 * refuses a font without the replacement glyph, so lookup has a fallback for whatever it cannot
 * find.
 */
#include "wavelorn_pet/pet/glyph_font.hpp"

#include <optional>

#include <fmt/format.h>

#include "wavelorn_pet/commands/pack_file.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr char32_t kReplacement = 0xFFFD;
// Every code point of the plane as a 16-wide glyph with CRLF is under 4.7 MB.
constexpr std::size_t kMaxFontBytes = std::size_t{8} << 20;

std::optional<std::uint32_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<std::uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<std::uint32_t>(c - 'a' + 10);
  return std::nullopt;
}

std::optional<std::uint32_t> hex_value(std::string_view digits) {
  std::uint32_t value = 0;
  for (const char c : digits) {
    const auto d = hex_digit(c);
    if (!d) return std::nullopt;
    value = value << 4 | *d;
  }
  return value;
}

// Four hex digits, a colon, then 16 rows of bits: 32 digits make a glyph 8 wide, 64 one 16 wide.
// Other lengths are refused.
std::optional<std::pair<char32_t, Glyph>> parse_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() < 5 || line[4] != ':') return std::nullopt;
  const auto code = hex_value(line.substr(0, 4));
  const std::string_view bits = line.substr(5);
  if (!code || (bits.size() != 32 && bits.size() != 64)) return std::nullopt;
  Glyph glyph;
  glyph.width = bits.size() == 32 ? 8 : 16;
  // Four pixels per digit, so a row takes 2 or 4 digits; "18" in a narrow glyph becomes 0x0018.
  const std::size_t per_row = glyph.width / 4;
  for (std::size_t y = 0; y < 16; ++y) {
    const auto row = hex_value(bits.substr(y * per_row, per_row));
    if (!row) return std::nullopt;
    glyph.rows[y] = static_cast<std::uint16_t>(*row);
  }
  return std::pair{static_cast<char32_t>(*code), glyph};
}

}  // namespace

std::expected<GlyphFont, IoError> GlyphFont::parse(std::string_view text) {
  GlyphFont font;
  // Four hex digits reach at most 0xFFFF, so a parsed code is a valid index.
  font.glyphs_.resize(0x10000);
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    const auto parsed = parse_line(line);
    // One bad line fails the whole font, and an empty line counts as bad; a final newline does not
    // add one.
    if (!parsed) {
      return std::unexpected(IoError(IoError::Kind::InvalidData, fmt::format("malformed glyph on line {}", number)));
    }
    // A repeated code point replaces the earlier glyph.
    font.glyphs_[parsed->first] = parsed->second;
  }
  if (font.glyphs_[kReplacement].width == 0) {
    return std::unexpected(IoError(IoError::Kind::InvalidData, "no glyph for U+FFFD"));
  }
  return font;
}

std::expected<GlyphFont, std::string> GlyphFont::load(const std::string& path) {
  const auto text = read_pack_file(path, kMaxFontBytes);
  if (!text) return std::unexpected(text.error().message());
  auto font = parse(*text);
  // Parse errors name only the line, so the path is put in front.
  if (!font) return std::unexpected(fmt::format("{}: {}", path, font.error().message()));
  return std::move(*font);
}

const Glyph& GlyphFont::glyph(char32_t c) const {
  // Code points beyond the table, such as U+1F600, get the replacement glyph.
  if (c < glyphs_.size() && glyphs_[c].width != 0) return glyphs_[c];
  return glyphs_[kReplacement];
}

}  // namespace vantok::playground::wavelorn_pet
