// A new window size, as the terminal lays its screen out again: the rows
// re-wrapped or cut with their cells kept, the cursor moved with its text,
// rows given to the scrollback or taken back from it.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "screen/screen.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::overlay::screen {
namespace {

// The ring's rows, oldest first, in a ring of `capacity`.
Scrollback with_capacity(Scrollback& from, std::size_t capacity) {
  Scrollback ring;
  ring.capacity = capacity;
  ring.rows.reserve(std::min(capacity, from.count));
  for (std::size_t k = from.count; k > 0; --k) ring.push(from.from_newest(k - 1));
  return ring;
}

Row blank_row(std::size_t columns) {
  Row r;
  r.clear(columns, kDefaultColor);
  return r;
}

// The row at `columns` without re-wrapping: cells past the width move to
// the kept ones, kept cells come back on a wider row.
void keep_cells(Row& r, std::size_t columns) {
  auto& cells = r.cells;
  if (columns < cells.size()) {
    std::vector<Cell> cut(cells.begin() + static_cast<std::ptrdiff_t>(columns), cells.end());
    r.kept.insert(r.kept.begin(), cut.begin(), cut.end());
    cells.resize(columns);
    // A wide character cut in half shows as nothing on either width.
    if (cells.back().is_wide()) cells.back() = Cell::blank(cells.back().bg);
    r.used = std::min(r.used, columns);
    return;
  }
  std::size_t back = std::min(columns - cells.size(), r.kept.size());
  if (back > 0 && r.kept[back - 1].is_wide()) --back;
  const std::size_t from = cells.size();
  cells.insert(cells.end(), r.kept.begin(), r.kept.begin() + static_cast<std::ptrdiff_t>(back));
  r.kept.erase(r.kept.begin(), r.kept.begin() + static_cast<std::ptrdiff_t>(back));
  if (back > 0 && cells[from].is_continuation()) cells[from] = Cell::blank(cells[from].bg);
  if (back > 0) r.touch(cells.size());
  cells.resize(columns, Cell::blank());
}

// The cells a line holds, in order: each row's up to the old width, the
// last row's without its trailing blanks.
struct LineCell {
  const Row* row;
  Cell cell;
};

// Rows whose first new row a re-wrap is to find.
using RowMarks = std::array<std::size_t, 3>;

// Re-wraps the rows (oldest first) at `columns`: a line the terminal wrapped
// is joined and wrapped again. `cursor` and `marks` (rows whose first new
// rows are wanted) move with their text.
class Rewrap {
 public:
  // `split`: the first row a line may not go on into (none: SIZE_MAX).
  Rewrap(std::size_t old_columns, std::size_t columns, bool pending_at_edge, bool joins_empty_rows,
         std::size_t split = SIZE_MAX)
      : old_(old_columns),
        cols_(columns),
        pending_at_edge_(pending_at_edge),
        joins_empty_(joins_empty_rows),
        split_(split) {}

  std::vector<Row> run(std::vector<Row>& rows, GridCursor& cursor, RowMarks& marks) {
    const std::size_t cursor_row = cursor.row;
    const RowMarks old = marks;
    for (std::size_t s = 0; s < rows.size();) {
      std::size_t e = s;
      while (rows[e].wrapped && rows[e].line_size == 0 && e + 1 < rows.size() && e + 1 != split_ &&
             rows[e + 1].line_size == 0 && (joins_empty_ || !empty(rows[e + 1]))) {
        ++e;
      }
      const bool has_cursor = cursor_row >= s && cursor_row <= e;
      const auto has_mark = [&](std::size_t k) { return old[k] >= s && old[k] <= e; };
      const std::size_t first = out_.size();
      if (rows[s].line_size != 0) {
        sized(rows[s], has_cursor ? &cursor : nullptr);
        for (std::size_t k = 0; k < marks.size(); ++k) {
          if (has_mark(k)) marks[k] = first;
        }
      } else {
        for (std::size_t k = 0; k < marks.size(); ++k) mark_offset_[k] = has_mark(k) ? (old[k] - s) * old_ : SIZE_MAX;
        line(rows, s, e, has_cursor ? &cursor : nullptr);
        // Cut at the split, the line still goes on there.
        if (e + 1 == split_) out_.back().wrapped = rows[e].wrapped;
        for (std::size_t k = 0; k < marks.size(); ++k) {
          if (has_mark(k)) marks[k] = mark_row_[k].value_or(out_.size() - 1);
        }
      }
      s = e + 1;
    }
    return std::move(out_);
  }

