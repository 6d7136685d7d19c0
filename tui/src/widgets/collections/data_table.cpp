/*
 * Filters, sorts, measures and draws a table of keyed rows, and keeps its stored state in step
 * with what the app passes in. sync_state settles the active row and the selection in
 * DataTableState; render then picks columns and rows through visible_columns and visible_rows,
 * fits the widths with column_widths and draws header, rule and body. Positions in those lists are
 * not indexes into columns and rows, so a position must go through its list first. Rows are
 * remembered by key, which lets the active row and the selection survive sorting and filtering.
 */
#include "vantok/tui/widgets/collections/data_table.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"
#include "widgets/widget_support.hpp"

namespace vantok::tui {
namespace {

constexpr std::uint16_t kMinColumn = 3;

// The title lower-cased, every white-space scalar replaced by "-".
std::string column_name(std::string_view title) {
  const std::string lower = text::lower_case(title);
  std::string out;
  std::string_view rest = lower;
  while (!rest.empty()) {
    // Advances by whole decoded scalars so that a multi-byte character is not split.
    const auto [c, len] = render::text::decode(rest);
    const std::string_view scalar = rest.substr(0, len);
    // A scalar that trims to nothing is white space. Runs are not merged, so two spaces in a title
    // become two dashes.
    out += text::trim(scalar).empty() ? std::string_view("-") : scalar;
    rest.remove_prefix(len);
  }
  return out;
}

// The caller passes the display width in `used`, since the byte length of the text can differ from
// the cells it covers. Centring puts the odd cell on the right: 5 used of 10 gives 2 before and 3
// after.
std::string pad_cell(std::string text, std::size_t used, std::uint16_t width, ColumnAlign align) {
  const std::size_t pad = width > used ? width - used : 0;
  switch (align) {
    case ColumnAlign::Left: return text + std::string(pad, ' ');
    case ColumnAlign::Right: return std::string(pad, ' ') + text;
    case ColumnAlign::Center: return std::string(pad / 2, ' ') + text + std::string(pad - pad / 2, ' ');
  }
  return text;
}

}  // namespace

TableColumn TableColumn::create(std::string title) {
  TableColumn column;
  // The name and the width are read from the title before it is moved away below. Short titles
  // still get 8 cells.
  column.name = column_name(title);
  column.width = std::max<std::uint16_t>(cells::cap(render::text::display_width(title)), 8);
  column.title = std::move(title);
  return column;
}

// Replaces the entry for this column or appends one, so repeated resizing does not pile up
// entries. Widths below 3 are raised to 3.
void DataTableState::set_column_width(std::string_view name, std::uint16_t width) {
  width = std::max(width, kMinColumn);
  for (auto& [column, w] : column_widths) {
    if (column == name) {
      w = width;
      return;
    }
  }
  column_widths.emplace_back(std::string(name), width);
}

// No value means the column was not resized, and callers fall back to the width in its definition.
std::optional<std::uint16_t> DataTableState::column_width(std::string_view name) const {
  for (const auto& [column, w] : column_widths) {
    if (column == name) return w;
  }
  return std::nullopt;
}

// Returns indexes into `columns` in their declared order. A column drops out through its own flag
// or by having its name in hidden_columns.
std::vector<std::size_t> DataTable::visible_columns() const {
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].visible && std::ranges::find(hidden_columns, columns[i].name) == hidden_columns.end()) {
      out.push_back(i);
    }
  }
  return out;
}

// Rows may have fewer cells than there are columns, and the missing ones read as empty. The row
// index itself is not checked. The view points into `rows`, so it must not outlive them.
std::string_view DataTable::cell(std::size_t row, std::size_t column) const {
  const std::vector<std::string>& cells = rows[row].cells;
  return column < cells.size() ? std::string_view(cells[column]) : std::string_view();
}

