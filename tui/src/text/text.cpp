/*
 * Measures, wraps, slices and navigates UTF-8 text by grapheme cluster, counting in terminal
 * columns. Offsets are bytes and widths are cells, and the two must not be mixed. Measuring and
 * wrapping go line by line: a carriage return is removed and tabs are expanded before words or
 * clusters are fitted. Tab width depends on the starting column, so functions that walk clusters
 * carry a running column along. The functions keep no state, and some return views or ranges into
 * the caller's text, which must outlive them.
 */
#include "vantok/tui/text.hpp"

#include <algorithm>

#include <utf8proc.h>
#include <limits>

#include "vantok/render/cell_math.hpp"

namespace vantok::tui::text {

namespace {

namespace rt = render::text;

constexpr std::uint64_t kUnbounded = std::numeric_limits<std::uint64_t>::max();


// The column matters for tabs, which reach to the next stop and so vary in width.
std::size_t grapheme_width(const TextMetrics& m, std::string_view g, std::size_t column) {
  return rt::grapheme_width(m.tab_width, m.east_asian, g, column);
}

// Calls `f(line)` for every "\n"-separated line (an empty text has none).
template <class F>
void for_each_line(std::string_view text, F f) {
  if (text.empty()) return;
  std::size_t pos = 0;
  for (;;) {
    std::size_t nl = text.find('\n', pos);
    // The piece after the last newline is passed on even when empty, so "a\n" has two lines.
    if (nl == std::string_view::npos) {
      f(text.substr(pos));
      return;
    }
    f(text.substr(pos, nl - pos));
    pos = nl + 1;
  }
}

// A source line ready for measuring and wrapping: one trailing "\r" removed
// and, when it holds a tab, tabs expanded (a copy only then).
class PreparedLine {
 public:
  // The view points either into the caller's line or into owned_. A copied or moved object could
  // keep a view into the old one's string, so use it where it was built.
  PreparedLine(std::string_view line, TabOverride tab, const TextMetrics& metrics) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.find('\t') != std::string_view::npos) {
      TextMetrics m = metrics;
      // Overrides the tab width on a copy, leaving the caller's metrics as they were.
      if (tab) m.tab_width = *tab;
      owned_ = expand_tabs(line, m);
      view_ = owned_;
    } else {
      view_ = line;
    }
  }
  std::string_view view() const { return view_; }

 private:
  std::string owned_;
  std::string_view view_;
};

// Includes the no-break space U+00A0, so words split there too and trim removes it.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Calls `f(word)` for every maximal run of non-whitespace characters.
template <class F>
void for_each_word(std::string_view line, F f) {
  std::size_t i = 0, word_start = std::string_view::npos;
  while (i < line.size()) {
    auto [c, n] = rt::decode(line.substr(i));
    if (is_white_space(c)) {
      if (word_start != std::string_view::npos) f(line.substr(word_start, i - word_start));
      word_start = std::string_view::npos;
    } else if (word_start == std::string_view::npos) {
      word_start = i;
    }
    i += n;
  }
  if (word_start != std::string_view::npos) f(line.substr(word_start));
}

std::string_view row_text(std::string_view line, const WrapRow& row) { return line.substr(row.start, row.end - row.start); }

