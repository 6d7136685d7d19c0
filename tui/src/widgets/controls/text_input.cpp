/*
 * Edits and draws a one-line text field whose text belongs to the application. sync_state brings
 * the stored state in line with value; handle_event then changes that state through an EditBuffer
 * or, for the mouse, through position_cursor, and reports new text by message. Cursor and anchor
 * are byte offsets into the text, while scroll is a display column, so much of the code converts
 * between the two. The masked variant shows one bullet per grapheme and converts by counting
 * graphemes. render draws value rather than the stored text and leaves the state unchanged.
 */
#include "vantok/tui/widgets/controls/text_input.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/edit_buffer.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/transition_ctx.hpp"
#include "vantok/tui/widget_store.hpp"
#include "widgets/widget_support.hpp"

namespace vantok::tui {
namespace {

constexpr std::string_view kBullet = "\u2022";

// Counts the graphemes that start before the offset, so an offset inside a grapheme counts that
// one too. Offsets past the end are cut to the text's length.
std::size_t graphemes_before(std::string_view text, std::size_t offset) {
  std::size_t n = 0;
  for (auto it = render::text::Graphemes(text).begin(); it.offset() < std::min(offset, text.size()); ++it) ++n;
  return n;
}

std::string bullets(std::string_view text) {
  std::string out;
  for (std::size_t i = graphemes_before(text, text.size()); i > 0; --i) out += kBullet;
  return out;
}

std::size_t bullet_width(const text::TextMetrics& m) {
  return render::text::display_width_with(m.tab_width, m.east_asian, kBullet);
}

// A masked field must not measure the real text: its columns are the number of bullets times the
// bullet's width, which depends on the east_asian setting.
std::size_t cursor_column(std::string_view text, std::size_t cursor, const text::TextMetrics& m,
                          TextInputVariant variant) {
  if (variant == TextInputVariant::Masked) return graphemes_before(text, cursor) * bullet_width(m);
  return render::text::width_before(m.tab_width, m.east_asian, text, cursor);
}

// The start of the grapheme covering display column `column`; past the end,
// the text's length.
std::size_t byte_at_column(std::string_view text, std::size_t column, const text::TextMetrics& m) {
  std::size_t at = 0;
  for (auto it = render::text::Graphemes(text).begin(); it.offset() < text.size(); ++it) {
    // The running column is passed in because a tab's width depends on where it starts. For a, a
    // two-column grapheme and b, column 2 gives the offset of the wide grapheme, as the sum goes
    // 1, 3.
    at += render::text::grapheme_width(m.tab_width, m.east_asian, *it, at);
    if (at > column) return it.offset();
  }
  return text.size();
}

// The way back from a grapheme count to a byte offset, used for clicks in a masked field. An index
// past the last grapheme gives the text's length.
std::size_t grapheme_start(std::string_view text, std::size_t index) {
  std::size_t n = 0;
  for (auto it = render::text::Graphemes(text).begin(); it.offset() < text.size(); ++it, ++n) {
    if (n == index) return it.offset();
  }
  return text.size();
}

// The window's first column after the cursor was brought into view.
std::size_t follow(std::size_t column, std::size_t scroll, std::size_t width) {
  if (column < scroll) return column;
  // The cursor becomes the last visible column: with width 10 and scroll 5, column 15 gives 6, so
  // columns 6 to 15 show.
  if (column >= scroll + width) return column - width + 1;
  return scroll;
}

}  // namespace

// Draws the display columns from scroll up to scroll + width. The selection is given in bytes of a
// larger text in which this span starts at base, so base is added before comparing.
void draw_text_span(render::Chunk& chunk, std::uint16_t x, std::uint16_t y, std::string_view text, std::size_t base,
                    std::optional<ByteRange> selection, std::size_t scroll, std::size_t width,
                    const ThemeStyle& plain, const ThemeStyle& selection_style) {
  const text::TextMetrics m = chunk.buffer().metrics();
  // Stops at SIZE_MAX instead of wrapping, which would put the end before the start.
  const std::size_t end = scroll > SIZE_MAX - width ? SIZE_MAX : scroll + width;
  const render::Style style = convert_style(plain);
  const render::Style picked = convert_style(merge_style(plain, selection_style));
  std::size_t column = 0;
  for (auto it = render::text::Graphemes(text).begin(); it.offset() < text.size(); ++it) {
    if (column >= end) break;
    const std::string_view g = *it;
    const std::size_t w = render::text::grapheme_width(m.tab_width, m.east_asian, g, column);
    const std::size_t start = column;
    column += w;
    // Graphemes left of the window are skipped only after their width was added, since later
    // columns and tab stops depend on it.
    if (w == 0 || column <= scroll) continue;
    const std::size_t at = it.offset() + base;
    const bool selected = selection && at >= selection->first && at < selection->second;
    const render::Style& s = selected ? picked : style;
    const auto cx = static_cast<std::uint16_t>(x + (std::max(start, scroll) - scroll));
    // A wide grapheme cut by a window edge cannot be drawn in part, so its visible cells become
    // blanks. With scroll 1, a two-column grapheme at column 0 leaves one blank in the first cell.
    if (start < scroll || column > end || g == "\t") {
      const std::size_t visible = std::min(column, end) - std::max(start, scroll);
      chunk.fill(cx, y, static_cast<std::uint16_t>(visible), 1, U' ', s);
    } else {
      (void)chunk.set(cx, y, render::Stylized::from_grapheme(g, s));
    }
  }
}

void draw_underline(render::Chunk& chunk, BorderKind kind, const render::Style& style) {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  char32_t glyph = U'\u2500';
  switch (kind) {
    case BorderKind::Blank: glyph = U' '; break;
    case BorderKind::Double: glyph = U'\u2550'; break;
    case BorderKind::Thick: glyph = U'\u2501'; break;
    case BorderKind::Plain:
    case BorderKind::Rounded: break;
  }
  const text::TextMetrics m = chunk.buffer().metrics();
  std::string s;
  render::text::append_utf8(s, glyph);
  // One glyph goes into each cell, so a line character that is not exactly one column wide under
  // the current metrics is replaced by a hyphen.
  if (render::text::display_width_with(m.tab_width, m.east_asian, s) != 1) glyph = U'-';
  for (std::uint16_t x = 0; x < area.width; ++x) (void)chunk.set_char(x, area.height - 1, glyph, style);
}

std::uint16_t TextInput::inner_width(std::uint16_t width) const { return cells::sub(width, 2 * inset()); }

// Returns the scroll that moves the window just far enough to show the cursor, or the old scroll
// if it is in view already. A width of 0 counts as 1, so there is always a column to show.
std::size_t TextInput::scroll_for_cursor(std::string_view text, std::size_t cursor, std::size_t scroll,
                                         std::size_t width, const text::TextMetrics& metrics,
                                         TextInputVariant variant) {
  const std::size_t column = cursor_column(text, cursor, metrics, variant);
  if (column < scroll) return column;
  const std::size_t w = std::max<std::size_t>(width, 1);
  const std::size_t end = scroll > SIZE_MAX - w ? SIZE_MAX : scroll + w;
  return column >= end ? column - w + 1 : scroll;
}

void TextInput::sync_state(SyncCtx& ctx) const {
  if (ctx.phase == SyncPhase::Unmounted) return;
  auto& state = ctx.store().state_mut<TextInputState>(ctx.id);
  // After an edit the stored text is ahead of value. If the application takes the edit over, both
  // are equal and nothing is reset; if it keeps or sets another text, that one wins, and a running
  // drag ends because its offsets belonged to the old text.
  if (!state.text || *state.text != value) {
    state.text = value;
    state.dragging = false;
  }
  // Done on every sync, as an offset from the old text may fall inside a grapheme of the new one.
  state.cursor = render::text::snap_offset(value, state.cursor);
  if (state.anchor) state.anchor = render::text::snap_offset(value, *state.anchor);
}

// Moves the cursor to the pointer and returns whether the event was used. The origin is the
// anchor, or else the cursor, from before the event; it is the fixed end of a drag selection.
bool TextInput::position_cursor(const render::MouseEvent& mouse, const Event& event, EventCtx& ctx,
                                TextInputState& state, std::size_t origin) const {
  // Only a press on the text row inside the field, or a drag while one runs.
  const std::optional<Offset> p = ctx.pointer_in_inner(event);
  const std::optional<Rect> rect = ctx.bounds_rect();
  const std::uint16_t inner = inner_width(rect ? rect->width : 24);
  if (!p || inner == 0) return false;
  const std::int64_t left = inset();
  const bool press = widgets::is_left(mouse, render::MouseEventKind::Press) && p->y == 1 && p->x >= left &&
                     p->x < left + inner;
  // A drag may leave the field, even its row, but must have begun with a press inside it.
  const bool drag = widgets::is_left(mouse, render::MouseEventKind::Drag) && state.dragging;
  if (!press && !drag) return false;
  const text::TextMetrics m = widgets::metrics_of(ctx.theme);
  const std::string text = state.text.value_or(value);
  const std::size_t old_cursor = render::text::snap_offset(text, state.cursor);
  // Starts from the window as render shows it, so the pointer column maps to the grapheme on
  // screen.
  std::size_t scroll = follow(cursor_column(text, old_cursor, m, variant), state.scroll, inner);
  // Beyond an edge each drag event scrolls by one column, and the target is clamped to that edge.
  // With scroll 4 and an inner width of 10, a pointer past the right gives scroll 5 and target 14.
  if (drag && p->x < left) scroll = scroll > 0 ? scroll - 1 : 0;
  if (drag && p->x >= left + inner) ++scroll;
  const std::size_t target = scroll + static_cast<std::size_t>(std::clamp<std::int64_t>(p->x - left, 0, inner - 1));
  std::size_t cursor = 0;
  if (variant == TextInputVariant::Masked) {
    cursor = grapheme_start(text, target / std::max<std::size_t>(bullet_width(m), 1));
  } else {
    cursor = byte_at_column(text, target, m);
  }
  // Stays empty for a plain press, which drops the selection. The first drag event then takes the
  // pressed position as origin, and storing it as anchor keeps it fixed for the rest of the drag.
  std::optional<std::size_t> anchor;
  if (drag) {
    anchor = render::text::snap_offset(text, origin);
  } else if (mouse.modifiers.contains(render::KeyModifiers::SHIFT)) {
    // A shift press extends the existing selection, or starts one at the old cursor.
    anchor = state.anchor ? state.anchor : std::optional(old_cursor);
  }
  state.cursor = cursor;
  state.anchor = anchor;
  state.scroll = scroll_for_cursor(text, cursor, scroll, inner, m, variant);
  state.text = text;
  state.dragging = true;
  ctx.handled = true;
  return true;
}

void TextInput::handle_event(const Event& event, EventCtx& ctx) const {
  if (widgets::is_key_release(event) || ctx.phase != EventPhase::Target) return;
  auto& state = ctx.state_mut<TextInputState>();
  if (std::holds_alternative<render::FocusLost>(event) || disabled) {
    state.dragging = false;
    return;
  }
  if (const auto* mouse = widgets::mouse_of(event)) {
    const std::size_t origin = state.anchor.value_or(state.cursor);
    // Cleared first, so a press outside the text row ends an old drag; position_cursor sets it
    // again for a press inside.
    if (widgets::is_left(*mouse, render::MouseEventKind::Press)) state.dragging = false;
    if (widgets::is_left(*mouse, render::MouseEventKind::Release)) {
      // A release is claimed only if it ends a drag of this field.
      if (state.dragging) ctx.handled = true;
      state.dragging = false;
      return;
    }
    position_cursor(*mouse, event, ctx, state, origin);
    return;
  }
  const text::TextMetrics m = widgets::metrics_of(ctx.theme);
  const std::optional<Rect> rect = ctx.bounds_rect();
  const std::uint16_t inner = inner_width(rect ? rect->width : 24);
  EditBuffer buffer(state.text.value_or(value), state.cursor, state.anchor);
  // Edits move the window that is on screen. The stored one can be stale:
  // when the app replaced a long text by a short one, it still points past
  // the new text and would hide what is typed next.
  const std::size_t shown_scroll = scroll_for_cursor(buffer.text(), buffer.cursor(), state.scroll, inner, m, variant);
  const EditOutcome outcome = buffer.handle_event(event, m, false);
  if (!outcome.handled) return;
  Message pending;
  // A change takes precedence: on_submit is called only when the event left the text as it was.
  if (outcome.changed) {
    if (on_change) pending = on_change(buffer.text());
  } else if (outcome.submitted && on_submit) {
    pending = on_submit(buffer.text());
  }
  // Cursor, anchor and scroll are read before take_text moves the text out of the buffer.
  state.cursor = buffer.cursor();
  state.anchor = buffer.anchor();
  state.scroll = scroll_for_cursor(buffer.text(), state.cursor, shown_scroll, inner, m, variant);
  state.text = std::move(buffer).take_text();
  state.dragging = false;
  ctx.handled = true;
  widgets::emit(ctx, std::move(pending));
}

// Moves the hover value towards 1 while the pointer is over an enabled field, and back to 0
// otherwise.
bool TextInput::update_transitions(TransitionCtx& ctx) const {
  return ctx.animate_value(widgets::kInputHover, !disabled && ctx.is_hovered() ? 1.0 : 0.0, ctx.tokens[0]);
}

void TextInput::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  // Registered before the size check, so a field too small to draw still has its area known.
  ctx.register_area(Rect{0, 0, area.width, area.height});
  if (area.width < 4 || area.height < 3) return;
  const Theme& theme = *ctx.theme;
  const bool focused = ctx.is_focused();
  const PaletteStyle palette = disabled  ? PaletteStyle::input_muted
                               : focused ? PaletteStyle::input_focused
                                         : PaletteStyle::input;
  // While focused, focus_style replaces the field's own style instead of being merged over it.
  const ThemeStyle base = merge_style(theme.style(palette), focused && focus_style ? focus_style : style);
  const ThemeStyle frame = widgets::input_frame(theme, ctx, focused, disabled);
  if (variant == TextInputVariant::Underlined) {
    draw_underline(chunk, border, convert_style(frame));
  } else {
    draw_border(chunk, border, convert_style(frame));
  }
  const std::uint16_t inner = inner_width(area.width);
  if (inner == 0) return;
  const text::TextMetrics m = chunk.buffer().metrics();
  const TextInputState& state = ctx.state<TextInputState>();
  const bool masked = variant == TextInputVariant::Masked;
  const std::string shown = masked ? bullets(value) : value;
  // Maps an offset in value to one in the drawn text. A bullet takes 3 bytes in UTF-8, so a masked
  // cursor after two graphemes lands at byte 6.
  const auto to_shown = [&](std::size_t offset) {
    return masked ? graphemes_before(value, offset) * kBullet.size() : offset;
  };
  const std::size_t cursor = to_shown(render::text::snap_offset(value, state.cursor));
  std::optional<ByteRange> selection;
  if (state.anchor) {
    const std::size_t anchor = to_shown(render::text::snap_offset(value, *state.anchor));
    // An anchor at the cursor selects nothing, so no range is made.
    if (anchor != cursor) selection = ByteRange{std::min(anchor, cursor), std::max(anchor, cursor)};
  }
  const std::size_t column = render::text::width_before(m.tab_width, m.east_asian, shown, cursor);
  const std::size_t scroll = follow(column, state.scroll, inner);
  const std::uint16_t left = inset();
  // An empty field that has focus shows the cursor; the placeholder appears only without focus.
  if (!shown.empty() || focused) {
    draw_text_span(chunk, left, 1, shown, 0, selection, scroll, inner, base, theme.style(PaletteStyle::selection_bg));
    if (!focused) return;
    std::string_view g = " ";
    if (cursor < shown.size()) g = *render::text::Graphemes(std::string_view(shown).substr(cursor)).begin();
    const std::size_t w = render::text::grapheme_width(m.tab_width, m.east_asian, g, column);
    // A grapheme that would pass the right edge is replaced by a blank under the cursor: at window
    // column 9 of 10, a two-column one would need 11.
    if (w == 0 || column - scroll + w > inner) g = " ";
    (void)chunk.set(static_cast<std::uint16_t>(left + column - scroll), 1,
                    render::Stylized::from_grapheme(g, convert_style(theme.style(PaletteStyle::inverse))));
  } else if (placeholder) {
    (void)chunk.set_string(left, 1, text::slice_columns(*placeholder, m, 0, inner),
                           convert_style(theme.style(PaletteStyle::text_subtle)));
  }
}

SizeSpec TextInput::size_spec() const { return SizeSpec{std::nullopt, std::nullopt, 3, 20, 3}; }

MeasuredSize TextInput::measure(AvailableSize available, const LayoutCtx&) const {
  return measure_hint(size_hint(), available);
}

FocusPolicy TextInput::focus_policy() const { return disabled ? FocusPolicy::none() : FocusPolicy::focusable(); }

std::optional<std::string_view> TextInput::key() const {
  return stable_key ? std::optional<std::string_view>(*stable_key) : std::nullopt;
}

}  // namespace vantok::tui
