/*
 * Draws and drives a searchable list: a query line, a rule below it, and the entries that match.
 * Key handling, mouse handling and drawing each rebuild the match list from the stored query
 * through `filtered`, then find the highlight in it by entry id. The shared state holds the query,
 * the selected id and the scroll offset. Event handlers write the resolved selection back, while
 * drawing just reads it. Positions named `p` index the filtered list, and `list[p]` indexes
 * `entries`.
 */
#include "vantok/tui/widgets/navigation/command_palette.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/layout/wheel_step.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/widgets/controls/select.hpp"
#include "widgets/widget_support.hpp"

namespace vantok::tui {
namespace {

using Kind = render::KeyCode::Kind;

// Drops the last scalar of the query.
void pop_char(std::string& query) {
  // On an empty string `size() - 1` would wrap to a huge index.
  if (query.empty()) return;
  // Walks back over UTF-8 continuation bytes to the lead byte and cuts there. For "aé" (61 C3 A9)
  // `at` starts at 2, A9 is a continuation byte, C3 at 1 is not, so resizing to 1 leaves "a".
  std::size_t at = query.size() - 1;
  while (at > 0 && (static_cast<unsigned char>(query[at]) & 0xC0) == 0x80) --at;
  query.resize(at);
}

}  // namespace

// The lowest score among the title and the keywords wins, so a close keyword can lift an entry
// whose title matches badly or not at all. The result is empty when none of them match.
std::optional<std::size_t> CommandPalette::score_entry(const PaletteEntry& entry, std::string_view query, bool fuzzy) {
  std::optional<std::size_t> best = select::match_text(entry.title, query, fuzzy);
  for (const std::string& keyword : entry.keywords) {
    const auto score = select::match_text(keyword, query, fuzzy);
    if (score && (!best || *score < *best)) best = score;
  }
  return best;
}

// Returns indices into `entries`, best match first, with disabled entries left out. Spaces around
// the query are ignored for matching but stay in the stored query.
std::vector<std::size_t> CommandPalette::filtered(std::string_view query) const {
  const std::string_view trimmed = text::trim(query);
  std::vector<std::pair<std::size_t, std::size_t>> scored;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].disabled) continue;
    if (const auto score = score_entry(entries[i], trimmed, fuzzy)) scored.emplace_back(*score, i);
  }
  // Pairs compare by score and then by index, so equal scores keep the order of `entries`. Scores
  // 2, 1, 2 for entries 0, 1, 2 give the order 1, 0, 2.
  std::ranges::sort(scored);
  std::vector<std::size_t> out;
  out.reserve(scored.size());
  for (const auto& [score, index] : scored) out.push_back(index);
  return out;
}

// Returns a position in `list`, not an index into `entries`. When the stored id is missing from
// the list, it falls back to the first enabled entry. It changes no state, which lets drawing use
// it as well.
std::optional<std::size_t> CommandPalette::find_selection(const CommandPaletteState& state,
                                                          const std::vector<std::size_t>& list) const {
  if (state.selected) {
    for (std::size_t p = 0; p < list.size(); ++p) {
      const PaletteEntry& e = entries[list[p]];
      if (!e.disabled && e.id == *state.selected) return p;
    }
  }
  for (std::size_t p = 0; p < list.size(); ++p) {
    if (!entries[list[p]].disabled) return p;
  }
  return std::nullopt;
}

// Stores the id that was actually found, so a selection that was filtered out is replaced by the
// fallback, or cleared when the list is empty. The scroll offset is left as it was; callers adjust
// it.
std::optional<std::size_t> CommandPalette::resolve_selection(CommandPaletteState& state,
                                                             const std::vector<std::size_t>& list) const {
  const std::optional<std::size_t> p = find_selection(state, list);
  state.selected = p ? std::optional(entries[list[*p]].id) : std::nullopt;
  return p;
}