// Returns indexes into `rows`, filtered first and then sorted, leaving `rows` untouched. The list
// is rebuilt on each call, so callers fetch it once and pass it on.
std::vector<std::size_t> DataTable::visible_rows() const {
  std::vector<std::size_t> out;
  out.reserve(rows.size());
  // A filter made of white space trims to nothing and lets all rows through.
  const std::string needle = filter ? text::lower_case(text::trim(*filter)) : std::string();
  if (needle.empty()) {
    for (std::size_t i = 0; i < rows.size(); ++i) out.push_back(i);
  } else {
    std::vector<std::size_t> looked;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // Visibility plays no part here, so a row can match on the text of a hidden column.
      if (columns[c].filterable) looked.push_back(c);
    }
    const auto matches = [&](std::string_view cell_text) {
      return text::lower_case(cell_text).find(needle) != std::string::npos;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::vector<std::string>& cells = rows[i].cells;
      // With no filterable column, the search covers all cells of the row, including those past
      // the last column.
      const bool pass = looked.empty() ? std::ranges::any_of(cells, matches)
                                       : std::ranges::any_of(looked, [&](std::size_t c) {
                                           return c < cells.size() && matches(cells[c]);
                                         });
      if (pass) out.push_back(i);
    }
  }
  if (!sort_column || out.size() < 2) return out;
  const auto by_name = std::ranges::find(columns, *sort_column, &TableColumn::name);
  // A sort column that names no existing column leaves the rows in their filtered order.
  if (by_name == columns.end()) return out;
  const auto column = static_cast<std::size_t>(by_name - columns.begin());
  std::vector<std::pair<std::string, std::size_t>> keyed;
  keyed.reserve(out.size());
  // Lower-cases the keys once, ahead of the sort, instead of in each comparison. Keys compare as
  // text, so "10" sorts before "9".
  for (std::size_t i : out) keyed.emplace_back(text::lower_case(cell(i, column)), i);
  // Stable in both directions: equal keys keep their order in `rows`.
  if (sort_descending) {
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) { return a.first > b.first; });
  } else {
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  for (std::size_t i = 0; i < keyed.size(); ++i) out[i] = keyed[i].second;
  return out;
}

// Starts from the user's widths, or the columns' own, and fits them to the space left after one
// separator cell between neighbours. Three columns of 8 in 30 cells have room for 28, so the last
// grows to 12. In 20 cells the room is 18, and two passes shrink them to 6 each.
std::vector<std::uint16_t> DataTable::column_widths(const std::vector<std::size_t>& visible, std::uint16_t available,
                                                    const DataTableState& state) const {
  const std::size_t n = visible.size();
  if (n == 0 || available == 0) return {};
  // The separators alone would use up the space. Returning here also keeps the subtraction for
  // `room` from wrapping below zero.
  if (available <= n - 1) return std::vector<std::uint16_t>(n, 1);
  std::vector<std::uint16_t> widths;
  widths.reserve(n);
  std::uint64_t sum = 0;
  for (std::size_t c : visible) {
    const std::uint16_t preferred = state.column_width(columns[c].name).value_or(columns[c].width);
    widths.push_back(std::max(preferred, kMinColumn));
    sum += widths.back();
  }
  const std::uint64_t room = available - (n - 1);
  if (sum < room) {
    widths.back() = cells::cap(widths.back() + (room - sum));
  }
  while (sum > room) {
    bool took = false;
    // Takes one cell per column and pass, starting from the right, so the loss is spread out and
    // leftmost columns give way last.
    for (std::size_t i = n; i-- > 0 && sum > room;) {
      if (widths[i] > kMinColumn) {
        --widths[i];
        --sum;
        took = true;
      }
    }
    // All columns are at the minimum, so the result stays wider than the room. Without this exit
    // the loop would not end.
    if (!took) break;
  }
  return widths;
}

// Returns a position in `visible`, not an index into `rows`. A stored key whose row is filtered
// out or disabled gives no position.
std::optional<std::size_t> DataTable::active_position(const DataTableState& state,
                                                      const std::vector<std::size_t>& visible) const {
  if (state.active) {
    for (std::size_t p = 0; p < visible.size(); ++p) {
      const TableRow& row = rows[visible[p]];
      if (row.key == *state.active && !row.disabled) return p;
    }
  }
  // The first enabled row stands in only while neither the app nor the user has settled the active
  // row. A choice of no active row is thus respected.
  if (active.has_value() || state.active || state.active_chosen) return std::nullopt;
  for (std::size_t p = 0; p < visible.size(); ++p) {
    if (!rows[visible[p]].disabled) return p;
  }
  return std::nullopt;
}

// Adds up the larger of width and title per column, then the separators, with a floor of 16 before
// the border. Columns needing 8 and 12 give 21, or 23 with a border. Widths the user has dragged
// are not counted.
std::uint16_t DataTable::natural_width(const text::TextMetrics& metrics) const {
  const std::vector<std::size_t> visible = visible_columns();
  std::uint64_t sum = 0;
  for (std::size_t c : visible) {
    const std::uint64_t title =
        std::min<std::uint64_t>(render::text::display_width_with(metrics.tab_width, metrics.east_asian,
                                                                 columns[c].title),
                                0xFFFF);
    sum += std::max<std::uint64_t>(columns[c].width, title);
  }
  if (!visible.empty()) sum += visible.size() - 1;
  std::uint16_t width = std::max<std::uint16_t>(cells::cap(sum), 16);
  if (border) width = cells::cap(std::uint32_t{width} + 2);
  return width;
}

std::string DataTable::header_label(std::size_t column) const {
  std::string label = columns[column].title;
  if (sort_column && *sort_column == columns[column].name) label += sort_descending ? " v" : " ^";
  return label;
}

