#include "screen/screen.hpp"

#include <algorithm>
#include <utility>

#include "vantok/render/panic.hpp"

namespace vantok::overlay::screen {
namespace {

// DEC special graphics for 0x60..0x7E.
constexpr char32_t kLineDrawing[31] = {
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
    0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

Grid make_grid(std::size_t rows, std::size_t cols) {
  Grid g;
  g.rows.resize(rows);
  for (auto& r : g.rows) r.clear(cols, kDefaultColor);
  return g;
}

}  // namespace

void Scrollback::push(Row& row) {
  if (capacity == 0) return;
  if (rows.size() < capacity) rows.resize(capacity);
  if (count < capacity) {
    std::swap(rows[(head + count) % capacity], row);
    ++count;
  } else {
    std::swap(rows[head], row);
    head = (head + 1) % capacity;
  }
}

Screen::Screen(std::uint16_t rows, std::uint16_t columns, std::size_t scrollback_capacity)
    : rows_(rows), cols_(columns) {
  if (rows == 0 || columns == 0) panic("screen of {}x{} cells", rows, columns);
  primary_ = make_grid(rows, columns);
  alternate_ = make_grid(rows, columns);
  scrollback_.capacity = scrollback_capacity;
  region_bottom_ = static_cast<std::uint16_t>(rows - 1);
  reset_left_right_margins();
  default_tab_stops(0);
  damage_.reset(rows);
}

void Screen::default_tab_stops(std::size_t from) {
  tab_stops_.resize(cols_);
  for (std::size_t x = from; x < cols_; ++x) tab_stops_[x] = x % 8 == 0 && x > 0;
}

// Printing.

void Screen::print_in(std::uint8_t set, unsigned char b) {
  if (!cursor_.charsets[set].draws_lines() || b < 0x60) return print(b);
  // Only some terminals shift G2 and G3 in: the byte stays, marked.
  if (set >= 2) {
    put_flags_ = Cell::Shifted;
    print(b);
    put_flags_ = 0;
    return;
  }
  print(kLineDrawing[b - 0x60]);
}

void Screen::print_ascii(const unsigned char* p, std::size_t n) {
  const std::uint8_t set = cursor_.gl;
  const bool plain = !cursor_.charsets[set].draws_lines();
  if ((join_.valid && !join_.ascii) || single_shift_ != 0) {
    // After a non-ASCII cluster the first byte may still join it; a single
    // shift takes the first byte alone.
    print_in(single_shift_ != 0 ? single_shift_ : set, p[0]);
    ++p;
    --n;
  }
  if (n == 0) return;
  // Without autowrap every byte past the edge lands on the last column: the
  // rare modes go byte by byte.
  if (!plain || insert_ || !autowrap_) {
    for (std::size_t i = 0; i < n; ++i) print_in(set, p[i]);
    return;
  }
  const Pen pen = cursor_.pen;
  const unsigned char* const end = p + n;
  // One stretch per row: only its two ends can cut a wide character that
  // lies partly outside it.
  for (const unsigned char* at = p; at < end;) {
    if (cursor_.pending_wrap) wrap();
    if (past_shown_half()) {
      join_.valid = false;
      break;
    }
    Row& r = row(cursor_.row);
    const std::size_t x = cursor_.col;
    const std::size_t cols = line_end(r);
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(end - at), cols - x);
    Cell* cells = r.cells.data();
    // Cells past `used` are blank: a row just scrolled in is not read, only
    // written, so its stores need not wait for the clear before them.
    if (x < r.used && cells[x].is_continuation() && x > 0) cells[x - 1] = Cell::blank(cells[x - 1].bg);
    if (x + k - 1 < r.used && cells[x + k - 1].is_wide() && x + k < row_width(r)) {
      cells[x + k] = Cell::blank(cells[x + k].bg);
    }
    r.touch(x + k);
    damage_.mark(cursor_.row, x, x + k);
    // A space is stored as no text: the erase of a repaint covers it.
    r.put_ascii(x, at, k, pen, cursor_.protect ? Cell::Protected : 0);
    at += k;
    const std::size_t last = x + k - 1;
    join_ = {true, true, cursor_.row, static_cast<std::uint16_t>(last)};
    if (last + 1 < cols) {
      cursor_.col = static_cast<std::uint16_t>(last + 1);
    } else {
      cursor_.col = static_cast<std::uint16_t>(last);
      cursor_.pending_wrap = true;
    }
  }
  last_char_ = p[n - 1];
  last_printed_ = last_char_;
  previous_ = last_char_;
  breaker_.reset();
  breaker_.starts_cluster(last_char_);
}

void Screen::repeat(char32_t c, int n) {
  if (edit_rules_.ascii_repeat_within_line) {
    if (c < 0x20 || c >= 0x7F || cursor_.pending_wrap) return;
    n = std::min(n, static_cast<int>(cols_) - static_cast<int>(cursor_.col));
  }
  for (int i = 0; i < n; ++i) print(c);
  last_char_ = 0;
}

void Screen::print(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return;  // a cell never holds a control
  single_shift_ = 0;
  if (join_.valid) {
    if (!breaker_.starts_cluster(c)) {
      // Some terminals draw a modifier, a joined pictograph or a flag's
      // second half in cells of its own.
      if (!widths_.splits(previous_, c)) return join(c);
      breaker_.reset();
      breaker_.starts_cluster(c);
    } else if (widths_.joins(previous_, c)) {
      return join(c);
    }
  } else {
    breaker_.reset();
    breaker_.starts_cluster(c);
  }
  const auto width = widths_.char_width(c);
  if (width == 0) {
    // The terminals draw a character of no width in the cell before, the
    // one just printed (measured: a vowel or final jamo after a space in
    // xterm and tmux): a repaint writes it there again. With none, it
    // shows nothing.
    if (join_.valid) return join(c);
    return;
  }
  // A flag's first half stands alone until a second joins it: as wide as
  // the terminal draws it alone (the flag itself takes two either way).
  const bool regional = c >= 0x1F1E6 && c <= 0x1F1FF;
  put(c, regional && edit_rules_.lone_regional_wide ? 2u : static_cast<unsigned>(std::min<std::size_t>(width, 2)));
}

void Screen::put(char32_t c, unsigned width) {
  if (cursor_.pending_wrap) wrap();
  if (past_shown_half()) {
    join_.valid = false;
    return;
  }
  const std::size_t cols = line_end(row(cursor_.row));
  if (width == 2 && cursor_.col + 2u > cols) {
    if (cols < 2) {
      join_.valid = false;
      return;
    }
    if (autowrap_) {
      wrap();
    } else {
      cursor_.col = static_cast<std::uint16_t>(cols - 2);
    }
  }
  if (insert_) insert_cells(width);
  Row& r = row(cursor_.row);
  clear_overlap(r, cursor_.col, width);
  // A terminal may lay out a character past ASCII wider than the model:
  // the rest of the row counts.
  damage_.mark(cursor_.row, cursor_.col, c < 0x80 ? cursor_.col + width : Damage::kWholeRow);
  const Pen& p = cursor_.pen;
  const std::uint8_t shielded = cursor_.protect ? Cell::Protected : 0;
  r.touch(cursor_.col + width);
  r.cells[cursor_.col] =
      Cell{c == ' ' ? 0 : c, p.fg, p.bg, p.attrs,
           static_cast<std::uint8_t>((width == 2 ? Cell::Wide : 0) | put_flags_ | shielded), p.decoration};
  if (width == 2) {
    r.cells[cursor_.col + 1u] =
        Cell{0, p.fg, p.bg, p.attrs, static_cast<std::uint8_t>(Cell::Continuation | shielded), p.decoration};
  }
  join_ = {true, c < 0x80, cursor_.row, cursor_.col};
  last_char_ = c;
  last_printed_ = c;
  previous_ = c;
  if (cursor_.col + width < cols) {
    cursor_.col = static_cast<std::uint16_t>(cursor_.col + width);
  } else {
    cursor_.col = static_cast<std::uint16_t>(cols - 1);
    cursor_.pending_wrap = autowrap_;
  }
}

void Screen::join(char32_t c) {
  // The cell holds more than one character now, which no ASCII REP repeats.
  if (edit_rules_.ascii_repeat_within_line) last_char_ = 0;
  Row& r = row(join_.row);
  Cell& cell = r.cells[join_.col];
  damage_.mark(join_.row, join_.col, Damage::kWholeRow);
  std::string text;
  r.append_text(cell, text);
  // A printed space is kept as no text: the character joins a space.
  if (text.empty()) text.push_back(' ');
  render::text::append_utf8(text, c);
  previous_ = c;
  if (text.size() > kClusterCapacity) return;
  join_.ascii = false;
  const auto width = widths_.width(text);
  if (cell.is_cluster()) {
    r.clusters[cell.ch & ~kClusterFlag] = std::move(text);
  } else {
    cell.ch = r.store_cluster(std::move(text));
  }
  // A presentation selector may widen or narrow the cluster while the
  // cursor is still right after it.
  const bool right_after = cursor_.row == join_.row && cursor_.col == join_.col + 1u && !cursor_.pending_wrap;
  if (width == 1 && cell.is_wide()) return narrow(r, cell);
  if (width >= 2 && !cell.is_wide() && right_after) {
    clear_overlap(r, cursor_.col, 1);
    const std::uint8_t shielded = cell.flags & Cell::Protected;
    cell.flags = static_cast<std::uint8_t>(Cell::Wide | shielded);
    r.touch(cursor_.col + 1u);
    r.cells[cursor_.col] = Cell{0, cell.fg, cell.bg, cell.attrs, static_cast<std::uint8_t>(Cell::Continuation | shielded),
                                cell.decoration};
    if (cursor_.col + 1u < line_end(r)) {
      ++cursor_.col;
    } else {
      cursor_.pending_wrap = autowrap_;
    }
  }
}

// A wide cell whose cluster became one column: the cursor right after it
// steps back.
void Screen::narrow(Row& r, Cell& cell) {
  const std::size_t x = join_.col;
  const bool right_after = cursor_.row == join_.row &&
                           ((cursor_.col == x + 2u && !cursor_.pending_wrap) ||
                            (cursor_.col == x + 1u && cursor_.pending_wrap && x + 2u == row_width(r)));
  if (!right_after) return;
  cell.flags &= Cell::Protected;
  r.cells[x + 1] = Cell::blank(r.cells[x + 1].bg);
  cursor_.col = static_cast<std::uint16_t>(x + 1);
  cursor_.pending_wrap = false;
}

// Writing `width` cells at x breaks any wide character it overlaps: the other
// half becomes blank.
void Screen::clear_overlap(Row& r, std::size_t x, unsigned width) {
  auto& cells = r.cells;
  if (cells[x].is_continuation() && x > 0) cells[x - 1] = Cell::blank(cells[x - 1].bg);
  const std::size_t last = std::min<std::size_t>(x + width, cols_) - 1;
  if (cells[last].is_wide() && last + 1 < cols_) cells[last + 1] = Cell::blank(cells[last + 1].bg);
  if (last != x && cells[x].is_wide()) cells[x].flags = 0;
}

// Cursor movement and scrolling.

void Screen::wrap() {
  row(cursor_.row).wrapped = true;
  cursor_.pending_wrap = false;
  cursor_.col = static_cast<std::uint16_t>(line_start());
  line_feed();
}

void Screen::line_feed() {
  if (!edit_rules_.wrap_outlives_edits) cursor_.pending_wrap = false;
  if (cursor_.row == region_bottom_) {
    // Outside the left and right margins nothing scrolls.
    if (within_margins(cursor_.col)) scroll_up(region_top_, region_bottom_, 1, region_scrolls_off());
  } else if (cursor_.row + 1u < rows_) {
    ++cursor_.row;
  }
}

void Screen::reverse_index() {
  if (!edit_rules_.wrap_outlives_edits) cursor_.pending_wrap = false;
  if (cursor_.row == region_top_) {
    if (within_margins(cursor_.col)) scroll_down(region_top_, region_bottom_, 1);
  } else if (cursor_.row > 0) {
    --cursor_.row;
  }
}

void Screen::scroll_up(std::size_t top, std::size_t bottom, std::size_t n, bool off_top) {
  if (margins_narrow()) return scroll_span(top, bottom, n, true);
  n = std::min(n, bottom - top + 1);
  const bool keep = off_top && active_ == &primary_;
  const bool whole = top == 0 && bottom + 1u == rows_;
  const PackedColor bg = cursor_.pen.bg;
  damage_.mark_rows(top, bottom + 1);
  for (std::size_t k = 0; k < n; ++k) {
    if (off_top && top == 0 && events_ != nullptr) events_->on_scroll_off(alternate_active());
    Row& leaving = active_->at(top);
    if (keep) {
      scrollback_.push(leaving);
      if (pullable_ != SIZE_MAX) ++pullable_;
    }
    if (whole) {
      active_->top = (active_->top + 1) % rows_;
    } else {
      for (std::size_t y = top; y < bottom; ++y) std::swap(active_->at(y), active_->at(y + 1));
    }
    active_->at(bottom).clear(cols_, bg);
  }
}

void Screen::scroll_down(std::size_t top, std::size_t bottom, std::size_t n) {
  if (margins_narrow()) return scroll_span(top, bottom, n, false);
  n = std::min(n, bottom - top + 1);
  const bool whole = top == 0 && bottom + 1u == rows_;
  const PackedColor bg = cursor_.pen.bg;
  damage_.mark_rows(top, bottom + 1);
  for (std::size_t k = 0; k < n; ++k) {
    if (whole) {
      active_->top = (active_->top + rows_ - 1) % rows_;
    } else {
      for (std::size_t y = bottom; y > top; --y) std::swap(active_->at(y), active_->at(y - 1));
    }
    active_->at(top).clear(cols_, bg);
  }
}

void Screen::edit_lines_outside_region(bool insert, std::size_t n) {
  const std::size_t top = cursor_.row;
  const std::size_t bottom = rows_ - 1u;
  if (!insert) return scroll_up(top, bottom, n, false);
  const std::size_t moved_by = std::min(n, rows_ - top);
  const std::size_t moved = rows_ - top - moved_by;
  // The lines between those moved from and those moved to keep what they
  // held, where a scroll would blank them.
  std::vector<Row> kept;
  for (std::size_t y = top + moved; y < top + moved_by; ++y) kept.push_back(row(y));
  scroll_down(top, bottom, moved_by);
  for (std::size_t k = 0; k < kept.size(); ++k) row(top + moved + k) = std::move(kept[k]);
}

void Screen::scroll_span(std::size_t top, std::size_t bottom, std::size_t n, bool up) {
  const std::size_t count = bottom - top + 1;
  n = std::min(n, count);
  if (n == 0) return;
  const std::size_t left = margin_left_;
  const std::size_t end = std::min<std::size_t>(margin_right_ + 1u, cols_);
  const Cell blank = Cell::blank(cursor_.pen.bg);
  damage_.mark_rows(top, bottom + 1);
  // A wide character across a margin does not move in halves.
  for (std::size_t y = top; y <= bottom; ++y) {
    cut_wide(row(y), left);
    cut_wide(row(y), end);
  }
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t y = up ? top + k : bottom - k;
    Row& dst = row(y);
    const std::size_t stop = std::min(end, dst.cells.size());
    if (k + n < count) {
      const Row& src = row(up ? y + n : y - n);
      for (std::size_t x = left; x < stop; ++x) dst.cells[x] = Cell::blank();
      for (std::size_t x = left; x < std::min(stop, src.cells.size()); ++x) dst.put_cell(x, src.cells[x], src);
    } else {
      for (std::size_t x = left; x < stop; ++x) dst.cells[x] = blank;
    }
    dst.touch(stop);
  }
}

