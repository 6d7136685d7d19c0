/*
 * Shows a tree of entries as a flat list of rows, with a cursor, folding and selection driven by
 * keys, wheel and clicks. Events and draws rebuild the rows from the entries and the expanded ids
 * in FileExplorerState, so row indices are not kept between calls; the cursor is stored as an id
 * and looked up again by active_row. handle_event deals with the mouse and hands keys, and the
 * folding or opening part of a click, to handle_key. render only reads the state and works out the
 * scroll offset anew.
 */
#include "vantok/tui/widgets/collections/file_explorer.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/layout/wheel_step.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "widgets/widget_support.hpp"

namespace vantok::tui {
namespace {

using render::KeyCode;
using Kind = render::KeyCode::Kind;

// Walks depth first, so a folder's children follow it directly, one level deeper. The parent is a
// view into the entry's own id, so the entries must outlive the rows. A disabled entry still lists
// its children when its id is expanded.
void flatten(const std::vector<ExplorerEntry>& entries, const std::unordered_set<std::string>& expanded,
             std::optional<std::string_view> parent, std::size_t depth, std::vector<ExplorerRow>& out) {
  for (const ExplorerEntry& e : entries) {
    const bool open = expanded.contains(e.id);
    out.push_back(ExplorerRow{e.id, e.label, parent, depth, open, e.disabled, e.kind});
    if (open) flatten(e.children, expanded, std::string_view(e.id), depth + 1, out);
  }
}

// Looks into closed folders too, so it can be true while no visible row is enabled. active_row
// then finds nothing and the event code returns early.
bool any_enabled(const std::vector<ExplorerEntry>& entries) {
  return std::ranges::any_of(entries, [](const ExplorerEntry& e) { return !e.disabled || any_enabled(e.children); });
}

std::optional<std::size_t> first_enabled(const std::vector<ExplorerRow>& rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!rows[i].disabled) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> last_enabled(const std::vector<ExplorerRow>& rows) {
  for (std::size_t i = rows.size(); i-- > 0;) {
    if (!rows[i].disabled) return i;
  }
  return std::nullopt;
}

// Falls back to the first enabled row when the stored id is gone, disabled or inside a closed
// folder. An empty result means no visible row can take the cursor.
std::optional<std::size_t> active_row(const std::vector<ExplorerRow>& rows, const FileExplorerState& state) {
  if (state.active) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].id == *state.active && !rows[i].disabled) return i;
    }
  }
  return first_enabled(rows);
}

// A page move may land on a disabled row: take the next enabled one after
// it, else the last enabled one before it, so the cursor stays visible.
std::size_t enabled_near(const std::vector<ExplorerRow>& rows, std::size_t t) {
  // With six rows of which 4 and 5 are disabled, t = 4 finds nothing here, and the second loop
  // walks back from 3.
  for (std::size_t i = t; i < rows.size(); ++i) {
    if (!rows[i].disabled) return i;
  }
  for (std::size_t i = std::min(t, rows.size()); i-- > 0;) {
    if (!rows[i].disabled) return i;
  }
  return t;
}

// Every marker is two columns wide, like one indent level; the click test in handle_event relies
// on both.
std::string_view marker(const ExplorerRow& row) {
  if (row.kind == EntryKind::Leaf) return "  ";
  if (!row.expanded) return "+ ";
  return row.kind == EntryKind::Folder ? "- " : "~ ";
}

}  // namespace

std::vector<ExplorerRow> FileExplorer::visible_rows(const std::vector<ExplorerEntry>& entries,
                                                    const std::unordered_set<std::string>& expanded) {
  std::vector<ExplorerRow> rows;
  flatten(entries, expanded, std::nullopt, 0, rows);
  return rows;
}

SizeSpec FileExplorer::size_spec() const { return SizeSpec{1.0F, std::nullopt, height, 24, height}; }

MeasuredSize FileExplorer::measure(AvailableSize available, const LayoutCtx&) const {
  return measure_hint(size_hint(), available);
}

FocusPolicy FileExplorer::focus_policy() const {
  return !disabled && any_enabled(entries) ? FocusPolicy::focusable_list() : FocusPolicy::none();
}

std::optional<std::string_view> FileExplorer::key() const {
  return stable_key ? std::optional<std::string_view>(*stable_key) : std::nullopt;
}