// The four rows are the two borders, the query line and the rule; a title adds one. With `rows` 10
// and a title a page is 5 entries. The minimum of 1 keeps paging moving in a very low box.
std::size_t CommandPalette::page_size() const {
  const std::size_t chrome = 4 + (title ? 1 : 0);
  return rows > chrome ? rows - chrome : 1;
}

std::uint16_t CommandPalette::preferred_width() const {
  // This width counts when there are neither entries nor a title; otherwise the widest title
  // replaces it, even if narrower. With a prompt of 1 cell, a widest title of 18 and a placeholder
  // of 10, the sum is 1 + 18 + 7 = 26.
  std::size_t w = 20;
  if (!entries.empty() || title) {
    w = title ? render::text::display_width(*title) : 0;
    for (const PaletteEntry& e : entries) w = std::max(w, render::text::display_width(e.title));
  }
  const std::size_t sum =
      render::text::display_width(prompt) + std::max(w, render::text::display_width(placeholder)) + 7;
  return cells::cap(sum);
}

// The height is `rows` however many entries match, so typing does not resize the box.
SizeSpec CommandPalette::size_spec() const {
  return SizeSpec{std::nullopt, std::nullopt, rows, preferred_width(), rows};
}

SizeHint CommandPalette::size_hint() const {
  SizeHint hint = SizeHint::from_spec(size_spec());
  hint.fixed_width = preferred_width();
  return hint;
}

MeasuredSize CommandPalette::measure(AvailableSize available, const LayoutCtx&) const {
  return measure_hint(size_hint(), available);
}

FocusPolicy CommandPalette::focus_policy() const {
  return disabled ? FocusPolicy::none() : FocusPolicy::focusable_list();
}

std::optional<std::string_view> CommandPalette::key() const {
  return stable_key ? std::optional<std::string_view>(*stable_key) : std::nullopt;
}

void CommandPalette::handle_event(const Event& event, EventCtx& ctx) const {
  // Releases are dropped so that a terminal which reports them does not type each character twice.
  if (ctx.phase != EventPhase::Target || widgets::is_key_release(event) || disabled) return;
  if (const auto* key = widgets::key_press(event)) {
    handle_key(*key, ctx);
  } else if (const auto* mouse = widgets::mouse_of(event)) {
    handle_mouse(*mouse, event, ctx);
  }
}

// Resolves the highlight first, so that moves start from a valid position, then works out the new
// position and any messages, and stores and emits them at the end.
void CommandPalette::handle_key(const render::KeyEvent& key, EventCtx& ctx) const {
  auto& state = ctx.state_mut<CommandPaletteState>();
  std::vector<std::size_t> list = filtered(state.query);
  const std::optional<std::size_t> highlighted = resolve_selection(state, list);
  const Kind kind = key.code.kind();
  // `filtered` drops disabled entries, so no highlight means an empty list. Editing the query and
  // closing still work here; other keys stay unhandled. Past this block the list has at least one
  // entry, which `list.size() - 1` relies on.
  if (!highlighted) {
    if (kind == Kind::Backspace || kind == Kind::Char) {
      if (kind == Kind::Backspace) {
        pop_char(state.query);
      } else {
        render::text::append_utf8(state.query, key.code.character());
      }
      // The edit can bring matches back, so the list is rebuilt and its first entry becomes the
      // selection.
      resolve_selection(state, filtered(state.query));
      ctx.handled = true;
    } else if (kind == Kind::Esc) {
      ctx.handled = true;
      if (on_close) widgets::emit(ctx, on_close());
    }
    return;
  }
  const std::size_t page = page_size();
  std::size_t p = *highlighted;
  Message select, close;
  switch (kind) {
    case Kind::Backspace:
    case Kind::Char:
      if (kind == Kind::Backspace) {
        pop_char(state.query);
      } else {
        render::text::append_utf8(state.query, key.code.character());
      }
      // An edit moves the highlight to the best match, even if the old entry still matches. The
      // new list can be empty, which is dealt with after the switch.
      list = filtered(state.query);
      p = 0;
      break;
    case Kind::Enter:
      // The message is built here but emitted after the highlight message.
      if (on_select) select = on_select(entries[list[p]].id);
      break;
    case Kind::Up: p = p > 0 ? p - 1 : 0; break;
    case Kind::Down: p = std::min(p + 1, list.size() - 1); break;
    case Kind::Home: p = 0; break;
    case Kind::End: p = list.size() - 1; break;
    // The comparison avoids unsigned wrap: with a page of 5, position 7 goes to 2 and position 3
    // goes to 0.
    case Kind::PageUp: p = p > page ? p - page : 0; break;
    case Kind::PageDown: p = std::min(p + page, list.size() - 1); break;
    case Kind::Esc:
      if (on_close) close = on_close();
      break;
    // Returns before `handled` is set, so keys without a meaning here stay open to others.
    default: return;
  }
  ctx.handled = true;
  Message highlight;
  // An edit is the one way to arrive here with an empty list, since the other keys leave the list
  // unchanged.
  if (list.empty()) {
    state.selected.reset();
    state.scroll = 0;
  } else {
    p = std::min(p, list.size() - 1);
    state.selected = entries[list[p]].id;
    state.scroll = scroll_to_visible(state.scroll, p, page);
    // Sent for each handled key while entries are listed, even when the position did not change,
    // as with Up on the first row.
    if (on_highlight) highlight = on_highlight(*state.selected);
  }
  // The highlight goes out before the selection, so a receiver learns which entry is current
  // before it is told to act on it.
  widgets::emit(ctx, std::move(highlight));
  widgets::emit(ctx, std::move(select));
  widgets::emit(ctx, std::move(close));
}