void Screen::cut_wide(Row& r, std::size_t x) {
  if (x == 0 || x >= r.cells.size()) return;
  if (r.cells[x - 1].is_wide()) r.cells[x - 1] = Cell::blank(r.cells[x - 1].bg);
  if (r.cells[x].is_continuation()) r.cells[x] = Cell::blank(r.cells[x].bg);
}

void Screen::fill_span(std::size_t y, std::size_t from, std::size_t to, const Cell& fill, bool spare_protected) {
  Row& r = row(y);
  to = std::min(to, r.cells.size());
  if (from >= to) return;
  damage_.mark(y, from, to);
  for (std::size_t x = from; x < to; ++x) {
    if (!(spare_protected && r.cells[x].is_protected())) r.cells[x] = fill;
  }
  if (!fill.is_blank() || fill.flags != 0) r.touch(to);
  cut_wide(r, from);
  cut_wide(r, to);
}

void Screen::erase_cells(Row& r, std::size_t from, std::size_t to) {
  to = std::min<std::size_t>(to, cols_);
  if (from >= to) return;
  // Cells are erased on the cursor's row only.
  damage_.mark(cursor_.row, from, to);
  if (r.cells[from].is_continuation() && from > 0) r.cells[from - 1] = Cell::blank(r.cells[from - 1].bg);
  if (r.cells[to - 1].is_wide() && to < cols_) r.cells[to] = Cell::blank(r.cells[to].bg);
  std::fill(r.cells.begin() + static_cast<std::ptrdiff_t>(from), r.cells.begin() + static_cast<std::ptrdiff_t>(to),
            Cell::blank(cursor_.pen.bg));
  if (cursor_.pen.bg != kDefaultColor) r.touch(to);
}