// Fills rows greedily and puts one space between words, whatever whitespace stood there; leading
// and trailing whitespace disappears. With width 7, "ab cde fghij" gives "ab cde" and "fghij".
// Width must be above 0, because a long word relies on char_wrap_ranges returning at least one
// row.
void wrap_words(std::string_view line, std::uint16_t width, const TextMetrics& metrics,
                std::vector<std::string>& out) {
  std::string current;
  std::uint16_t current_width = 0;
  std::string spaced;
  for_each_word(line, [&](std::string_view word) {
    const std::uint16_t w = width_u16(word, metrics);
    // A word that starts with a mark or selector joins the space before it
    // into one cluster, so the space and the word are measured together.
    spaced.assign(1, ' ');
    spaced += word;
    const std::uint16_t joined = width_u16(spaced, metrics);
    // A word wider than a row is cut into pieces, and the last piece stays open for the next word.
    // With width 4, "abcdefghij k" gives "abcd", "efgh" and "ij k".
    if (w > width) {
      if (!current.empty()) {
        out.push_back(std::move(current));
        // A moved-from string has unspecified contents, so it's cleared before reuse.
        current.clear();
      }
      std::vector<WrapRow> rows = char_wrap_ranges(word, metrics, width);
      for (std::size_t r = 0; r + 1 < rows.size(); ++r) out.emplace_back(row_text(word, rows[r]));
      current = std::string(row_text(word, rows.back()));
      current_width = render::cells::cap(rows.back().width);
    } else if (current.empty()) {
      current = std::string(word);
      current_width = w;
    } else if (std::uint32_t{current_width} + joined > width) {
      out.push_back(std::move(current));
      current = std::string(word);
      current_width = w;
    } else {
      current += spaced;
      current_width = render::cells::cap(std::uint32_t{current_width} + joined);
    }
  });
  // Runs even when no word was found, so a blank line still takes up one empty row.
  out.push_back(std::move(current));
}

}  // namespace

// Gives the widest line and the number of lines, both capped to 16 bits.
TextSize measure(std::string_view text, TabOverride tab, const TextMetrics& metrics) {
  TextSize size;
  std::uint64_t lines = 0;
  for_each_line(text, [&](std::string_view line) {
    PreparedLine prepared(line, tab, metrics);
    size.width = std::max(size.width, width_u16(prepared.view(), metrics));
    ++lines;
  });
  size.lines = render::cells::cap(lines);
  return size;
}

std::vector<std::string> wrap(std::string_view text, TabOverride tab, WrapMode mode, std::uint16_t width,
                              const TextMetrics& metrics) {
  std::vector<std::string> out;
  // No text fits in zero columns, so the result is empty; mode Off ignores the width and goes on.
  if (text.empty() || (mode != WrapMode::Off && width == 0)) return out;
  for_each_line(text, [&](std::string_view line) {
    PreparedLine prepared(line, tab, metrics);
    std::string_view l = prepared.view();
    switch (mode) {
      case WrapMode::Off: out.emplace_back(l); break;
      case WrapMode::Word: wrap_words(l, width, metrics, out); break;
      case WrapMode::Char:
        if (l.empty()) {
          out.emplace_back();
          break;
        }
        for (const WrapRow& r : char_wrap_ranges(l, metrics, width)) out.emplace_back(row_text(l, r));
        break;
    }
  });
  return out;
}

// Finds the narrowest width that splits no word, or no cluster in Char mode: "a bbb cc" needs 3 by
// word and 1 by character. Off never breaks, so it needs the widest line.
std::uint16_t min_wrap_width(std::string_view text, TabOverride tab, WrapMode mode, const TextMetrics& metrics) {
  if (mode == WrapMode::Off) return measure(text, tab, metrics).width;
  std::uint16_t widest = 0;
  for_each_line(text, [&](std::string_view line) {
    PreparedLine prepared(line, tab, metrics);
    if (mode == WrapMode::Word) {
      for_each_word(prepared.view(), [&](std::string_view w) { widest = std::max(widest, width_u16(w, metrics)); });
    } else {
      for (std::string_view g : rt::Graphemes(prepared.view())) {
        // Tabs were expanded by PreparedLine, so measuring each cluster at column 0 is enough.
        widest = std::max(widest, render::cells::cap(grapheme_width(metrics, g, 0)));
      }
    }
  });
  return widest;
}

std::uint16_t width_u16(std::string_view text, const TextMetrics& metrics) {
  return render::cells::cap(rt::display_width_with(metrics.tab_width, metrics.east_asian, text));
}

