/*
 * Turns UTF-8 text into code points, grapheme clusters and terminal columns. Everything rests on
 * decode, which never fails: a malformed byte comes out as U+FFFD, so the loops here can walk any
 * input. Clusters are cut by feeding code points to GraphemeBreaker, and grapheme_width then gives
 * each one its columns. The functions for whole strings add these up from left to right, because a
 * tab's width depends on the column it starts in. Byte offsets are snapped back to a cluster start
 * before text is cut or measured.
 */
#include "vantok/render/text.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include <fmt/format.h>
#include <utf8proc.h>

#include "text/code_points.hpp"

namespace vantok::render::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Range {
  char32_t lo;
  char32_t hi;
};

// Must be sorted by code point and free of overlaps, as is_ambiguous searches it by halves.
constexpr Range kAmbiguous[] = {
#include "text/ambiguous_width.inc"
};

bool is_ambiguous(char32_t c) {
  // Finds the first range that starts after c, so the one before it is the only range that can
  // hold c. At begin() there is none before, and c lies below the whole table.
  auto it = std::upper_bound(std::begin(kAmbiguous), std::end(kAmbiguous), c,
                             [](char32_t v, const Range& r) { return v < r.lo; });
  return it != std::begin(kAmbiguous) && c <= std::prev(it)->hi;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }
bool is_regional_indicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool is_skin_tone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
// Pictographs that a text presentation selector narrows to one column.
bool is_emoji_base(char32_t c) {
  return (c >= 0x2300 && c <= 0x2BFF) || (c >= 0x1F000 && c <= 0x1FAFF);
}

// Width of a grapheme cluster measured as one string: the base character's
// width, adjusted by presentation selectors, with joined and modifying
// characters adding nothing.
std::size_t cluster_width(std::string_view g, bool east_asian) {
  auto [base, len] = decode(g);
  std::size_t width = char_width(base, east_asian);
  std::size_t pos = len;
  bool joined = false;
  std::size_t regional = is_regional_indicator(base) ? 1 : 0;
  while (pos < g.size()) {
    auto [c, n] = decode(g.substr(pos));
    pos += n;
    if (c == 0x200D) {
      joined = true;  // the rest forms one pictograph with the base
    } else if (c == 0xFE0F) {
      // For "#", U+FE0F, U+20E3 the width goes from 1 to 2 here, and the enclosing keycap then
      // adds 0. A base that is already wide stays at 2.
      if (width == 1 && takes_emoji_presentation(base)) width = 2;
    } else if (c == 0xFE0E) {
      if (width == 2 && is_emoji_base(base)) width = 1;
    } else if (is_regional_indicator(c)) {
      // Two regional indicators draw one flag, so the pair is set to 2 columns instead of being
      // summed.
      if (++regional == 2) width = 2;
    } else if (joined || is_skin_tone(c) || is_hangul_medial(c) || (is_hangul_leading(base) && is_hangul_leading(c))) {
      // part of the base's glyph (leading jamo, vowels and finals build one
      // syllable block)
    } else {
      width += char_width(c, east_asian);
    }
  }
  return width;
}

}  // namespace

std::pair<char32_t, std::size_t> decode(std::string_view s) {
  // Length 0 is returned only for empty input. Otherwise it is at least 1, which is what lets the
  // callers' loops advance.
  if (s.empty()) return {0, 0};
  auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  utf8proc_int32_t cp = 0;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data()),
                            static_cast<utf8proc_ssize_t>(std::min<std::size_t>(s.size(), 4)), &cp);
  // Only one byte is consumed on an error, so decoding picks up again at the very next byte and a
  // valid character after a bad one is not lost.
  if (n <= 0) return {kReplacement, 1};
  return {static_cast<char32_t>(cp), static_cast<std::size_t>(n)};
}

void append_utf8(std::string& out, char32_t c) {
  // Surrogates and values past U+10FFFF have no UTF-8 form; writing their bits out would make the
  // output invalid.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // The lead byte holds the high bits and each following byte six more: U+00E9 gives 0xC0 | 0x03
    // = 0xC3, then 0x80 | 0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    utf8proc_int32_t cp = 0;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(std::min<std::size_t>(s.size() - i, 4)), &cp);
    if (n <= 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string sanitize_utf8(std::string_view s) {
  if (is_valid_utf8(s)) return std::string(s);
  std::string out;
  // A replaced byte grows from one to three ("a\xFFb" becomes 5 bytes), so the slack covers four
  // replacements before the string may have to reallocate.
  out.reserve(s.size() + 8);
  for (std::size_t i = 0; i < s.size();) {
    auto [c, n] = decode(s.substr(i));
    append_utf8(out, c);
    i += n;
  }
  return out;
}

std::string escape_debug(std::string_view s, char quote) {
  std::string out;
  out.reserve(s.size() + 2);
  out += quote;
  for (std::size_t i = 0; i < s.size();) {
    auto [c, n] = decode(s.substr(i));
    i += n;
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (quote != '\0' && c == static_cast<char32_t>(quote)) {
          out += '\\';
          out += quote;
        } else if (is_control(c)) {
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
        } else {
          append_utf8(out, c);
        }
    }
  }
  out += quote;
  return out;
}

std::size_t Graphemes::iterator::boundary_after(std::size_t pos) const {
  if (pos >= text_.size()) return text_.size();
  auto [first, n] = decode(text_.substr(pos));
  std::size_t end = pos + n;
  // Fast path: ASCII followed by ASCII never joins (CR LF aside).
  if (first < 0x80 && (end >= text_.size() || static_cast<unsigned char>(text_[end]) < 0x80)) {
    if (first == '\r' && end < text_.size() && text_[end] == '\n') return end + 1;
    return end;
  }
  GraphemeBreaker breaker;
  // The first call returns true whatever the character; it is made only to record `first` as the
  // predecessor for the loop.
  breaker.starts_cluster(first);
  while (end < text_.size()) {
    auto [c, len] = decode(text_.substr(end));
    if (breaker.starts_cluster(c)) break;
    end += len;
  }
  return end;
}

bool GraphemeBreaker::starts_cluster(char32_t c) {
  if (!started_) {
    started_ = true;
    previous_ = c;
    state_ = 0;
    return true;
  }
  // The state carries what a pair of neighbours cannot show, such as whether a regional indicator
  // is the first or second of a flag. One breaker must therefore see a text's code points in
  // order, without gaps.
  utf8proc_int32_t state = state_;
  bool breaks = utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous_),
                                                 static_cast<utf8proc_int32_t>(c), &state);
  state_ = state;
  previous_ = c;
  return breaks;
}