void Screen::erase_rows(std::size_t from, std::size_t to) {
  damage_.mark_rows(from, to);
  for (std::size_t y = from; y < to && y < rows_; ++y) row(y).clear(cols_, cursor_.pen.bg);
}

void Screen::insert_cells(std::size_t n) {
  Row& r = row(cursor_.row);
  const std::size_t x = cursor_.col;
  // Cells move up to the right margin from inside it.
  const std::size_t end = lr_mode_ && x <= margin_right_ ? margin_right_ + 1u : cols_;
  n = std::min<std::size_t>(n, end - x);
  damage_.mark(cursor_.row, x, Damage::kWholeRow);
  // A wide character split by the insertion goes as a whole.
  if (r.cells[x].is_continuation()) {
    if (x > 0) r.cells[x - 1] = Cell::blank(r.cells[x - 1].bg);
    r.cells[x] = Cell::blank(r.cells[x].bg);
  }
  cut_wide(r, end);
  r.touch(end);
  auto first = r.cells.begin() + static_cast<std::ptrdiff_t>(x);
  const auto last = r.cells.begin() + static_cast<std::ptrdiff_t>(end);
  // The cells between those moved from and those moved to, where the
  // terminal leaves them (`EditRules::insert_keeps_unmoved`).
  const std::size_t moved = end - x - n;
  std::vector<Cell> kept;
  if (edit_rules_.insert_keeps_unmoved && moved < n) kept.assign(first + moved, first + n);
  std::rotate(first, last - static_cast<std::ptrdiff_t>(n), last);
  std::fill(first, first + static_cast<std::ptrdiff_t>(n), Cell::blank(cursor_.pen.bg));
  std::ranges::copy(kept, first + moved);
  if (r.cells[end - 1u].is_wide()) r.cells[end - 1u] = Cell::blank(r.cells[end - 1u].bg);
  if (r.cells[x].is_continuation()) r.cells[x] = Cell::blank(r.cells[x].bg);
  cursor_.pending_wrap = false;
}