// Applies one key to the cursor row. The target starts as the current row, so an arrow with
// nowhere to go keeps the cursor yet still counts as handled, while a key that returns early stays
// unhandled.
void FileExplorer::handle_key(const render::KeyEvent& key, EventCtx& ctx, std::size_t page) const {
  auto& state = ctx.state_mut<FileExplorerState>();
  std::vector<ExplorerRow> rows = visible_rows(entries, state.expanded);
  const std::optional<std::size_t> current = active_row(rows, state);
  if (!current) return;
  const std::size_t c = *current;
  // A copy, because rows is rebuilt further down and this row is still compared with the new
  // cursor row.
  const ExplorerRow row = rows[c];
  const std::string id(row.id);
  std::size_t target = c;
  Message open, expand, selection;
  switch (key.code.kind()) {
    case Kind::Enter:
      if (row.kind == EntryKind::Leaf) {
        state.selected.select_only(id);
        if (on_open) open = on_open(id);
      } else if (row.kind == EntryKind::Folder) {
        // erase returns the number of ids removed, so 0 means the folder was closed and is now
        // opened.
        if (!state.expanded.erase(id)) state.expanded.insert(id);
      } else {
        // Enter does not close a lazy folder: an open one stays open and on_expand is called
        // again.
        state.expanded.insert(id);
        if (on_expand) expand = on_expand(id);
      }
      break;
    case Kind::Left:
      // An open folder closes first; only a leaf or a closed folder sends the cursor up to its
      // parent.
      if (row.kind != EntryKind::Leaf && row.expanded) {
        state.expanded.erase(id);
      } else if (row.parent) {
        const auto it = std::ranges::find_if(rows, [&](const ExplorerRow& r) { return r.id == *row.parent; });
        if (it != rows.end()) target = static_cast<std::size_t>(it - rows.begin());
      }
      break;
    case Kind::Right:
      if (row.kind != EntryKind::Leaf) state.expanded.insert(id);
      if (row.kind == EntryKind::LazyFolder && on_expand) expand = on_expand(id);
      break;
    case Kind::Up:
      for (std::size_t i = c; i-- > 0;) {
        if (!rows[i].disabled) {
          target = i;
          break;
        }
      }
      break;
    case Kind::Down:
      for (std::size_t i = c + 1; i < rows.size(); ++i) {
        if (!rows[i].disabled) {
          target = i;
          break;
        }
      }
      break;
    case Kind::Home: target = first_enabled(rows).value_or(c); break;
    case Kind::End: target = last_enabled(rows).value_or(c); break;
    // The test keeps the unsigned subtraction from wrapping: c = 2 with a page of 5 gives row 0.
    case Kind::PageUp: target = enabled_near(rows, c > page ? c - page : 0); break;
    case Kind::PageDown: target = enabled_near(rows, std::min(c + page, rows.size() - 1)); break;
    case Kind::Char:
      if (key.code.character() != U' ' || !multi_select) return;
      state.selected.toggle(id);
      if (on_selection_change) selection = on_selection_change(state.selected.to_vector());
      break;
    default: return;
  }
  // Folding changes only the rows below c, so with unique ids the target index still names the
  // same row in the new list.
  rows = visible_rows(entries, state.expanded);
  const std::size_t index = std::min(target, rows.size() - 1);
  const bool moved = rows[index].id != row.id;
  state.active = std::string(rows[index].id);
  state.scroll = scroll_to_visible(state.scroll, index, page);
  ctx.handled = true;
  // The highlight goes out only when the cursor changed rows, and ahead of the others, of which
  // the switch sets at most one.
  if (moved && on_highlight) widgets::emit(ctx, on_highlight(*state.active));
  widgets::emit(ctx, std::move(open));
  widgets::emit(ctx, std::move(expand));
  widgets::emit(ctx, std::move(selection));
}

void FileExplorer::handle_event(const Event& event, EventCtx& ctx) const {
  if (widgets::is_key_release(event) || ctx.phase != EventPhase::Target || disabled || entries.empty() ||
      !any_enabled(entries)) {
    return;
  }
  const bool bordered = border.has_value();
  const std::uint16_t body = ctx.content_rows(bordered, height, 0);
  // At least 1, so page keys still move and scrolling has a window when no content row is left.
  // The mouse code needs a real row and stops on a body of 0.
  const std::size_t page = std::max<std::size_t>(body, 1);
  if (const auto* key = widgets::key_press(event)) {
    handle_key(*key, ctx, page);
    return;
  }
  const auto* mouse = widgets::mouse_of(event);
  if (mouse == nullptr || body == 0) return;
  auto& state = ctx.state_mut<FileExplorerState>();
  const std::vector<ExplorerRow> rows = visible_rows(entries, state.expanded);
  const std::optional<std::size_t> current = active_row(rows, state);
  if (!current) return;
  const std::size_t c = *current;
  std::size_t target = 0;
  std::size_t offset = 0;
  bool click = false;
  std::uint16_t x = 0;
  if (mouse->kind == render::MouseEventKind::ScrollDown || mouse->kind == render::MouseEventKind::ScrollUp) {
    const std::int64_t delta = mouse->kind == render::MouseEventKind::ScrollDown ? 3 : -3;
    // The predicate keeps the wheel from choosing a disabled row as the cursor.
    const auto step =
        wheel_step(state.scroll, c, rows.size(), body, delta, [&](std::size_t i) { return !rows[i].disabled; });
    if (!step) return;
    target = step->selected;
    offset = step->offset;
  } else if (widgets::is_left(*mouse, render::MouseEventKind::Press)) {
    const auto p = ctx.pointer_in_content(event, bordered ? 1 : 0, 0);
    if (!p) return;
    // The same offset that render computes, not the stored one, which may be stale. With an offset
    // of 10, a click on content row 3 means row 13.
    offset = scroll_to_visible(std::min(state.scroll, rows.size() - 1), c, body);
    target = offset + p->row;
    if (target >= rows.size() || rows[target].disabled) return;
    click = true;
    x = p->column;
  } else {
    return;
  }
  const ExplorerRow row = rows[target];
  state.active = std::string(row.id);
  state.scroll = offset;
  ctx.handled = true;
  // At depth 2 the marker sits in columns 4 and 5. The wheel leaves x at 0, which does no harm
  // because both uses also require a click.
  const bool on_marker = row.kind != EntryKind::Leaf && x >= 2 * row.depth && x < 2 * row.depth + 2;
  Message selection;
  // With multi_select a click on the label toggles the selection and does nothing else; only a
  // click on the marker goes on to fold the folder.
  if (click && multi_select && !on_marker) {
    state.selected.toggle(row.id);
    if (on_selection_change) selection = on_selection_change(state.selected.to_vector());
  }
  if (on_highlight) widgets::emit(ctx, on_highlight(*state.active));
  widgets::emit(ctx, std::move(selection));
  if (click && (on_marker || !multi_select)) {
    // Left is sent for an open folder because Enter would not close a lazy one. The cursor is
    // already on this row, so handle_key does not emit a second highlight.
    const bool collapse = row.kind != EntryKind::Leaf && row.expanded;
    handle_key(render::key_press(collapse ? KeyCode(Kind::Left) : KeyCode(Kind::Enter)), ctx, page);
  }
}