// No theme is available here, so text is measured with default metrics; size_hint_in uses those of
// the theme.
SizeSpec DataTable::size_spec() const {
  return SizeSpec{1.0F, std::nullopt, height, natural_width(text::TextMetrics{}), height};
}

SizeHint DataTable::size_hint() const {
  SizeHint hint = SizeHint::from_spec(size_spec());
  hint.fixed_width = natural_width(text::TextMetrics{});
  return hint;
}

SizeHint DataTable::size_hint_in(const LayoutCtx& ctx) const {
  SizeHint hint = SizeHint::from_spec(size_spec());
  const std::uint16_t natural = natural_width(widgets::metrics_of(ctx.theme));
  hint.fixed_width = natural;
  hint.content_width = natural;
  return hint;
}

MeasuredSize DataTable::measure(AvailableSize available, const LayoutCtx& ctx) const {
  return measure_hint(size_hint_in(ctx), available);
}

FocusPolicy DataTable::focus_policy() const {
  if (disabled) return FocusPolicy::none();
  const std::vector<std::size_t> visible = visible_rows();
  // A filter that leaves no enabled row also takes away the table's ability to be focused.
  const bool any = std::ranges::any_of(visible, [&](std::size_t i) { return !rows[i].disabled; });
  return any ? FocusPolicy::focusable_list() : FocusPolicy::none();
}

std::optional<std::string_view> DataTable::key() const {
  return stable_key ? std::optional<std::string_view>(*stable_key) : std::nullopt;
}

// Must run before the state is read for drawing or input. An `active` or `selected` set by the app
// overwrites the stored value on each sync; otherwise the stored value is kept and tidied.
void DataTable::sync_state(SyncCtx& ctx) const {
  if (ctx.phase == SyncPhase::Unmounted) return;
  auto& state = ctx.store().state_mut<DataTableState>(ctx.id);
  if (ctx.phase == SyncPhase::Mounted) {
    // Defaults apply on mounting alone, so later syncs do not undo what the user did.
    if (default_active) {
      state.active = *default_active;
      state.active_chosen = true;
    }
    state.selected.replace(default_selected);
  }
  if (!active) {
    // last_active is filled when the app held the value at the previous sync. Once the app lets
    // go, that value carries on as the table's own, and the exchange makes this happen one time.
    if (auto last = std::exchange(state.last_active, std::nullopt)) {
      state.active = std::move(*last);
      state.active_chosen = true;
    } else if (state.active &&
               std::ranges::none_of(rows, [&](const TableRow& row) { return row.key == *state.active; })) {
      // The active row was removed from `rows`, so the first enabled visible row takes over. A row
      // that is merely filtered out keeps its place.
      const std::vector<std::size_t> visible = visible_rows();
      const auto it = std::ranges::find_if(visible, [&](std::size_t i) { return !rows[i].disabled; });
      state.active = it == visible.end() ? std::nullopt : std::optional(rows[*it].key);
    }
  } else {
    state.active = *active;
    state.active_chosen = true;
  }
  if (!selected) {
    if (auto last = std::exchange(state.last_selected, std::nullopt)) {
      state.selected.replace(std::move(*last));
    } else {
      // Forgets selected keys whose rows no longer exist.
      state.selected.retain([&](const std::string& k) {
        return std::ranges::any_of(rows, [&](const TableRow& row) { return row.key == k; });
      });
    }
  } else {
    state.selected.replace(*selected);
  }
  // Runs after both branches, so app-supplied selections are also cut to one key in single-select
  // mode.
  if (!multi_select) state.selected.truncate(1);
  // Recorded last, so the next sync sees the selection as it stood after trimming.
  state.last_active = active;
  state.last_selected = selected ? std::optional(state.selected.to_vector()) : std::nullopt;
}