void Screen::delete_cells(std::size_t n) {
  Row& r = row(cursor_.row);
  const std::size_t x = cursor_.col;
  const std::size_t end = lr_mode_ && x <= margin_right_ ? margin_right_ + 1u : cols_;
  n = std::min<std::size_t>(n, end - x);
  damage_.mark(cursor_.row, x, Damage::kWholeRow);
  if (r.cells[x].is_continuation() && x > 0) r.cells[x - 1] = Cell::blank(r.cells[x - 1].bg);
  cut_wide(r, end);
  auto first = r.cells.begin() + static_cast<std::ptrdiff_t>(x);
  const auto last = r.cells.begin() + static_cast<std::ptrdiff_t>(end);
  if (cursor_.pen.bg != kDefaultColor || end < cols_) r.touch(end);
  std::rotate(first, first + static_cast<std::ptrdiff_t>(n), last);
  std::fill(last - static_cast<std::ptrdiff_t>(n), last, Cell::blank(cursor_.pen.bg));
  if (r.cells[x].is_continuation()) r.cells[x] = Cell::blank(r.cells[x].bg);
  cursor_.pending_wrap = false;
}

// Vertical moves stop at the region's edges only from inside the region.
bool Screen::in_region() const { return cursor_.row >= region_top_ && cursor_.row <= region_bottom_; }
// Where the terminal has it, a move towards the region from outside it stops
// at its far edge too.
std::size_t Screen::top_limit() const {
  const bool below = edit_rules_.moves_stop_at_region && cursor_.row > region_bottom_;
  return in_region() || below ? region_top_ : 0;
}
std::size_t Screen::bottom_limit() const {
  const bool above = edit_rules_.moves_stop_at_region && cursor_.row < region_top_;
  return in_region() || above ? region_bottom_ : rows_ - 1u;
}