// The wheel moves the highlight and a left press picks a row. The new position and scroll are held
// in locals until the end, so a press that misses leaves the stored scroll alone.
void CommandPalette::handle_mouse(const render::MouseEvent& mouse, const Event& event, EventCtx& ctx) const {
  const std::optional<Rect> rect = ctx.bounds_rect();
  const std::uint16_t inner = cells::sub(rect ? rect->height : rows, 2);
  const std::uint16_t header = header_rows();
  // Guards the subtraction below: a height of 10 leaves 8 inner rows, and a header of 3 then
  // leaves 5 for the list.
  if (inner <= header) return;
  const std::size_t list_rows = inner - header;
  const auto pointer = ctx.pointer_in_content(event, 1, header);
  auto& state = ctx.state_mut<CommandPaletteState>();
  const std::vector<std::size_t> list = filtered(state.query);
  const std::optional<std::size_t> highlighted = resolve_selection(state, list);
  if (!highlighted) return;
  std::size_t p = 0;
  std::size_t scroll = 0;
  bool click = false;
  if (mouse.kind == render::MouseEventKind::ScrollDown || mouse.kind == render::MouseEventKind::ScrollUp) {
    const std::int64_t delta = mouse.kind == render::MouseEventKind::ScrollDown ? 3 : -3;
    const auto step = wheel_step(state.scroll, *highlighted, list.size(), list_rows, delta,
                                 [&](std::size_t i) { return !entries[list[i]].disabled; });
    if (!step) return;
    p = step->selected;
    scroll = step->offset;
  } else if (widgets::is_left(mouse, render::MouseEventKind::Press) && pointer) {
    // Repeats the scroll calculation made in `render`, so the pressed row maps to the entry drawn
    // there. With a scroll of 4, row 2 is position 6.
    scroll = scroll_to_visible(std::min(state.scroll, list.size() - 1), *highlighted, list_rows);
    p = pointer->row + scroll;
    // A press on the blank rows below the last entry does nothing.
    if (p >= list.size() || entries[list[p]].disabled) return;
    click = true;
  } else {
    return;
  }
  const std::string& id = entries[list[p]].id;
  state.selected = id;
  state.scroll = scroll;
  ctx.handled = true;
  if (on_highlight) widgets::emit(ctx, on_highlight(id));
  if (click && on_select) widgets::emit(ctx, on_select(id));
}