 private:
  // A double-size line is not re-wrapped: cut at the width.
  void sized(Row& r, GridCursor* cursor) {
    keep_cells(r, cols_);
    r.kept.clear();
    r.wrapped = false;
    if (cursor != nullptr) {
      cursor->row = out_.size();
      cursor->col = static_cast<std::uint16_t>(std::min<std::size_t>(cursor->col, cols_ - 1));
    }
    out_.push_back(std::move(r));
  }

  void line(const std::vector<Row>& rows, std::size_t s, std::size_t e, GridCursor* cursor) {
    const std::size_t cursor_row = cursor != nullptr ? cursor->row : 0;
    cells_.clear();
    for (std::size_t y = s; y <= e; ++y) {
      const Row& r = rows[y];
      std::size_t n = std::min(old_, r.cells.size());
      if (y == e) {
        while (n > 0 && r.cells[n - 1].is_blank()) --n;
      }
      for (std::size_t x = 0; x < n; ++x) cells_.push_back({&r, r.cells[x]});
    }
    std::size_t offset = SIZE_MAX;
    if (cursor != nullptr) offset = (cursor_row - s) * old_ + cursor->col + (cursor->pending_wrap ? 1u : 0u);
    out_.push_back(blank_row(cols_));
    mark_row_ = {};
    std::size_t x = 0;
    bool placed = false;
    auto place = [&](std::size_t col) {
      cursor->row = out_.size() - 1;
      cursor->col = static_cast<std::uint16_t>(col);
      cursor->pending_wrap = false;
      placed = true;
    };
    for (std::size_t i = 0; i < cells_.size(); ++i) {
      const LineCell& lc = cells_[i];
      const bool wide = lc.cell.is_wide() && i + 1 < cells_.size() && cells_[i + 1].cell.is_continuation();
      const std::size_t width = wide && cols_ >= 2 ? 2 : 1;
      if (x + width > cols_) {
        out_.back().wrapped = true;
        out_.push_back(blank_row(cols_));
        x = 0;
      }
      if (i == offset) place(x);
      for (std::size_t k = 0; k < mark_row_.size(); ++k) {
        if (i >= mark_offset_[k] && !mark_row_[k]) mark_row_[k] = out_.size() - 1;
      }
      if (lc.cell.is_continuation()) {
        // Its wide character was placed with it, or is gone.
        if (i == 0 || !cells_[i - 1].cell.is_wide()) {
          ++x;
        }
        continue;
      }
      Row& to = out_.back();
      if (width == 2) {
        to.put_cell(x, lc.cell, *lc.row);
        to.put_cell(x + 1, cells_[i + 1].cell, *cells_[i + 1].row);
        to.touch(x + 2);
        if (i + 1 == offset) place(x + 1);
        x += 2;
        ++i;
      } else {
        Cell c = lc.cell;
        if (c.is_wide()) c = Cell::blank(c.bg);
        to.put_cell(x, c, *lc.row);
        to.touch(x + 1);
        ++x;
      }
    }
    if (cursor == nullptr || placed) return;
    // After the line's text: at its end, or as far past it as the cursor
    // stood, within the last row.
    const std::size_t past = offset - cells_.size();
    if (x >= cols_) {
      place(cols_ - 1);
      cursor->pending_wrap = past == 0 && pending_at_edge_;
      return;
    }
    place(std::min(x + past, cols_ - 1));
  }

  static bool empty(const Row& r) {
    return std::all_of(r.cells.begin(), r.cells.end(), [](const Cell& c) { return c.is_blank(); });
  }

  std::size_t old_;
  std::size_t cols_;
  bool pending_at_edge_;
  bool joins_empty_;
  std::size_t split_;
  std::vector<LineCell> cells_;
  std::vector<Row> out_;
  // The offset in the line of each row whose first new row is wanted, and
  // that row once found.
  std::array<std::size_t, std::tuple_size_v<RowMarks>> mark_offset_{};
  std::array<std::optional<std::size_t>, std::tuple_size_v<RowMarks>> mark_row_{};
};

}  // namespace

