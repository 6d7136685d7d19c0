#pragma once
// The widget layer's text services: measuring, wrapping, column slicing,
// column-to-offset mapping and grapheme boundaries. Widths are display
// columns under the render core's width rules; positions are byte offsets,
// and every offset returned lies on a grapheme boundary (or the end).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/render/text.hpp"

namespace vantok::tui::text {

// Tab width (0 counts as 1) and the East-Asian width flag.
using TextMetrics = render::text::Metrics;

// Off: one line per source line; Word: greedy word wrap; Char: wrap at
// grapheme boundaries.
enum class WrapMode : std::uint8_t { Off = 0, Word = 1, Char = 2 };

// A tab width that replaces the metrics' for tab expansion.
using TabOverride = std::optional<std::uint16_t>;

struct TextSize {
  std::uint16_t width = 0;
  std::uint16_t lines = 0;
  friend bool operator==(const TextSize&, const TextSize&) = default;
};

struct WrapRow {
  std::size_t start = 0;  // byte offsets into the line
  std::size_t end = 0;
  std::size_t width = 0;
  friend bool operator==(const WrapRow&, const WrapRow&) = default;
};

// The widest line and the number of lines ("\r" before a line end dropped,
// tabs expanded); (0, 0) for an empty text.
TextSize measure(std::string_view text, TabOverride tab, const TextMetrics& metrics);
// The text laid out for a column `width` cells wide.
std::vector<std::string> wrap(std::string_view text, TabOverride tab, WrapMode mode, std::uint16_t width,
                              const TextMetrics& metrics);
// The narrowest width without breaking inside a unit: the widest line
// (Off), word (Word) or grapheme (Char).
std::uint16_t min_wrap_width(std::string_view text, TabOverride tab, WrapMode mode, const TextMetrics& metrics);

std::uint16_t width_u16(std::string_view text, const TextMetrics& metrics);
std::uint16_t max_width(std::span<const std::string> lines, const TextMetrics& metrics);
// The widest "\n"-separated line, each measured from column 0 as it is.
std::uint16_t max_line_width(std::string_view text, const TextMetrics& metrics);
std::uint64_t max_line_width_u64(std::string_view text, const TextMetrics& metrics);

// Tabs as spaces, zero-width graphemes dropped.
std::string expand_tabs(std::string_view text, const TextMetrics& metrics);
// The part of the text covering columns [start, start + width): a wide
// character or tab cut by an edge becomes spaces for its visible columns.
std::string slice_columns(std::string_view text, const TextMetrics& metrics, std::uint64_t start, std::uint64_t width);
// Columns [0, width) of the text, as `slice_columns` cuts them.
std::string clip_text_to_width(std::string_view text, const TextMetrics& metrics, std::uint64_t width);
// The horizontal scroll that keeps display column `cursor_column` visible in
// a field `width` columns wide (0 counts as 1). A stored scroll beyond the
// widest line (plus the column after it) is pulled back first.
std::uint64_t scroll_to_cursor(std::string_view text, const TextMetrics& metrics, std::uint64_t cursor_column,
                               std::uint64_t scroll, std::uint64_t width);
// A line cut into rows of at most `width` columns (a grapheme wider than
// that stands alone); "\n" breaks a row.
std::vector<WrapRow> char_wrap_ranges(std::string_view line, const TextMetrics& metrics, std::uint64_t width);
// The byte offset of display column `column` on line `line`: the start of
// the grapheme covering it, else the end of the line.
std::size_t offset_at(std::string_view text, const TextMetrics& metrics, std::size_t line, std::size_t column);

std::size_t floor_grapheme(std::string_view text, std::size_t offset);
std::size_t ceil_grapheme(std::string_view text, std::size_t offset);
std::size_t next_grapheme(std::string_view text, std::size_t offset);
std::size_t prev_grapheme(std::string_view text, std::size_t offset);

// Unicode lower case, one scalar at a time (U+0130 becomes "i" and a
// combining dot, as full lower-casing has it).
std::string lower_case(std::string_view text);
// The text without Unicode white space at either end.
std::string_view trim(std::string_view text);

}  // namespace vantok::tui::text
