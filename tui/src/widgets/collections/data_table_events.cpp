// The data table under the user's hands: keys, clicks, wheel, column
// resizing, and the messages that tell the app what changed.

#include <algorithm>

#include "vantok/tui/layout/wheel_step.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/widgets/collections/data_table.hpp"
#include "widgets/widget_support.hpp"

namespace vantok::tui {
namespace {

using Kind = render::KeyCode::Kind;
using render::MouseEventKind;

// Returns a position in `visible`, as do the two helpers below.
std::optional<std::size_t> first_enabled(const std::vector<TableRow>& rows, const std::vector<std::size_t>& visible) {
  for (std::size_t p = 0; p < visible.size(); ++p) {
    if (!rows[visible[p]].disabled) return p;
  }
  return std::nullopt;
}

std::optional<std::size_t> last_enabled(const std::vector<TableRow>& rows, const std::vector<std::size_t>& visible) {
  for (std::size_t p = visible.size(); p-- > 0;) {
    if (!rows[visible[p]].disabled) return p;
  }
  return std::nullopt;
}

// `t` itself when enabled, else the first enabled row after it, else the
// last enabled one before it.
std::optional<std::size_t> enabled_from(const std::vector<TableRow>& rows, const std::vector<std::size_t>& visible,
                                        std::size_t t) {
  for (std::size_t p = t; p < visible.size(); ++p) {
    if (!rows[visible[p]].disabled) return p;
  }
  // Starts no further than the end of the list, so a position past the end still finds the last
  // enabled row.
  for (std::size_t p = std::min(t, visible.size()); p-- > 0;) {
    if (!rows[visible[p]].disabled) return p;
  }
  return std::nullopt;
}

}  // namespace

// Routes the event to the mouse or key handler, then compares the active row and the selection
// with copies taken beforehand. The change messages are sent from here, so the handlers alter the
// state without reporting those changes themselves.
void DataTable::handle_event(const Event& event, EventCtx& ctx) const {
  if (ctx.phase != EventPhase::Target || widgets::is_key_release(event)) return;
  auto& state = ctx.state_mut<DataTableState>();
  // Losing focus or being disabled ends a column drag, so a later drag event cannot resume it.
  if (std::holds_alternative<render::FocusLost>(event) || disabled) {
    state.resize.reset();
    return;
  }
  const std::optional<std::string> active_before = state.active;
  const SelectionSet selection_before = state.selected;
  if (const auto* mouse = widgets::mouse_of(event)) {
    if (widgets::is_left(*mouse, MouseEventKind::Drag)) {
      const auto p = ctx.pointer_from_origin(event);
      if (state.resize && p) {
        // The width at the press plus the distance travelled: 10 cells grabbed at column 20 and
        // dragged to 25 become 15. Signed 64-bit arithmetic lets a drag far to the left go
        // negative before the clamp lifts it to 3.
        const std::int64_t width =
            std::int64_t{state.resize->start_width} + p->column - std::int64_t{state.resize->start_x};
        state.set_column_width(state.resize->column, static_cast<std::uint16_t>(std::clamp<std::int64_t>(width, 3, 0xFFFF)));
        ctx.handled = true;
      }
    } else if (widgets::is_left(*mouse, MouseEventKind::Release)) {
      if (state.resize) {
        state.resize.reset();
        ctx.handled = true;
      }
    } else {
      handle_mouse(*mouse, event, ctx, state);
    }
  } else if (const auto* key = widgets::key_press(event)) {
    handle_key(*key, ctx, state);
  }
  // Compared by value, so an event that ends on the same row sends no change message.
  if (state.active != active_before && on_active_change) widgets::emit(ctx, on_active_change(state.active));
  if (state.selected != selection_before && on_selection_change) {
    widgets::emit(ctx, on_selection_change(state.selected.to_vector()));
  }
}

// Makes the enabled row nearest to position `t`, looking forward first, the active one. `n` is the
// number of visible columns and must be at least 1, or the subtraction below wraps. The highlight
// message goes out even when that row was already active.
void DataTable::select_row(std::size_t t, const std::vector<std::size_t>& visible, std::size_t n, EventCtx& ctx,
                           DataTableState& state) const {
  const std::optional<std::size_t> p = enabled_from(rows, visible, t);
  if (!p) return;
  state.active = rows[visible[*p]].key;
  state.active_chosen = true;
  state.active_column = std::min(state.active_column, n - 1);
  ctx.handled = true;
  if (on_highlight) widgets::emit(ctx, on_highlight(*state.active));
  if (cell_navigation && on_cell) {
    // active_column counts visible columns, so it passes through that list to reach the right
    // name.
    widgets::emit(ctx, on_cell(*state.active, columns[visible_columns()[state.active_column]].name));
  }
}

// Tries a press on a header separator first, then the wheel, then a press on a body row. A false
// result means the event matched none of these.
bool DataTable::handle_mouse(const render::MouseEvent& mouse, const Event& event, EventCtx& ctx,
                             DataTableState& state) const {
  const std::optional<Rect> rect = ctx.bounds_rect();
  const std::vector<std::size_t> cols = visible_columns();
  if (!rect || cols.empty()) return false;
  const bool bordered = border.has_value();
  const std::uint16_t inner_width = cells::sub(rect->width, bordered ? 2 : 0);
  const auto pointer = ctx.pointer_in_content(event, bordered ? 1 : 0, 0);
  const bool press = widgets::is_left(mouse, MouseEventKind::Press);
  if (press) {
    // A new press discards a drag whose release was not seen.
    state.resize.reset();
    if (show_header && pointer && pointer->row == 0) {
      const std::vector<std::uint16_t> widths = column_widths(cols, inner_width, state);
      std::uint32_t gap = 0;
      for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
        gap += widths[i];
        // The grab point is the separator cell itself: after a first column 8 wide it is column 8.
        // The last column has no separator after it and cannot be dragged this way.
        if (pointer->column == gap) {
          const auto origin = ctx.pointer_from_origin(event);
          // Stores the pointer in the same coordinates the drag branch reads, so that their
          // difference is the distance moved.
          state.resize = ColumnResize{columns[cols[i]].name, origin ? origin->column : std::uint16_t{0}, widths[i]};
          ctx.handled = true;
          return true;
        }
        ++gap;
      }
    }
  }
  // The titles and the rule beneath them, matching the two rows render sets aside.
  const std::uint16_t header = show_header ? 2 : 0;
  const std::uint16_t body = ctx.content_rows(bordered, height, header);
  if (body == 0) return false;
  const std::vector<std::size_t> visible = visible_rows();
  std::optional<std::size_t> c = active_position(state, visible);
  // The wheel and the scroll offset need a row to start from, even when none is active.
  if (!c) c = first_enabled(rows, visible);
  if (!c) return false;
  if (mouse.kind == MouseEventKind::ScrollDown || mouse.kind == MouseEventKind::ScrollUp) {
    const std::int64_t delta = mouse.kind == MouseEventKind::ScrollDown ? 3 : -3;
    // Works out the new offset and row together from a move of three rows. No step means there is
    // nothing to move, and the event stays unhandled.
    const auto step = wheel_step(state.scroll, *c, visible.size(), body, delta, [](std::size_t) { return true; });
    if (!step) return false;
    state.scroll = step->offset;
    select_row(step->selected, visible, cols.size(), ctx, state);
    return true;
  }
  if (!press || !pointer || pointer->row < header) return false;
  const std::size_t o = pointer->row - header;
  const std::vector<std::uint16_t> widths = column_widths(cols, inner_width, state);
  std::optional<std::size_t> column;
  std::uint32_t start = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    // The separator cell lies outside both neighbours' ranges, so a press on it picks no column.
    if (pointer->column >= start && pointer->column < start + widths[i]) column = i;
    start += widths[i] + 1;
  }
  if (!column) return false;
  const std::size_t s = scroll_to_visible(std::min(state.scroll, visible.size() - 1), *c, body);
  if (o >= body || s + o >= visible.size()) return false;
  state.active_column = *column;
  state.scroll = s;
  const TableRow& row = rows[visible[s + o]];
  if (row.disabled) return false;
  // Multi-select flips the row and leaves the others alone; single-select replaces the whole
  // selection.
  if (multi_select) {
    state.selected.toggle(row.key);
  } else {
    state.selected.select_only(row.key);
  }
  select_row(s + o, visible, cols.size(), ctx, state);
  return true;
}