// Past the half a double-size line shows, as xterm lets it: what is printed
// there is dropped (see past_shown_half).
void Screen::move_to(int r, int c) {
  cursor_.row = static_cast<std::uint16_t>(std::clamp(r, 0, rows_ - 1));
  cursor_.col = static_cast<std::uint16_t>(std::clamp(c, 0, cols_ - 1));
  cursor_.pending_wrap = false;
}

bool Screen::past_shown_half() { return cursor_.col >= row_width(row(cursor_.row)); }

void Screen::move_rows(int delta) {
  const int r = std::clamp(cursor_.row + delta, static_cast<int>(top_limit()), static_cast<int>(bottom_limit()));
  cursor_.row = static_cast<std::uint16_t>(r);
  cursor_.pending_wrap = false;
}

void Screen::tab(int count) {
  // A forward tab at the last column keeps a pending wrap, as xterm and tmux
  // do: the next character still starts the next line.
  if (count > 0 && cursor_.pending_wrap) return;
  // A tab back keeps it where the terminal does (xterm): the next character
  // still starts the next line.
  const bool keep_wrap = count < 0 && cursor_.pending_wrap && edit_rules_.back_tab_keeps_wrap;
  const int cols = static_cast<int>(line_end(row(cursor_.row)));
  int x = cursor_.col;
  for (; count > 0; --count) {
    do ++x;
    while (x < cols - 1 && !tab_stops_[x]);
    if (x >= cols - 1) {
      x = cols - 1;
      break;
    }
  }
  for (; count < 0; ++count) {
    do --x;
    while (x > 0 && !tab_stops_[x]);
    if (x <= 0) {
      x = 0;
      break;
    }
  }
  cursor_.col = static_cast<std::uint16_t>(x);
  cursor_.pending_wrap = keep_wrap;
}

