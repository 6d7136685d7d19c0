/*
 * Turns text into grid tracks: "auto", a share such as "2fr", a cell count such as "12" or "12px",
 * and lists with an optional "repeat(3, 1fr)" form. White space is recognised by code point
 * through a small UTF-8 decoder, and a number must use up its whole text. A list leaves out tokens
 * it cannot read and keeps the rest, whereas a repeat with a readable count but a bad track gives
 * an empty list.
 */
#include "vantok/tui/layout/grid_track.hpp"

#include <charconv>
#include <cmath>
#include <utility>

namespace vantok::tui {
namespace {

// The code points of Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point starting at `i` and its length in bytes; a broken sequence
// counts as one byte that is no white space.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the sequence length; 0 marks a byte that cannot start one.
  // The size check that follows keeps the loop from reading past the end.
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return {0xFFFD, 1};
  // The mask keeps the lead byte's payload bits: for three bytes, 0x7F >> 3 is 0x0F.
  char32_t c = n == 1 ? b : b & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto cont = static_cast<unsigned char>(s[i + k]);
    if ((cont >> 6) != 0x2) return {0xFFFD, 1};
    c = (c << 6) | (cont & 0x3F);
  }
  return {c, n};
}

// The length of the white space run starting at `i`.
std::size_t space_run(std::string_view s, std::size_t i) {
  std::size_t start = i;
  while (i < s.size()) {
    auto [c, n] = decode(s, i);
    if (!is_white_space(c)) break;
    i += n;
  }
  return i - start;
}

std::string_view trim(std::string_view s) {
  s.remove_prefix(space_run(s, 0));
  // Trailing: walk forward and remember where the last non-space ended.
  std::size_t end = 0;
  for (std::size_t i = 0; i < s.size();) {
    auto [c, n] = decode(s, i);
    i += n;
    if (!is_white_space(c)) end = i;
  }
  return s.substr(0, end);
}

// An optional single '+' then digits only.
template <class T>
std::optional<T> parse_unsigned(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  // from_chars accepts no plus sign, so one was stripped above; a second sign, as in "+-5", is
  // refused here.
  if (s.empty() || s.front() == '+' || s.front() == '-') return std::nullopt;
  T value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Overflow is an error too, so "70000" is refused for a 16-bit count instead of wrapping.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

std::optional<float> parse_float(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  // A minus sign is let through, and from_chars also reads "inf" and "nan". The caller's finite
  // and positive test turns these away.
  if (s.empty() || s.front() == '+') return std::nullopt;
  float value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<GridTrack> GridTrack::parse(std::string_view token) {
  token = trim(token);
  if (token == "auto") return automatic();
  if (token.size() >= 2 && token.ends_with("fr")) {
    // Text that is no number falls through, and the letters still at its end make the unsigned
    // parse below fail.
    if (std::optional<float> fraction = parse_float(trim(token.substr(0, token.size() - 2)))) {
      // A share that is not a finite positive number is dropped.
      if (!std::isfinite(*fraction) || !(*fraction > 0)) return std::nullopt;
      return fr(*fraction);
    }
  }
  // A bare "px" leaves an empty text, which is refused; "0px" gives a fixed track of 0 cells.
  if (token.size() >= 2 && token.ends_with("px")) token.remove_suffix(2);
  if (std::optional<std::uint16_t> cells = parse_unsigned<std::uint16_t>(trim(token))) return fixed(*cells);
  return std::nullopt;
}

std::vector<GridTrack> GridTrack::parse_list(std::string_view text) {
  text = trim(text);
  if (text.size() >= 7 && text.starts_with("repeat(") && text.ends_with(")")) {
    // Skips the 7 characters of "repeat(" and drops the closing parenthesis, 8 in total.
    const std::string_view inner = text.substr(7, text.size() - 8);
    const std::size_t comma = inner.find(',');
    // Exactly one comma is required. Otherwise, or when the count is unreadable, the text is read
    // as an ordinary list.
    if (comma != std::string_view::npos && inner.find(',', comma + 1) == std::string_view::npos) {
      if (std::optional<std::uint64_t> count = parse_unsigned<std::uint64_t>(trim(inner.substr(0, comma)))) {
        const std::optional<GridTrack> track = parse(inner.substr(comma + 1));
        // The count is checked before the vector is built, so a huge number cannot ask for a huge
        // allocation. A count of 0 gives an empty list.
        if (!track || *count > kMaxRepeatCount) return {};
        return std::vector<GridTrack>(static_cast<std::size_t>(*count), *track);
      }
    }
  }
  std::vector<GridTrack> tracks;
  for (std::size_t i = 0; i < text.size();) {
    i += space_run(text, i);
    const std::size_t start = i;
    while (i < text.size()) {
      auto [c, n] = decode(text, i);
      if (is_white_space(c)) break;
      i += n;
    }
    if (i > start) {
      if (std::optional<GridTrack> track = parse(text.substr(start, i - start))) tracks.push_back(*track);
    }
  }
  return tracks;
}

}  // namespace vantok::tui
