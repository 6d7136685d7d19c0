#pragma once
// How many terminal columns text occupies, grapheme by grapheme. Every
// decision about where text goes on the cell grid rests on these functions.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace vantok::render::text {

// Text metrics: tab width (0 counts as 1) and the East-Asian flag (ambiguous
// characters count 2).
struct Metrics {
  std::size_t tab_width = 4;
  bool east_asian = false;
  friend bool operator==(const Metrics&, const Metrics&) = default;
};

// Decodes one scalar at the start of `s`; invalid or truncated UTF-8 decodes
// as U+FFFD and consumes one byte. Returns the scalar and its byte length
// (0 for empty input).
std::pair<char32_t, std::size_t> decode(std::string_view s);
void append_utf8(std::string& out, char32_t c);
// `s` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view s);
bool is_valid_utf8(std::string_view s);
// `s` quoted for diagnostics: quotes, backslashes and control characters
// escaped (\n, \t, \u{1b}, ...), invalid UTF-8 as U+FFFD. A `quote` of
// '\0' escapes no quote character (NUL is escaped as a control) but still
// stands at both ends, for a caller that drops them.
std::string escape_debug(std::string_view s, char quote = '"');

// Iterates the extended grapheme clusters of a UTF-8 text.
class Graphemes {
 public:
  explicit Graphemes(std::string_view text) : text_(text) {}

  class iterator {
   public:
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(std::string_view text, std::size_t pos) : text_(text), pos_(pos) { next_ = boundary_after(pos); }
    std::string_view operator*() const { return text_.substr(pos_, next_ - pos_); }
    iterator& operator++() { pos_ = next_; next_ = boundary_after(pos_); return *this; }
    iterator operator++(int) { iterator it = *this; ++*this; return it; }
    bool operator==(const iterator& o) const { return pos_ == o.pos_; }
    // Byte offset of the current grapheme.
    std::size_t offset() const { return pos_; }

   private:
    std::size_t boundary_after(std::size_t pos) const;
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t next_ = 0;
  };

  iterator begin() const { return iterator(text_, 0); }
  iterator end() const { return iterator(text_, text_.size()); }

 private:
  std::string_view text_;
};

// Finds cluster boundaries as code points arrive one at a time (a terminal
// receives text in pieces): `starts_cluster(c)` tells whether `c` begins a new
// grapheme cluster or joins the one before it.
class GraphemeBreaker {
 public:
  bool starts_cluster(char32_t c);
  // The next code point starts a cluster whatever came before.
  void reset() { started_ = false; }

 private:
  char32_t previous_ = 0;
  int state_ = 0;
  bool started_ = false;
};

// A byte of printable ASCII: a grapheme of one column on its own.
constexpr bool is_printable_ascii(char b) {
  const auto u = static_cast<unsigned char>(b);
  return u >= 0x20 && u < 0x7F;
}

// The end of the run of printable ASCII that starts at `from`: a terminal's
// output is mostly such runs, and they are looked at a word at a time.
std::size_t printable_ascii_end(std::string_view text, std::size_t from);

// Whether a scalar is one column without a table lookup: printable ASCII,
// and box drawing, block elements and braille, the glyphs of drawn frames
// and canvases (only some of the first two are ambiguous).
constexpr bool is_plain_narrow(char32_t c, bool east_asian) {
  return (c >= 0x20 && c < 0x7F) || (c >= 0x2500 && c <= 0x259F && !east_asian) || (c >= 0x2800 && c <= 0x28FF);
}

// Width of one scalar on its own (0, 1 or 2), without the tab and control rules.
std::size_t char_width(char32_t c, bool east_asian);

std::size_t grapheme_width(std::size_t tab_width, bool east_asian, std::string_view grapheme, std::size_t column);
std::size_t display_width_with(std::size_t tab_width, bool east_asian, std::string_view text);
std::size_t display_width(std::string_view text);
std::size_t width_before(std::size_t tab_width, bool east_asian, std::string_view text, std::size_t offset);
std::string_view truncate_to_width(std::size_t tab_width, bool east_asian, std::string_view text, std::size_t max_width);
// (line index, display column) of the snapped offset.
std::pair<std::size_t, std::size_t> cursor_line_col(std::size_t tab_width, bool east_asian, std::string_view text,
                                                    std::size_t offset);

// Moves an offset back to the start of the grapheme that contains it; an
// offset at or past the end means the end.
std::size_t snap_offset(std::string_view text, std::size_t offset);

}  // namespace vantok::render::text