std::size_t Screen::resize_grid(Grid& grid, Scrollback* history, bool rewrap, GridCursor& cursor,
                                std::uint16_t rows, std::uint16_t columns, std::optional<std::size_t> blank_from) {
  std::vector<Row> all;
  const std::size_t kept_history = history != nullptr ? history->count : 0;
  all.reserve(kept_history + rows_);
  for (std::size_t k = kept_history; k > 0; --k) {
    all.push_back(std::move(history->from_newest(k - 1)));
  }
  for (std::size_t y = 0; y < rows_; ++y) all.push_back(std::move(grid.at(y)));
  const std::size_t old_row = cursor.row;
  cursor.row += kept_history;
  // The old screen's top; the first row the terminal's scrollback lacks
  // (rows owed by an earlier resize come before it); the first it blanked.
  const std::size_t owed = blank_from && history != nullptr ? std::min(history_owed_, kept_history) : 0;
  RowMarks marks{kept_history, kept_history - owed,
                 owed > 0 ? kept_history - owed : kept_history + blank_from.value_or(0)};
  std::size_t& screen_top = marks[0];
  if (rewrap) {
    Rewrap pass(cols_, columns, resize_rules_.keeps_pending_wrap, resize_rules_.joins_empty_rows,
                resize_rules_.splits_at_scrollback && history != nullptr ? kept_history : SIZE_MAX);
    all = pass.run(all, cursor, marks);
  } else {
    for (auto& r : all) keep_cells(r, columns);
    // A wrap pending at the last column is pending at the new last one,
    // over the cell kept there.
    const bool at_edge = cursor.pending_wrap && cursor.col + 1u == cols_;
    cursor.col = at_edge ? static_cast<std::uint16_t>(columns - 1)
                         : std::min<std::uint16_t>(cursor.col, static_cast<std::uint16_t>(columns - 1));
  }
  // Where the cursor's row lands on the new screen: kept, or as far down as
  // its text goes; a taller screen may take rows back from the scrollback.
  const bool scrollback = history == &scrollback_;
  const std::size_t taller = std::min<std::size_t>(rows > rows_ ? rows - rows_ : 0, scrollback ? pullable_ : SIZE_MAX);
  const std::size_t base = resize_rules_.cursor_keeps_row || !rewrap ? old_row : cursor.row - screen_top;
  const std::size_t row =
      std::min({cursor.row, base + (resize_rules_.pulls_history ? taller : 0), static_cast<std::size_t>(rows - 1)});
  const std::size_t top = cursor.row - row;
  cursor.row = row;
  // Rows this resize pushed to the scrollback may come back; those it took
  // back no longer can.
  if (scrollback && pullable_ != SIZE_MAX) {
    pullable_ = top >= screen_top ? pullable_ + (top - screen_top) : pullable_ - std::min(pullable_, screen_top - top);
  }
  if (history != nullptr) {
    history->clear();
    for (std::size_t y = 0; y < top; ++y) history->push(all[y]);
  }
  if (scrollback && pullable_ != SIZE_MAX) pullable_ = std::min(pullable_, scrollback_.count);
  grid.rows.clear();
  grid.top = 0;
  for (std::size_t y = top; y < all.size() && grid.rows.size() < rows; ++y) {
    if (resize_rules_.cuts_screen_cells) all[y].kept.clear();
    grid.rows.push_back(std::move(all[y]));
  }
  while (grid.rows.size() < rows) grid.rows.push_back(blank_row(columns));
  if (!blank_from || !rewrap) return 0;
  // The terminal laid out what it had not blanked, and the blank rows down
  // to its cursor, which stays on its row: what went off its screen then
  // went to its scrollback, blank rows too (measured in kitty). Of the rows
  // the mirror gave its own scrollback before `top`, those the terminal's
  // lacks are owed.
  const std::size_t blank = marks[2];
  const std::size_t cursor_at = blank + (old_row > *blank_from ? old_row - *blank_from : 0);
  const std::size_t kept = std::max(marks[1], cursor_at - std::min<std::size_t>(cursor_at, rows - 1u));
  const std::size_t held = std::min(kept, blank);
  return top > held ? top - held : 0;
}

void Screen::scroll_into_history() {
  std::size_t last = rows_;
  while (last > 0 && std::ranges::all_of(primary_.at(last - 1).cells, [](const Cell& c) { return c.is_blank(); })) {
    --last;
  }
  for (std::size_t y = 0; y < last; ++y) {
    Row copy = primary_.at(y);
    scrollback_.push(copy);
  }
  pullable_ = 0;
}

void Screen::set_column_mode(bool wide) {
  const std::uint16_t columns = wide ? 132 : 80;
  if (columns != cols_) resize(rows_, columns, scrollback_.capacity);
  // Cleared and homed at the same width too (measured).
  erase_rows(0, rows_);
  region_top_ = 0;
  region_bottom_ = static_cast<std::uint16_t>(rows_ - 1);
  reset_left_right_margins();
  cursor_.row = 0;
  cursor_.col = 0;
  cursor_.pending_wrap = false;
}