void FileExplorer::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  const Theme& theme = *ctx.theme;
  const bool focused = ctx.is_focused();
  const render::Style base = convert_style(merge_style(theme.style(PaletteStyle::panel), style));
  const render::Style active_style = convert_style(
      focused && focus_style ? *focus_style
                             : theme.style(focused ? PaletteStyle::selected_focused : PaletteStyle::selected));
  const render::Style selected_style = convert_style(theme.style(PaletteStyle::selected));
  const render::Style disabled_style = convert_style(theme.style(PaletteStyle::input_muted));
  const render::Style hint = convert_style(theme.style(PaletteStyle::text_muted));
  // Painted before the border size check, so an area too small for its border still gets the
  // background.
  fill_background(chunk, base);
  Rect inner{0, 0, area.width, area.height};
  if (border) {
    if (area.width < 2 || area.height < 2) return;
    draw_border(chunk, *border,
                convert_style(theme.style(focused ? PaletteStyle::border_focused : PaletteStyle::border)));
    inner = Rect{1, 1, static_cast<std::uint16_t>(area.width - 2), static_cast<std::uint16_t>(area.height - 2)};
  }
  if (inner.width == 0 || inner.height == 0) return;
  const FileExplorerState& state = ctx.state<FileExplorerState>();
  const std::vector<ExplorerRow> rows = visible_rows(entries, state.expanded);
  if (rows.empty()) {
    (void)chunk.set_string(inner.x, inner.y, text::clip_text_to_width("No files", chunk.buffer().metrics(), inner.width),
                           hint);
    return;
  }
  const std::optional<std::size_t> active = active_row(rows, state);
  std::size_t offset = std::min(state.scroll, rows.size() - 1);
  // The offset is only used for this draw. It keeps the cursor row in view after the list shrank
  // or the window was resized, without touching the state.
  if (active) offset = scroll_to_visible(offset, *active, inner.height);
  for (std::size_t j = 0; j < inner.height && offset + j < rows.size(); ++j) {
    const std::size_t i = offset + j;
    const ExplorerRow& row = rows[i];
    // Disabled wins over the cursor, and the cursor over the selection.
    const render::Style& line = row.disabled                ? disabled_style
                                : active && *active == i    ? active_style
                                : state.selected.contains(row.id) ? selected_style
                                                                  : base;
    const auto y = static_cast<std::uint16_t>(inner.y + j);
    // The whole row is filled first, so the highlight also spans the cells right of the label.
    chunk.fill(inner.x, y, inner.width, 1, U' ', line);
    std::string text(2 * row.depth, ' ');
    text += marker(row);
    const std::size_t lead = render::text::display_width(text);
    // An inner width of 10 at depth 2 leaves 4 columns for the label after 4 of indent and 2 of
    // marker; a lead as wide as the row leaves 0 instead of wrapping.
    const std::uint64_t room = inner.width > lead ? inner.width - lead : 0;
    text += text::clip_text_to_width(row.label, chunk.buffer().metrics(), room);
    // A deep indent alone may pass the inner width; the border stays.
    (void)chunk.set_string(inner.x, y, text::clip_text_to_width(text, chunk.buffer().metrics(), inner.width), line);
  }
}

}  // namespace vantok::tui