std::uint16_t max_width(std::span<const std::string> lines, const TextMetrics& metrics) {
  std::uint16_t widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, width_u16(l, metrics));
  return widest;
}

// Measures raw lines; unlike measure, it neither removes a trailing "\r" nor takes a tab override.
std::uint16_t max_line_width(std::string_view text, const TextMetrics& metrics) {
  std::uint16_t widest = 0;
  for_each_line(text, [&](std::string_view line) { widest = std::max(widest, width_u16(line, metrics)); });
  return widest;
}

// Isn't capped to 16 bits, so scrolling also works on very long lines.
std::uint64_t max_line_width_u64(std::string_view text, const TextMetrics& metrics) {
  std::uint64_t widest = 0;
  for_each_line(text, [&](std::string_view line) {
    widest = std::max<std::uint64_t>(widest, rt::display_width_with(metrics.tab_width, metrics.east_asian, line));
  });
  return widest;
}

std::string expand_tabs(std::string_view text, const TextMetrics& metrics) {
  return slice_columns(text, metrics, 0, kUnbounded);
}

// Returns the cells from start up to start + width. Tabs become spaces, and a wide character cut
// by either edge leaves a space for its visible half, so later text keeps its column. Clusters of
// zero width are dropped.
std::string slice_columns(std::string_view text, const TextMetrics& metrics, std::uint64_t start, std::uint64_t width) {
  // Saturates instead of wrapping; expand_tabs passes the largest width to mean no limit.
  const std::uint64_t end = width > kUnbounded - start ? kUnbounded : start + width;
  std::string out;
  std::uint64_t c = 0;
  for (std::string_view g : rt::Graphemes(text)) {
    if (c >= end) break;
    const std::uint64_t w = grapheme_width(metrics, g, c);
    if (w == 0 || c + w <= start) {
      c += w;
      continue;
    }
    if (start <= c && c + w <= end && g != "\t") {
      out += g;
    } else {
      // Counts the cells that overlap the window: a wide character at columns 0 and 1 with start 1
      // gives min(2, end) - 1 = 1 space.
      out.append(std::min(c + w, end) - std::max(c, start), ' ');
    }
    c += w;
  }
  return out;
}

// Yields byte ranges with their widths instead of copied text. A last row is always added, so an
// empty line gives one empty row; only width 0 gives none.
std::vector<WrapRow> char_wrap_ranges(std::string_view line, const TextMetrics& metrics, std::uint64_t width) {
  std::vector<WrapRow> rows;
  if (width == 0) return rows;
  WrapRow row;
  for (auto it = rt::Graphemes(line).begin(), end = rt::Graphemes(line).end(); it != end; ++it) {
    std::string_view g = *it;
    const std::size_t at = it.offset();
    // A hard break ends the row, and its bytes belong to neither row.
    if (g == "\n" || g == "\r\n") {
      row.end = at;
      rows.push_back(row);
      row = WrapRow{at + g.size(), at + g.size(), 0};
      continue;
    }
    const std::size_t w = grapheme_width(metrics, g, row.width);
    // An empty row accepts a cluster even if it's too wide; otherwise a two-column character at
    // width 1 would never be placed. Zero-width clusters stay on a full row.
    if (row.width == 0 || row.width + w <= width) {
      row.width += w;
    } else {
      row.end = at;
      rows.push_back(row);
      // Measured again from column 0, because a tab moved to a new row can change its width.
      row = WrapRow{at, at, grapheme_width(metrics, g, 0)};
    }
    row.end = at + g.size();
  }
  rows.push_back(row);
  return rows;
}

std::string clip_text_to_width(std::string_view text, const TextMetrics& metrics, std::uint64_t width) {
  return slice_columns(text, metrics, 0, width);
}