void DataTable::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  const Theme& theme = *ctx.theme;
  const bool focused = ctx.is_focused();
  const auto style_of = [&](PaletteStyle s) { return convert_style(theme.style(s)); };
  const render::Style base =
      convert_style(merge_style(theme.style(disabled ? PaletteStyle::input_muted : PaletteStyle::panel), style));
  const render::Style active_style =
      focused && focus_style ? convert_style(*focus_style)
                             : style_of(focused ? PaletteStyle::selected_focused : PaletteStyle::selected);
  const render::Style header = style_of(PaletteStyle::panel_title);
  const render::Style hint = style_of(PaletteStyle::text_muted);
  const render::Style disabled_row = style_of(PaletteStyle::input_muted);
  const render::Style selected_row = style_of(PaletteStyle::selected);
  chunk.fill(0, 0, area.width, area.height, U' ', base);
  Rect inner{0, 0, area.width, area.height};
  if (border) {
    // A border needs two cells in both directions; below that, the subtractions for `inner` would
    // wrap.
    if (area.width < 2 || area.height < 2) return;
    draw_border(chunk, *border, style_of(focused ? PaletteStyle::border_focused : PaletteStyle::border));
    inner = Rect{1, 1, static_cast<std::uint16_t>(area.width - 2), static_cast<std::uint16_t>(area.height - 2)};
  }
  if (inner.width == 0 || inner.height == 0) return;
  const text::TextMetrics metrics = chunk.buffer().metrics();
  const DataTableState& state = ctx.state<DataTableState>();
  const std::vector<std::size_t> cols = visible_columns();
  if (cols.empty()) {
    (void)chunk.set_string(inner.x, inner.y, text::clip_text_to_width("Add columns to render a table", metrics, inner.width),
                           hint);
    return;
  }
  const std::vector<std::uint16_t> widths = column_widths(cols, inner.width, state);
  if (widths.empty()) return;
  // Draws one line of cells with separators. text_of receives an index into `columns`, while `lit`
  // is a position in `cols`, the one cell to draw in the active style.
  const auto draw_line = [&](std::uint16_t y, const auto& text_of, const render::Style& line,
                             std::optional<std::size_t> lit) {
    // Kept in 32 bits so that wide columns cannot wrap it; the loop stops before x leaves the
    // 16-bit range.
    std::uint32_t x = inner.x;
    for (std::size_t i = 0; i < cols.size() && x < 0xFFFF; ++i) {
      const std::string shown = text::slice_columns(text_of(cols[i]), metrics, 0, widths[i]);
      const std::size_t used = render::text::display_width_with(metrics.tab_width, metrics.east_asian, shown);
      const render::Style& s = lit == i ? active_style : line;
      chunk.fill(static_cast<std::uint16_t>(x), y, widths[i], 1, U' ', s);
      (void)chunk.set_string(static_cast<std::uint16_t>(x), y, pad_cell(shown, used, widths[i], columns[cols[i]].align),
                             s);
      x += widths[i];
      if (i + 1 < cols.size() && x < 0xFFFF) {
        (void)chunk.set_char(static_cast<std::uint16_t>(x), y, U'|', line);
        ++x;
      }
    }
  };
  std::uint16_t top = inner.y;
  std::uint16_t body = inner.height;
  if (show_header) {
    draw_line(inner.y, [&](std::size_t c) { return header_label(c); }, header, std::nullopt);
    if (inner.height == 1) return;
    const auto sep = static_cast<std::uint16_t>(inner.y + 1);
    chunk.fill(inner.x, sep, inner.width, 1, U'-', hint);
    // Puts a plus under each separator: with inner.x at 1 and a first width of 8, it falls on
    // column 9.
    std::uint32_t gap = inner.x;
    for (std::size_t i = 0; i + 1 < widths.size(); ++i) {
      gap += widths[i];
      if (gap < 0xFFFF) (void)chunk.set_char(static_cast<std::uint16_t>(gap), sep, U'+', hint);
      ++gap;
    }
    if (inner.height == 2) return;
    top = static_cast<std::uint16_t>(inner.y + 2);
    body = static_cast<std::uint16_t>(inner.height - 2);
  }
  const std::vector<std::size_t> visible = visible_rows();
  if (visible.empty()) {
    (void)chunk.set_string(inner.x, top, text::clip_text_to_width(empty_text, metrics, inner.width), hint);
    return;
  }
  const std::optional<std::size_t> a = active_position(state, visible);
  // The stored offset may lie past the end after rows were removed or filtered, so it is clamped
  // before the active row is scrolled into view. The result is used for this frame and not written
  // back.
  std::size_t offset = std::min(state.scroll, visible.size() - 1);
  if (a) offset = scroll_to_visible(offset, *a, body);
  for (std::size_t j = 0; j < body && offset + j < visible.size(); ++j) {
    const std::size_t p = offset + j;
    const TableRow& row = rows[visible[p]];
    const bool is_active = a == p;
    // Disabled wins over active, and active over selected. With cell navigation the active row
    // keeps its plain or selected look, and one cell is lit instead.
    const render::Style& line = row.disabled                          ? disabled_row
                                : is_active && !cell_navigation       ? active_style
                                : state.selected.contains(row.key)    ? selected_row
                                                                      : base;
    const auto y = static_cast<std::uint16_t>(top + j);
    chunk.fill(inner.x, y, inner.width, 1, U' ', line);
    std::optional<std::size_t> lit;
    // Columns may have been hidden since the position was stored.
    if (is_active && cell_navigation) lit = std::min(state.active_column, cols.size() - 1);
    draw_line(y, [&](std::size_t c) { return std::string(cell(visible[p], c)); }, line, lit);
  }
}

}  // namespace vantok::tui