void Screen::save_cursor(std::size_t slot, bool by_child) {
  saved_[slot] = cursor_;
  saved_by_child_[slot] = saved_by_child_[slot] || by_child;
}

void Screen::restore_cursor(std::size_t slot) { cursor_ = restored_cursor(slot); }

Screen::CursorRecord Screen::restored_cursor(std::size_t slot) const {
  CursorRecord c;
  if (saved_[slot]) {
    c = *saved_[slot];
  } else {
    // Nothing saved: the screen's top left corner, origin mode off, plain
    // pen, as xterm, kitty and tmux restore it (measured).
  }
  c.row = std::min<std::uint16_t>(c.row, rows_ - 1u);
  c.col = std::min<std::uint16_t>(c.col, cols_ - 1u);
  return c;
}

Screen::CursorRecord Screen::primary_cursor() const {
  return alternate_active() ? restored_cursor(0) : cursor_;
}

void Screen::switch_screen(bool alternate, bool clear) {
  damage_.mark_all();
  active_ = alternate ? &alternate_ : &primary_;
  if (alternate && clear) erase_rows(0, rows_);
  cursor_.pending_wrap = false;
}

void Screen::reset_modes() {
  cursor_.pen = Pen{};
  cursor_.origin = false;
  cursor_.charsets = kAsciiSets;
  cursor_.gl = 0;
  cursor_.gr = 2;
  single_shift_ = 0;
  cursor_.pending_wrap = false;
  insert_ = false;
  autowrap_ = true;
  cursor_hidden_ = false;
  region_top_ = 0;
  region_bottom_ = static_cast<std::uint16_t>(rows_ - 1);
  lr_mode_ = false;
  reset_left_right_margins();
  cursor_.protect = false;
  protect_mode_ = Protection::Off;
  saved_ = {};
  saved_by_child_ = {};
}

