// The VT420's page edits as xterm makes them, where the terminal followed
// makes them: left and right margins, the rectangle edits, the protection
// attribute and the selective erases that spare what it protects.

#include <algorithm>
#include <string>
#include <vector>

#include "screen/screen.hpp"

namespace vantok::overlay::screen {

void Screen::set_left_right_margins() {
  const unsigned left = arg(0, 1);
  const unsigned right = std::min<unsigned>(arg(1, cols_), cols_);
  // A margin of one column, or the right one left of the left one: ignored.
  if (left >= right) return;
  margin_left_ = static_cast<std::uint16_t>(left - 1);
  margin_right_ = static_cast<std::uint16_t>(right - 1);
  move_to(cursor_.origin ? region_top_ : 0, cursor_.origin ? margin_left_ : 0);
}

void Screen::csi_page_edit(unsigned char f) {
  const unsigned char marker = params_.marker();
  const unsigned char inter = params_.intermediate();
  if (marker == 0 && (inter == '\'' || inter == ' ')) return csi_column_edit(f);
  if (marker == '?' && inter == 0 && (f == 'J' || f == 'K')) return selective_erase(f);
  if (marker != 0) return;
  if (inter == '"' && f == 'q') {
    // DECSCA: 1 protects, 0 and 2 do not; any other value changes nothing.
    // Any of them makes the selective erases spare protected cells.
    const unsigned kind = arg_or_zero(0);
    if (edit_rules_.protection && params_.size() <= 1 && kind <= 2) {
      cursor_.protect = kind == 1;
      protect_mode_ = Protection::Selective;
    }
    return;
  }
  if (inter == '*' && f == 'x') {
    if (edit_rules_.rectangles) attributes_by_rectangle_ = arg_or_zero(0) == 2;
    return;
  }
  if (inter != '$') return;
  // A terminal not followed here may still change renditions.
  if (!edit_rules_.rectangles && (f == 'r' || f == 't')) damage_.mark_all();
  if (!edit_rules_.rectangles) return;
  const Pen& p = cursor_.pen;
  switch (f) {
    case 'x': {  // DECFRA: a character of one column, in the pen, protected as the pen is
      const char32_t c = arg_or_zero(0);
      const bool text = (c >= 0x20 && c < 0x7F) || (c >= 0xA0 && (c < 0xD800 || c > 0xDFFF) && widths_.char_width(c) == 1);
      const auto area = area_arg(1);
      if (!text || !area) return;
      const Cell fill{c == ' ' ? 0 : c, p.fg, p.bg, p.attrs,
                      static_cast<std::uint8_t>(cursor_.protect ? Cell::Protected : 0), p.decoration};
      for (std::size_t y = area->top; y <= area->bottom; ++y) fill_span(y, area->left, area->right + 1, fill, false);
      return;
    }
    case 'z':    // DECERA: blanks in the pen, protected cells too
    case '{': {  // DECSERA: plain blanks, protected cells spared
      const auto area = area_arg(0);
      if (!area) return;
      const Cell fill = f == 'z' ? Cell{0, p.fg, p.bg, p.attrs, 0, p.decoration} : Cell::blank();
      const bool spare = f == '{' && protect_mode_ == Protection::Selective;
      for (std::size_t y = area->top; y <= area->bottom; ++y) fill_span(y, area->left, area->right + 1, fill, spare);
      return;
    }
    case 'v':  // DECCRA; the pages are one
      if (const auto area = area_arg(0)) copy_area(*area);
      return;
    case 'r':  // DECCARA
    case 't':  // DECRARA
      if (const auto area = area_arg(0)) change_renditions(*area, f == 't');
      return;
    default: return;
  }
}

// As xterm: only with the cursor in the scrolling region and within the
// margins; the cursor stays, a pending wrap too.
void Screen::csi_column_edit(unsigned char f) {
  const bool column = params_.intermediate() == '\'' && (f == '}' || f == '~');
  const bool side = params_.intermediate() == ' ' && (f == '@' || f == 'A');
  if (!(column && edit_rules_.column_edits) && !(side && edit_rules_.side_scrolls)) return;
  if (!in_region() || !within_margins(cursor_.col)) return;
  const std::size_t n = arg(0, 1);
  const std::size_t end = margin_right() + 1u;
  if (column) return shift_columns(cursor_.col, end, n, f == '}');
  shift_columns(margin_left(), end, n, f == 'A');
}

// At the left margin DECBI scrolls the region's columns right, from inside
// the region; elsewhere it moves the cursor left, stopping at the screen's
// edge. DECFI is its mirror image.
void Screen::back_index() {
  if (!edit_rules_.column_edits) return;
  cursor_.pending_wrap = false;
  if (cursor_.col == margin_left()) {
    if (in_region()) shift_columns(margin_left(), margin_right() + 1u, 1, true);
  } else if (cursor_.col > 0) {
    --cursor_.col;
  }
}

void Screen::forward_index() {
  if (!edit_rules_.column_edits) return;
  cursor_.pending_wrap = false;
  if (cursor_.col == margin_right()) {
    if (in_region()) shift_columns(margin_left(), margin_right() + 1u, 1, false);
  } else if (cursor_.col + 1u < cols_) {
    ++cursor_.col;
  }
}

void Screen::shift_columns(std::size_t at, std::size_t end, std::size_t n, bool right) {
  n = std::min(n, end - at);
  const Cell blank = Cell::blank(cursor_.pen.bg);
  for (std::size_t y = region_top_; y <= region_bottom_; ++y) {
    Row& r = row(y);
    // A wide character across either edge goes as a whole.
    cut_wide(r, at);
    cut_wide(r, end);
    r.touch(end);
    damage_.mark(y, at, end);
    const auto first = r.cells.begin() + static_cast<std::ptrdiff_t>(at);
    const auto last = r.cells.begin() + static_cast<std::ptrdiff_t>(end);
    const auto k = static_cast<std::ptrdiff_t>(n);
    if (right) {
      std::rotate(first, last - k, last);
      std::fill(first, first + k, blank);
      // Half a wide character pushed past the edge.
      if (r.cells[end - 1u].is_wide()) r.cells[end - 1u] = Cell::blank(r.cells[end - 1u].bg);
    } else {
      std::rotate(first, first + k, last);
      std::fill(last - k, last, blank);
      if (r.cells[at].is_continuation()) r.cells[at] = Cell::blank(r.cells[at].bg);
    }
  }
}

std::optional<Screen::Area> Screen::area_arg(std::size_t first) const {
  const bool origin = cursor_.origin;
  const std::size_t top0 = origin ? region_top_ : 0;
  const std::size_t left0 = origin ? margin_left() : 0;
  const std::size_t bottom_max = origin ? region_bottom_ : rows_ - 1u;
  const std::size_t right_max = origin ? margin_right() : cols_ - 1u;
  Area a{top0 + arg(first, 1) - 1, left0 + arg(first + 1, 1) - 1,
         std::min<std::size_t>(top0 + arg(first + 2, 0xFFFF) - 1, bottom_max),
         std::min<std::size_t>(left0 + arg(first + 3, 0xFFFF) - 1, right_max)};
  if (a.top > a.bottom || a.left > a.right) return std::nullopt;
  return a;
}

// Only the VT420's renditions: bold, underline, blink, inverse (none given
// stands for 0, all of them).
void Screen::change_renditions(const Area& a, bool reverse) {
  constexpr std::uint8_t kAll = Bold | Underline | Blink | Inverse;
  std::uint8_t set = 0, clear = 0, flip = 0;
  const auto rendition = [](unsigned v) -> std::uint8_t {
    switch (v) {
      case 1: return Bold;
      case 4: return Underline;
      case 5: return Blink;
      case 7: return Inverse;
      default: return 0;
    }
  };
  for (std::size_t i = 4; i < std::max<std::size_t>(params_.size(), 5); ++i) {
    const unsigned v = arg_or_zero(i);
    if (reverse) {
      flip ^= v == 0 ? kAll : rendition(v);
    } else if (v == 0) {
      set = 0;
      clear = kAll;
    } else if (const std::uint8_t on = rendition(v)) {
      set |= on;
      clear &= static_cast<std::uint8_t>(~on);
    } else if (const std::uint8_t off = v == 22 ? Bold : v > 22 ? rendition(v - 20) : 0; off != 0) {
      clear |= off;
      set &= static_cast<std::uint8_t>(~off);
    }
  }
  // Along the text, rows between the corners go from edge to edge (the
  // margins' under origin mode).
  const std::size_t left0 = cursor_.origin ? margin_left() : 0;
  const std::size_t right_max = cursor_.origin ? margin_right() : cols_ - 1u;
  for (std::size_t y = a.top; y <= a.bottom; ++y) {
    const bool stream = !attributes_by_rectangle_;
    const std::size_t from = stream && y != a.top ? left0 : a.left;
    const std::size_t to = (stream && y != a.bottom ? right_max : a.right) + 1;
    Row& r = row(y);
    r.touch(to);
    damage_.mark(y, from, to);
    for (std::size_t x = from; x < to; ++x) {
      Cell& c = r.cells[x];
      c.attrs = static_cast<std::uint8_t>(((c.attrs & ~clear) | set) ^ flip);
    }
  }
}

void Screen::copy_area(const Area& from) {
  const bool origin = cursor_.origin;
  const std::size_t top = (origin ? region_top_ : 0) + arg(5, 1) - 1;
  const std::size_t left = (origin ? margin_left() : 0) + arg(6, 1) - 1;
  const std::size_t bottom_max = origin ? region_bottom_ : rows_ - 1u;
  const std::size_t right_max = origin ? margin_right() : cols_ - 1u;
  if (top > bottom_max || left > right_max) return;
  const std::size_t height = std::min(from.bottom - from.top, bottom_max - top) + 1;
  const std::size_t width = std::min(from.right - from.left, right_max - left) + 1;
  // Read whole before anything is written: the areas may overlap.
  std::vector<Cell> cells(height * width);
  std::vector<std::string> clusters;
  for (std::size_t i = 0; i < height; ++i) {
    const Row& r = row(from.top + i);
    for (std::size_t j = 0; j < width; ++j) {
      const std::size_t x = from.left + j;
      Cell c = x < r.cells.size() ? r.cells[x] : Cell::blank();
      if (c.is_cluster()) {
        clusters.push_back(r.clusters[c.ch & ~kClusterFlag]);
        c.ch = kClusterFlag | static_cast<char32_t>(clusters.size() - 1);
      }
      cells[i * width + j] = c;
    }
  }
  for (std::size_t i = 0; i < height; ++i) {
    Row& r = row(top + i);
    const std::size_t end = std::min(left + width, r.cells.size());
    damage_.mark(top + i, left, end);
    for (std::size_t x = left; x < end; ++x) {
      Cell c = cells[i * width + (x - left)];
      if (c.is_cluster()) c.ch = r.store_cluster(clusters[c.ch & ~kClusterFlag]);
      r.cells[x] = c;
    }
    r.touch(end);
    cut_wide(r, left);
    cut_wide(r, end);
  }
}

void Screen::selective_erase(unsigned char f) {
  const unsigned kind = arg_or_zero(0);
  if (edit_rules_.selective_erase == SelectiveErase::Ignored || kind > 2) return;
  // A terminal that protects nothing erases as ED and EL do.
  if (edit_rules_.selective_erase == SelectiveErase::ErasesAll) return csi_erase(f, 1);
  erase_sparing(f, kind, protect_mode_ != Protection::Off);
}

void Screen::erase_sparing(unsigned char f, unsigned kind, bool spare) {
  const Cell blank = Cell::blank(cursor_.pen.bg);
  const std::size_t y = cursor_.row;
  const std::size_t x = cursor_.col;
  const auto rows = [&](std::size_t from, std::size_t to) {
    for (std::size_t r = from; r < to; ++r) fill_span(r, 0, cols_, blank, spare);
  };
  if (kind == 0) fill_span(y, x, cols_, blank, spare);
  if (kind == 1) fill_span(y, 0, x + 1, blank, spare);
  if (kind == 2) fill_span(y, 0, cols_, blank, spare);
  if (f == 'J' && kind == 0) rows(y + 1, rows_);
  if (f == 'J' && kind == 1) rows(0, y);
  if (f == 'J' && kind == 2) rows(0, rows_);
  cursor_.pending_wrap = false;
}

}  // namespace vantok::overlay::screen