void CommandPalette::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  const Theme& theme = *ctx.theme;
  const bool focused = ctx.is_focused();
  const render::Style base =
      convert_style(merge_style(theme.style(disabled ? PaletteStyle::input_muted : PaletteStyle::panel_alt), style));
  const render::Style hint = convert_style(theme.style(PaletteStyle::text_muted));
  const render::Style highlight = convert_style(
      focused ? highlight_style.value_or(theme.style(PaletteStyle::selected_focused)) : theme.style(PaletteStyle::selected));
  fill_background(chunk, base);
  if (area.width < 2 || area.height < 2) return;
  draw_border(chunk, border, convert_style(theme.style(focused ? PaletteStyle::border_focused : PaletteStyle::border)));
  const auto inner_w = static_cast<std::uint16_t>(area.width - 2);
  const auto inner_h = static_cast<std::uint16_t>(area.height - 2);
  if (inner_w == 0 || inner_h == 0) return;
  const text::TextMetrics metrics = chunk.buffer().metrics();
  const CommandPaletteState& state = ctx.state<CommandPaletteState>();
  const std::vector<std::size_t> list = filtered(state.query);
  std::uint16_t r = 1;
  if (title) {
    const render::Style title_style = convert_style(theme.style(PaletteStyle::panel_title));
    chunk.fill(1, 1, inner_w, 1, U' ', title_style);
    (void)chunk.set_string(1, 1, text::clip_text_to_width(*title, metrics, inner_w), title_style);
    r = 2;
  }
  // Rows past the inner area would cover the bottom border: a box too low
  // for its header or list shows what fits.
  const auto end = static_cast<std::uint16_t>(1 + inner_h);
  if (r >= end) return;
  chunk.fill(1, r, inner_w, 1, U' ', base);
  const std::string lead = prompt + " ";
  (void)chunk.set_string(1, r, text::clip_text_to_width(lead, metrics, inner_w), base);
  const std::size_t lead_w = render::text::display_width_with(metrics.tab_width, metrics.east_asian, lead);
  // The query is drawn if the prompt leaves room for it; without the check `inner_w - lead_w`
  // would wrap.
  if (lead_w < inner_w) {
    const bool empty = state.query.empty();
    (void)chunk.set_string(static_cast<std::uint16_t>(1 + lead_w), r,
                           text::clip_text_to_width(empty ? placeholder : state.query, metrics, inner_w - lead_w),
                           empty ? hint : base);
  }
  if (r + 1 >= end) return;
  chunk.fill(1, static_cast<std::uint16_t>(r + 1), inner_w, 1, U'-', hint);
  const auto top = static_cast<std::uint16_t>(r + 2);
  if (top >= end) return;
  if (list.empty()) {
    (void)chunk.set_string(1, top, text::clip_text_to_width(empty_text, metrics, inner_w), hint);
    return;
  }
  const std::optional<std::size_t> p = find_selection(state, list);
  const std::size_t list_rows = end - top;
  // The stored scroll can lie past the end of a list that has since shrunk, so it is clamped
  // before use. The list is not empty here.
  std::size_t first = std::min(state.scroll, list.size() - 1);
  // Uses the rows really available, which may differ from `page_size`. The result serves this
  // frame and is not stored.
  if (p) first = scroll_to_visible(first, *p, list_rows);
  for (std::size_t i = 0; i < list_rows && first + i < list.size(); ++i) {
    const bool lit = p == first + i;
    const render::Style& s = lit ? highlight : base;
    const auto y = static_cast<std::uint16_t>(top + i);
    chunk.fill(1, y, inner_w, 1, U' ', s);
    // The marker takes two cells in both forms, so titles stay aligned and the highlight shows
    // even without colour.
    const std::string line =
        (lit ? "> " : "  ") + text::clip_text_to_width(entries[list[first + i]].title, metrics, cells::sub(inner_w, 2));
    (void)chunk.set_string(1, y, line, s);
  }
}

}  // namespace vantok::tui