std::size_t char_width(char32_t c, bool east_asian) {
  if (c < 0x7F) return c < 0x20 ? 0 : 1;
  if (is_plain_narrow(c, east_asian)) return 1;
  int w = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
  if (w < 0) w = 0;
  // Only width 1 is widened, so a combining mark of width 0 stays 0 even if its range is listed.
  if (east_asian && w == 1 && is_ambiguous(c)) return 2;
  return static_cast<std::size_t>(w);
}

bool takes_emoji_presentation(char32_t c) {
  // These are the keycap bases. They are not pictographs by their break class, so they are named
  // here.
  if (c == '#' || c == '*' || (c >= '0' && c <= '9')) return true;
  if (c < 0x80) return false;
  return utf8proc_get_property(static_cast<utf8proc_int32_t>(c))->boundclass ==
         UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC;
}

std::size_t grapheme_width(std::size_t tab_width, bool east_asian, std::string_view g, std::size_t column) {
  if (g.empty()) return 0;
  if (g.size() == 1) {
    auto b = static_cast<unsigned char>(g[0]);
    if (b == '\t') {
      // A tab reaches to the next stop: with width 4 at column 5 it takes 4 - 1 = 3 columns. Width
      // 0 counts as 1 to keep the modulo defined.
      std::size_t t = tab_width == 0 ? 1 : tab_width;
      return t - column % t;
    }
    if (b < 0x80) return is_control(b) ? 0 : 1;
  }
  for (std::size_t pos = 0; pos < g.size();) {
    auto [c, n] = decode(g.substr(pos));
    // One control character makes the whole cluster 0 wide, as with CR LF.
    if (is_control(c)) return 0;
    pos += n;
  }
  return cluster_width(g, east_asian);
}

std::size_t display_width_with(std::size_t tab_width, bool east_asian, std::string_view text) {
  // Printable ASCII only: every byte is a grapheme of one column.
  if (std::all_of(text.begin(), text.end(), is_printable_ascii)) return text.size();
  std::size_t column = 0;
  // A line feed adds 0 and does not reset the column, so tab stops are counted from the start of
  // `text`; pass a single line where tabs matter.
  for (auto g : Graphemes(text)) column += grapheme_width(tab_width, east_asian, g, column);
  return column;
}

std::size_t display_width(std::string_view text) { return display_width_with(4, false, text); }

std::size_t printable_ascii_end(std::string_view text, std::size_t from) {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      // High bits of the bytes below 0x20 and of those from 0x7F on. Borrows
      // and carries only start at such a byte, so the lowest flag is exact.
      const std::uint64_t below = (word - 0x20 * kOnes) & ~word;
      const std::uint64_t above = (word + kOnes) | word;
      if (const std::uint64_t stops = (below | above) & kHighs) {
        // Each flag is the top bit of its byte, and little endian puts the first character lowest.
        // A line feed at index 2 sets bit 23, and 23 / 8 = 2.
        return i + static_cast<std::size_t>(std::countr_zero(stops)) / 8;
      }
    }
  }
  while (i < text.size() && is_printable_ascii(text[i])) ++i;
  return i;
}

std::size_t snap_offset(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  Graphemes graphemes(text);
  std::size_t start = 0;
  for (auto it = graphemes.begin(); it != graphemes.end(); ++it) {
    // With "e", U+0301, "x", offsets 1 and 2 fall inside the first cluster and give 0, while 3 is
    // a start itself and is kept.
    if (it.offset() > offset) break;
    start = it.offset();
  }
  return start;
}

std::size_t width_before(std::size_t tab_width, bool east_asian, std::string_view text, std::size_t offset) {
  return display_width_with(tab_width, east_asian, text.substr(0, snap_offset(text, offset)));
}

std::string_view truncate_to_width(std::size_t tab_width, bool east_asian, std::string_view text,
                                   std::size_t max_width) {
  std::size_t sum = 0;
  Graphemes graphemes(text);
  for (auto it = graphemes.begin(); it != graphemes.end(); ++it) {
    sum += grapheme_width(tab_width, east_asian, *it, sum);
    // A cluster is kept whole or dropped: a wide character after "a" brings the sum to 3, so a
    // limit of 2 leaves just "a". Clusters of width 0 after a full line still fit.
    if (sum > max_width) return text.substr(0, it.offset());
  }
  return text;
}

std::pair<std::size_t, std::size_t> cursor_line_col(std::size_t tab_width, bool east_asian, std::string_view text,
                                                    std::size_t offset) {
  // Snapped before lines are counted, so an offset between CR and LF still belongs to the line
  // they end.
  std::size_t d = snap_offset(text, offset);
  std::string_view before = text.substr(0, d);
  std::size_t line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t nl = before.rfind('\n');
  std::size_t line_start = nl == std::string_view::npos ? 0 : nl + 1;
  return {line, display_width_with(tab_width, east_asian, before.substr(line_start))};
}

}  // namespace vantok::render::text