void Screen::clear_for_column_mode() {
  if (resize_rules_.erase_scrolls_into_history && !alternate_active()) scroll_into_history();
  erase_rows(0, rows_);
  move_to(cursor_.origin ? region_top_ : 0, 0);
}

std::optional<std::size_t> Screen::blanked_on_resize() const {
  if (!resize_rules_.blanks_from_prompt || prompt_redraw_off_ || alternate_active()) return std::nullopt;
  for (std::size_t y = cursor_.row + 1u; y > 0; --y) {
    const PromptMark mark = primary_.at(y - 1).prompt;
    if (mark == PromptMark::Prompt) return y - 1;
    if (mark == PromptMark::Output) return std::nullopt;
  }
  return std::nullopt;
}

void Screen::resize(std::uint16_t rows, std::uint16_t columns, std::size_t history_capacity) {
  if (rows == 0 || columns == 0) panic("screen of {}x{} cells", rows, columns);
  const bool width_only = rows == rows_;
  // The scrollback's rows are laid out again with the primary screen's;
  // the ring takes the new capacity.
  scrollback_ = with_capacity(scrollback_, history_capacity);
  alternate_pushed_ = with_capacity(alternate_pushed_, resize_rules_.alternate_keeps_pushed ? history_capacity : 0);

  // The primary screen's cursor is the one saved on entering the alternate.
  const bool alternate = alternate_active();
  auto& primary_saved = saved_[0];
  GridCursor active{cursor_.row, cursor_.col, cursor_.pending_wrap};
  GridCursor inactive;
  if (alternate && primary_saved) inactive = {primary_saved->row, primary_saved->col, primary_saved->pending_wrap};
  GridCursor& on_primary = alternate ? inactive : active;
  GridCursor& on_alternate = alternate ? active : inactive;
  // Rows still owed stand for a screen the terminal blanked whole.
  const auto blank = history_owed_ > 0 ? std::optional<std::size_t>(0) : blanked_on_resize();
  // A hidden primary screen that follows the alternate's cursor takes no
  // rows back from its scrollback (see below), and keeps its saved cursor.
  const bool hidden_primary = alternate && resize_rules_.hidden_primary_follows_active;
  const bool taller = rows > rows_;
  const std::size_t alternate_kept = alternate_pushed_.count;
  GridCursor follows = active;
  history_owed_ = resize_grid(primary_, hidden_primary && taller ? nullptr : &scrollback_, resize_rules_.rewrap,
                              hidden_primary ? follows : on_primary, rows, columns, blank);
  resize_grid(alternate_, resize_rules_.alternate_keeps_pushed ? &alternate_pushed_ : nullptr,
              resize_rules_.rewrap_alternate, on_alternate, rows, columns);
  if (hidden_primary && taller) {
    // As many of the primary's newest scrollback rows as the alternate took
    // back are gone, and its saved cursor moves down as if they had come
    // back; its rows stay where they are (xterm, measured).
    const std::size_t back = std::min(alternate_kept - std::min(alternate_kept, alternate_pushed_.count),
                                      scrollback_.count);
    scrollback_.count -= back;
    pullable_ = std::min(pullable_, scrollback_.count);
    inactive.row += back;
  }
  if (hidden_primary) inactive.row = std::min<std::size_t>(inactive.row, rows - 1u);

  const auto old_cols = cols_;
  rows_ = rows;
  cols_ = columns;
  cursor_.row = static_cast<std::uint16_t>(active.row);
  cursor_.col = active.col;
  cursor_.pending_wrap = active.pending_wrap && resize_rules_.keeps_pending_wrap;
  if (alternate && primary_saved) {
    primary_saved->row = static_cast<std::uint16_t>(inactive.row);
    primary_saved->col = inactive.col;
    primary_saved->pending_wrap = inactive.pending_wrap && resize_rules_.keeps_pending_wrap;
  }
  for (auto& s : saved_) {
    if (!s) continue;
    s->row = std::min<std::uint16_t>(s->row, rows - 1u);
    s->col = std::min<std::uint16_t>(s->col, columns - 1u);
  }
  if (!(width_only && resize_rules_.keeps_region_on_width)) {
    region_top_ = 0;
    region_bottom_ = static_cast<std::uint16_t>(rows - 1);
  }
  // The left and right margins fit the old width only.
  reset_left_right_margins();
  default_tab_stops(old_cols);
  damage_.reset(rows);
  damage_.mark_all();
  offset_ = 0;
  join_.valid = false;
  if (vt52_) {
    region_bottom_ = static_cast<std::uint16_t>(rows - 1);
    vt52_place();
  }
}

}  // namespace vantok::overlay::screen