// Enter and space act on the current row and return at once. The movement keys compute a wanted
// position `t` and share the steps after the switch.
void DataTable::handle_key(const render::KeyEvent& key, EventCtx& ctx, DataTableState& state) const {
  const std::vector<std::size_t> visible = visible_rows();
  const std::vector<std::size_t> cols = visible_columns();
  const std::optional<std::size_t> first = first_enabled(rows, visible);
  if (!first || cols.empty()) return;
  const std::size_t n = cols.size();
  // At least one row, so that the page keys still move when the body has no height.
  const std::size_t page =
      std::max<std::size_t>(ctx.content_rows(border.has_value(), height, show_header ? 2 : 0), 1);
  const std::size_t c = active_position(state, visible).value_or(*first);
  state.active_column = std::min(state.active_column, n - 1);
  // False when no row is active because that was chosen, or because the app holds `active` with
  // none set. Enter and space then do nothing, Up starts at the last enabled row and Down at the
  // first.
  const bool full = state.active || (!active.has_value() && !state.active_chosen);
  const std::size_t column_before = state.active_column;
  std::size_t t = c;
  bool resized = false;
  switch (key.code.kind()) {
    case Kind::Enter: {
      if (!full) return;
      const std::string k = rows[visible[c]].key;
      // In multi-select mode Enter activates the row without touching the selection.
      if (!multi_select) state.selected.select_only(k);
      ctx.handled = true;
      if (on_activate) widgets::emit(ctx, on_activate(k));
      return;
    }
    case Kind::Char:
      if (key.code.character() != U' ' || !full || !multi_select) return;
      state.selected.toggle(rows[visible[c]].key);
      ctx.handled = true;
      return;
    case Kind::Up:
      if (!full) {
        t = *last_enabled(rows, visible);
      } else {
        // Skips disabled rows. If none above is enabled, `t` stays on the current row.
        for (std::size_t p = c; p-- > 0;) {
          if (!rows[visible[p]].disabled) {
            t = p;
            break;
          }
        }
      }
      break;
    case Kind::Down:
      if (!full) {
        t = *first;
      } else {
        for (std::size_t p = c + 1; p < visible.size(); ++p) {
          if (!rows[visible[p]].disabled) {
            t = p;
            break;
          }
        }
      }
      break;
    case Kind::Home: t = *first; break;
    case Kind::End: t = *last_enabled(rows, visible); break;
    // Stops at the first row instead of wrapping below zero: from position 12 a page of 5 leads to
    // 7, from position 3 to 0.
    case Kind::PageUp: t = c > page ? c - page : 0; break;
    case Kind::PageDown: t = std::min(c + page, visible.size() - 1); break;
    case Kind::Left:
    case Kind::Right: {
      if (!cell_navigation) return;
      const bool right = key.code.kind() == Kind::Right;
      if (key.modifiers.contains(render::KeyModifiers::CONTROL)) {
        const TableColumn& column = columns[cols[state.active_column]];
        const std::uint16_t current = state.column_width(column.name).value_or(column.width);
        // Changes the width by one cell and holds it at the ends of the 16-bit range.
        // set_column_width then applies the minimum of 3.
        const std::uint16_t next = right ? static_cast<std::uint16_t>(current == 0xFFFF ? current : current + 1)
                                         : static_cast<std::uint16_t>(current == 0 ? 0 : current - 1);
        state.set_column_width(column.name, next);
        // A keyboard resize that changed the drawn width is the key's effect.
        resized = *state.column_width(column.name) != std::max<std::uint16_t>(current, 3);
      } else if (right) {
        if (state.active_column + 1 < n) ++state.active_column;
      } else if (state.active_column > 0) {
        --state.active_column;
      }
      break;
    }
    default: return;
  }
  // Home, End and the arrows yield enabled rows, but a page move can land on a disabled one. The
  // search goes forward first, then back.
  const std::optional<std::size_t> target = enabled_from(rows, visible, t);
  if (!target) return;
  state.active = rows[visible[*target]].key;
  state.active_chosen = true;
  state.scroll = scroll_to_visible(state.scroll, *target, page);
  // Set before the early return below, because a resize leaves both row and column where they
  // were.
  if (resized) ctx.handled = true;
  // A key that moves nothing, such as End on the last enabled row, sends no highlight or cell
  // message from here.
  if (*target == c && state.active_column == column_before) return;
  ctx.handled = true;
  if (on_highlight) widgets::emit(ctx, on_highlight(*state.active));
  if (cell_navigation && on_cell) widgets::emit(ctx, on_cell(*state.active, columns[cols[state.active_column]].name));
}

}  // namespace vantok::tui