// Returns the first visible column, moving the scroll only as far as the cursor needs. With a
// widest line of 20, width 10 and scroll 5, a cursor at column 20 gives 20 + 1 - 10 = 11.
std::uint64_t scroll_to_cursor(std::string_view text, const TextMetrics& metrics, std::uint64_t cursor_column,
                               std::uint64_t scroll, std::uint64_t width) {
  const std::uint64_t w = std::max<std::uint64_t>(width, 1);
  const std::uint64_t widest = max_line_width_u64(text, metrics);
  // The extra column leaves room for a cursor standing after the last character.
  const std::uint64_t m = widest == UINT64_MAX ? widest : widest + 1;
  // Pulls back a scroll left too far right, for example after text was deleted.
  const std::uint64_t s = std::min(scroll, m > w ? m - w : 0);
  if (cursor_column < s) return cursor_column;
  const std::uint64_t right = UINT64_MAX - s < w ? UINT64_MAX : s + w;
  if (cursor_column >= right) return cursor_column + 1 - w;
  return s;
}

// Finds the cluster covering the column: column 1 of a wide character at columns 0 and 1 returns
// that character's start. A column past the line gives the line's end, before its newline, and a
// line past the last gives the end of the text.
std::size_t offset_at(std::string_view text, const TextMetrics& metrics, std::size_t line, std::size_t column) {
  std::size_t base = 0;
  for (std::size_t i = 0; i < line; ++i) {
    std::size_t nl = text.find('\n', base);
    if (nl == std::string_view::npos) return text.size();
    base = nl + 1;
  }
  std::size_t line_end = text.find('\n', base);
  if (line_end == std::string_view::npos) line_end = text.size();
  std::string_view l = text.substr(base, line_end - base);
  std::size_t total = 0;
  for (auto it = rt::Graphemes(l).begin(), end = rt::Graphemes(l).end(); it != end; ++it) {
    total += grapheme_width(metrics, *it, total);
    if (total > column) return base + it.offset();
  }
  return line_end;
}

std::size_t floor_grapheme(std::string_view text, std::size_t offset) { return rt::snap_offset(text, offset); }

// An offset already on a boundary is returned as it is; one inside the last cluster goes to the
// end of the text.
std::size_t ceil_grapheme(std::string_view text, std::size_t offset) {
  for (auto it = rt::Graphemes(text).begin(), end = rt::Graphemes(text).end(); it != end; ++it) {
    if (it.offset() >= offset) return it.offset();
  }
  return text.size();
}

// Scans from the start, because cluster boundaries depend on the preceding text, so the cost grows
// with the text's length.
std::size_t next_grapheme(std::string_view text, std::size_t offset) {
  for (auto it = rt::Graphemes(text).begin(), end = rt::Graphemes(text).end(); it != end; ++it) {
    if (it.offset() > offset) return it.offset();
  }
  return text.size();
}

std::size_t prev_grapheme(std::string_view text, std::size_t offset) {
  std::size_t best = 0;
  for (auto it = rt::Graphemes(text).begin(), end = rt::Graphemes(text).end(); it != end; ++it) {
    if (it.offset() >= offset) break;
    best = it.offset();
  }
  return best;
}

// Maps each code point on its own. The byte length can change, so offsets into the result don't
// fit the input.
std::string lower_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const auto [c, len] = render::text::decode(text);
    text.remove_prefix(len);
    if (c < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
    } else if (c == 0x130) {
      // U+0130 lower-cases to two code points, which a one-to-one mapping can't return.
      out += "i\u0307";
    } else {
      render::text::append_utf8(out, static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(c))));
    }
  }
  return out;
}

// Returns a view into the same storage, and an empty one if there is nothing but whitespace.
std::string_view trim(std::string_view text) {
  while (!text.empty()) {
    const auto [c, len] = render::text::decode(text);
    if (!is_white_space(c)) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    // Walks back over UTF-8 continuation bytes to the lead byte: for U+3000, three bytes long, it
    // goes from the last byte back two.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto [c, len] = render::text::decode(text.substr(start));
    if (!is_white_space(c)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace vantok::tui::text