void Screen::full_reset() {
  damage_.mark_all();
  reset_modes();
  // A soft reset keeps it (measured).
  attributes_by_rectangle_ = false;
  column_mode_allowed_ = false;
  mouse_mode_ = mouse_encoding_ = 0;
  saved_mouse_.reset();
  synchronized_ = false;
  active_ = &primary_;
  primary_ = make_grid(rows_, cols_);
  alternate_ = make_grid(rows_, cols_);
  cursor_ = CursorRecord{};
  default_tab_stops(0);
  join_.valid = false;
  last_char_ = 0;
  last_printed_ = 0;
}

// DECALN: an E in every cell in the plain rendition, the margins reset and
// the cursor home.
void Screen::alignment_fill() {
  const Cell e{'E', kDefaultColor, kDefaultColor, 0, 0};
  for (std::size_t y = 0; y < rows_; ++y) {
    Row& r = row(y);
    r.clear(cols_, kDefaultColor);
    std::fill(r.cells.begin(), r.cells.end(), e);
    r.touch(cols_);
  }
  region_top_ = 0;
  region_bottom_ = static_cast<std::uint16_t>(rows_ - 1);
  reset_left_right_margins();
  move_to(0, 0);
}

// Reading.

const Row* Screen::view_row(std::size_t y) const {
  if (y >= rows_) return nullptr;
  if (y < offset_) return &scrollback_.from_newest(offset_ - 1 - y);
  return &active_->at(y - offset_);
}

const Cell* Screen::view_cell(std::size_t y, std::size_t x) const {
  const Row* r = view_row(y);
  if (r == nullptr || x >= cols_ || x >= r->cells.size()) return nullptr;
  return &r->cells[x];
}

std::optional<ScreenCell> Screen::cell(std::size_t y, std::size_t x) const {
  const Cell* c = view_cell(y, x);
  if (c == nullptr) return std::nullopt;
  ScreenCell out;
  view_row(y)->append_text(*c, out.text);
  out.fg = unpack_color(c->fg);
  out.bg = unpack_color(c->bg);
  out.bold = c->attrs & Bold;
  out.dim = c->attrs & Dim;
  out.italic = c->attrs & Italic;
  out.underline = c->attrs & Underline;
  out.inverse = c->attrs & Inverse;
  out.wide = c->is_wide();
  out.continuation = c->is_continuation();
  return out;
}

void Screen::restore_state(const State& s) {
  cursor_ = s.cursor;
  cursor_.pen.decoration = intern(s.decoration);
  cursor_hidden_ = s.hidden;
  cursor_.row = std::min<std::uint16_t>(cursor_.row, rows_ - 1u);
  cursor_.col = std::min<std::uint16_t>(cursor_.col, cols_ - 1u);
  join_.valid = false;
}

std::uint16_t Screen::intern(Decoration d) {
  if (auto id = decorations_.find(d)) return *id;
  if (auto id = decorations_.add(d)) return *id;
  if (decorations_.wants_collection()) {
    collect_decorations(true);
    if (auto id = decorations_.add(d)) return *id;
    // The screen's renditions come first: the scrollback's rows give up
    // theirs (their text stays).
    if (scrollback_.count > 0) {
      collect_decorations(false);
      if (auto id = decorations_.add(d)) return *id;
    }
  }
  if (d.link.empty()) return 0;
  d.link.clear();
  return intern(std::move(d));
}

void Screen::collect_decorations(bool with_history) {
  std::vector<bool> used(Decorations::kCapacity);
  if (!with_history) {
    for (Row& r : scrollback_.rows) {
      for (Cell& c : r.cells) c.decoration = 0;
      for (Cell& c : r.kept) c.decoration = 0;
    }
  }
  auto mark = [&](const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      for (const Cell& c : r.cells) used[c.decoration] = true;
      for (const Cell& c : r.kept) used[c.decoration] = true;
    }
  };
  mark(primary_.rows);
  mark(alternate_.rows);
  if (with_history) mark(scrollback_.rows);
  used[cursor_.pen.decoration] = true;
  for (const auto& s : saved_) {
    if (s) used[s->pen.decoration] = true;
  }
  decorations_.collect(used);
}

}  // namespace vantok::overlay::screen
