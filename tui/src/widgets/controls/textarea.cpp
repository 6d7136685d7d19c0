/*
 * Implements a multi-line text editor and a single-line prompt built on it. The widget holds the
 * owner's text in value_, while cursor, anchor, scroll, drag flag and a working copy of the text
 * live in TextAreaState. handle_event edits a temporary EditBuffer made from that state, writes
 * the result back and queues a message. Rendering draws value_, not the working copy, so an edit
 * shows once the owner passes the new text back; sync_state replaces a working copy that differs
 * from value_.
 */
#include "vantok/tui/widgets/textarea.hpp"

#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/drawing.hpp"
#include "vantok/tui/edit_buffer.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/transition_ctx.hpp"
#include "vantok/tui/widgets/controls/text_input.hpp"
#include "widgets/widget_support.hpp"

namespace vantok::tui {
namespace {

using render::MouseButton;
using render::MouseEventKind;

// Newlines plus one: empty text has 1 line, and "a\n" has 2 because the cursor can stand on the
// empty line after the break.
std::uint64_t line_count(std::string_view text) {
  return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::pair<std::size_t, std::size_t> line_col(std::string_view text, const text::TextMetrics& m, std::size_t offset) {
  return render::text::cursor_line_col(m.tab_width, m.east_asian, text, offset);
}

// The first line that may be shown so that the last rows stay filled.
std::uint64_t max_scroll_y(std::string_view text, std::uint64_t rows) {
  const std::uint64_t n = line_count(text);
  return n > rows ? n - rows : 0;
}

}  // namespace

// The placeholder counts as well as the value, so the box doesn't depend on which of them is
// showing. Text 5 cells wide is raised to 20, and the frame makes it 22.
std::uint16_t TextArea::content_width(const text::TextMetrics& metrics) const {
  std::uint16_t widest = text::max_line_width(value_, metrics);
  if (placeholder_) widest = std::max(widest, text::width_u16(*placeholder_, metrics));
  return cells::add(std::max<std::uint16_t>(widest, 20), borderless_ ? 0 : 2);
}

SizeSpec TextArea::size_spec() const {
  return SizeSpec{1.0F, std::nullopt, rows_, content_width(text::TextMetrics{}), rows_};
}

SizeHint TextArea::size_hint() const {
  SizeHint hint = SizeHint::from_spec(size_spec());
  hint.fixed_width = content_width(text::TextMetrics{});
  return hint;
}

// Measures with the theme's metrics, whereas size_hint has no theme at hand and falls back to
// default ones; tabs can therefore give the two different widths.
SizeHint TextArea::size_hint_in(const LayoutCtx& ctx) const {
  SizeHint hint = SizeHint::from_spec(size_spec());
  const std::uint16_t width = content_width(widgets::metrics_of(ctx.theme));
  hint.fixed_width = width;
  hint.content_width = width;
  return hint;
}

MeasuredSize TextArea::measure(AvailableSize available, const LayoutCtx& ctx) const {
  return measure_hint(size_hint_in(ctx), available);
}

// A disabled area heads for 0 even under the pointer, so a hover effect already running fades out.
bool TextArea::update_transitions(TransitionCtx& ctx) const {
  return ctx.animate_value(widgets::kInputHover, !disabled_ && ctx.is_hovered() ? 1.0 : 0.0, ctx.tokens[0]);
}

void TextArea::sync_state(SyncCtx& ctx) const {
  if (ctx.phase == SyncPhase::Unmounted) return;
  auto& state = ctx.store().state_mut<TextAreaState>(ctx.id);
  // The owner's value differs from the working copy, so the owner's wins. Offsets of a running
  // drag belong to the old text, hence the drag ends, and the view follows the cursor again.
  if (!state.text || *state.text != value_) {
    state.text = value_;
    state.detached = false;
    state.dragging = false;
  }
  // The stored offsets may lie past the end of a new value or inside one of its graphemes, so both
  // are moved back to a boundary before use.
  state.cursor = text::floor_grapheme(value_, state.cursor);
  if (state.anchor) state.anchor = text::floor_grapheme(value_, *state.anchor);
  if (!state.detached) {
    const std::size_t line = line_col(value_, text::TextMetrics{}, state.cursor).first;
    // The real bounds aren't used here, so the height comes from rows_: 5 rows with an inset of 1
    // leave 3. At least 1 row is kept.
    const std::uint16_t rows = std::max<std::uint16_t>(cells::sub(rows_, 2u * inset()), 1);
    state.scroll_y = scroll_to_visible(state.scroll_y, line, rows);
  }
}

void TextArea::handle_event(const Event& event, EventCtx& ctx) const {
  const auto* key = std::get_if<render::KeyEvent>(&event);
  if ((key != nullptr && key->kind == render::KeyEventKind::Release) || ctx.phase != EventPhase::Target) return;
  auto& state = ctx.state_mut<TextAreaState>();
  if (std::holds_alternative<render::FocusLost>(event) || disabled_) {
    state.dragging = false;
    return;
  }
  const auto* mouse = std::get_if<render::MouseEvent>(&event);
  const bool left = mouse != nullptr && mouse->button == MouseButton::Left;
  // A new press drops a drag whose release never arrived. This must come before drag_origin is
  // taken, or the old selection would leak into the new one.
  if (left && mouse->kind == MouseEventKind::Press) state.dragging = false;
  // The end of the selection that stays put while dragging: the anchor if there is one, else the
  // cursor where the press put it.
  const std::optional<std::size_t> drag_origin =
      state.dragging ? std::optional(state.anchor.value_or(state.cursor)) : std::nullopt;
  // A release counts as handled only when it ends a drag that began here.
  if (left && mouse->kind == MouseEventKind::Release) {
    const bool was = state.dragging;
    state.dragging = false;
    if (was) ctx.handled = true;
    return;
  }

  const text::TextMetrics metrics =
      ctx.theme != nullptr ? text::TextMetrics{static_cast<std::size_t>(ctx.theme->tab_width), ctx.theme->cjk}
                           : text::TextMetrics{};
  const std::uint16_t i = inset();
  const std::optional<Rect> bounds = ctx.bounds_rect();
  const std::uint16_t cols = cells::sub(bounds ? bounds->width : 20, 2u * i);
  const std::uint16_t rows = cells::sub(bounds ? bounds->height : rows_, 2u * i);
  if (cols == 0 || rows == 0) return;

  // Starts from the working copy rather than value_, so several events arriving before the next
  // sync build on each other.
  EditBuffer buffer(state.text.value_or(value_), state.cursor, state.anchor);
  const std::uint64_t max_y = max_scroll_y(buffer.text(), rows);
  std::optional<Message> message;

  if (mouse != nullptr) {
    if (mouse->kind == MouseEventKind::ScrollDown || mouse->kind == MouseEventKind::ScrollUp) {
      // The stored scroll can exceed the limit after the text shrank, so it is clamped before the
      // step of 3. From 5 with a limit of 6, down gives 6; from 2, up gives 0. At either end
      // nothing moves and the event stays unhandled.
      const std::uint64_t y0 = std::min(state.scroll_y, max_y);
      const std::uint64_t y1 = mouse->kind == MouseEventKind::ScrollDown ? std::min(y0 + 3, max_y) : (y0 > 3 ? y0 - 3 : 0);
      state.scroll_y = y1;
      if (y1 != y0) {
        state.detached = true;
        ctx.handled = true;
      }
      return;
    }
    const std::optional<Offset> pointer = ctx.pointer_in_inner(event);
    if (!pointer) return;
    const std::int64_t x = pointer->x;
    const std::int64_t y = pointer->y;
    const bool drag = left && mouse->kind == MouseEventKind::Drag && state.dragging;
    // A press must land inside the frame, but a drag may leave it, which is what drives the edge
    // scrolling below.
    const bool press = left && mouse->kind == MouseEventKind::Press && x >= i && x < cols + i && y >= i && y < rows + i;
    if (!drag && !press) return;

    const auto [line, column] = line_col(buffer.text(), metrics, buffer.cursor());
    // Uses the same rule as draw_text, so the pointer is matched against the lines that are on
    // screen.
    std::uint64_t scroll_y = state.detached ? std::min(state.scroll_y, max_y) : scroll_to_visible(state.scroll_y, line, rows);
    std::uint64_t scroll_x = text::scroll_to_cursor(buffer.text(), metrics, column, state.scroll_x, cols);
    if (drag) {
      if (y < i && scroll_y > 0) --scroll_y;
      if (y >= rows + i && scroll_y < max_y) ++scroll_y;
      if (x < i && scroll_x > 0) --scroll_x;
      if (x >= cols + i) ++scroll_x;
    }
    const auto r = static_cast<std::uint64_t>(std::clamp<std::int64_t>(y - i, 0, rows - 1));
    const auto k = static_cast<std::uint64_t>(std::clamp<std::int64_t>(x - i, 0, cols - 1));
    const std::size_t target = text::offset_at(buffer.text(), metrics, r + scroll_y, k + scroll_x);
    // A drag keeps its origin, Shift extends from the existing anchor or else from the old cursor,
    // and a plain press passes no anchor.
    std::optional<std::size_t> anchor;
    if (drag) {
      anchor = drag_origin;
    } else if (mouse->modifiers.contains(render::KeyModifiers::SHIFT)) {
      anchor = buffer.anchor().value_or(buffer.cursor());
    }
    buffer.place(target, anchor);
    state.scroll_y = scroll_y;
    state.scroll_x = scroll_x;
    state.dragging = true;
  } else {
    const EditOutcome outcome = buffer.handle_event(event, metrics, true);
    // Returning before any state is written leaves an unused key with no effect here.
    if (!outcome.handled) return;
    // A change takes precedence over a submit, so one event yields at most one message.
    if (outcome.changed) {
      if (on_change_) message = on_change_(buffer.text());
    } else if (outcome.submitted && on_submit_) {
      message = on_submit_(buffer.text());
    }
    state.dragging = false;
  }

  // Presses, drags and edits all end here, with the scroll following the cursor again. The text is
  // moved out of the buffer last, because the position and scroll steps above still read it.
  state.cursor = buffer.cursor();
  state.anchor = buffer.anchor();
  const auto [line, column] = line_col(buffer.text(), metrics, buffer.cursor());
  state.scroll_y = scroll_to_visible(state.scroll_y, line, rows);
  state.scroll_x = text::scroll_to_cursor(buffer.text(), metrics, column, state.scroll_x, cols);
  state.text = std::move(buffer).take_text();
  state.detached = false;
  ctx.handled = true;
  // A callback may return an empty Message, which is not queued.
  if (message && message->has_value()) ctx.messages->push_back(std::move(*message));
}

void TextArea::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  ctx.register_area(area);
  if (area.is_empty()) return;
  const Theme& theme = *ctx.theme;
  const bool focused = !disabled_ && ctx.is_focused();
  const PaletteStyle palette = disabled_ ? PaletteStyle::input_muted
                               : focused ? PaletteStyle::input_focused
                                         : PaletteStyle::input;
  // While focused, focus_style_ replaces style_ instead of being laid over it.
  const ThemeStyle base = merge_style(theme.style(palette), focused && focus_style_ ? focus_style_ : style_);
  fill_background(chunk, convert_style(base));
  const std::uint16_t b = inset();
  if (b > 0) {
    if (area.width < 2 || area.height < 2) return;
    draw_border(chunk, BorderKind::Plain, convert_style(widgets::input_frame(theme, ctx, focused, disabled_)));
  }
  const Rect inner{b, b, cells::sub(area.width, 2u * b), cells::sub(area.height, 2u * b)};
  if (inner.is_empty()) return;
  const TextAreaState& state = ctx.state<TextAreaState>();
  const render::Style cursor = convert_style(theme.style(PaletteStyle::inverse));
  // With no text, focus shows just the cursor cell; the placeholder appears only without focus,
  // clipped to the inner width.
  if (value_.empty()) {
    if (focused) {
      (void)chunk.set_char(b, b, U' ', cursor);
    } else if (placeholder_) {
      const std::string hint = text::clip_text_to_width(*placeholder_, chunk.buffer().metrics(), inner.width);
      (void)chunk.set_string(b, b, hint, convert_style(theme.style(PaletteStyle::text_subtle)));
    }
    return;
  }
  draw_text(chunk, b, state, base, theme.style(PaletteStyle::selection_bg), cursor, focused);
}

// The visible lines of `value` with the selection marked, and the cursor
// cell while focused. The scroll follows the cursor as it is stored; drawing
// does not store it.
void TextArea::draw_text(Chunk& chunk, std::uint16_t b, const TextAreaState& state, const ThemeStyle& base,
                         const ThemeStyle& selection, const render::Style& cursor_style, bool focused) const {
  const text::TextMetrics metrics = chunk.buffer().metrics();
  const std::uint16_t cols = cells::sub(chunk.area().width, 2u * b);
  const std::uint16_t rows = cells::sub(chunk.area().height, 2u * b);
  const std::size_t cursor = text::floor_grapheme(value_, state.cursor);
  const auto [cursor_line, cursor_column] = line_col(value_, metrics, cursor);
  const std::uint64_t scroll_x = text::scroll_to_cursor(value_, metrics, cursor_column, state.scroll_x, cols);
  const std::uint64_t scroll_y = state.detached ? std::min(state.scroll_y, max_scroll_y(value_, rows))
                                                : scroll_to_visible(state.scroll_y, cursor_line, rows);
  std::optional<ByteRange> selected;
  // The anchor may lie on either side of the cursor, so the ends are sorted: anchor 9 and cursor 4
  // give 4 to 9. Equal ends mean no selection.
  if (state.anchor && *state.anchor != cursor) selected = std::minmax(*state.anchor, cursor);

  std::size_t line_start = 0;
  // The test is <= so that the empty line after a final newline is visited: in "a\n" it starts at
  // 2, the size. Lines above the scroll are walked only to find where the next one starts.
  for (std::uint64_t line = 0; line_start <= value_.size() && line < scroll_y + rows; ++line) {
    std::size_t line_end = value_.find('\n', line_start);
    if (line_end == std::string::npos) line_end = value_.size();
    if (line >= scroll_y) {
      const std::string_view text = std::string_view(value_).substr(line_start, line_end - line_start);
      draw_text_span(chunk, b, static_cast<std::uint16_t>(b + line - scroll_y), text, line_start, selected, scroll_x,
                     cols, base, selection);
    }
    line_start = line_end + 1;
  }

  // Besides hiding a cursor that was scrolled away, this keeps the unsigned subtractions below
  // from wrapping.
  if (!focused || cursor_line < scroll_y || cursor_line >= scroll_y + rows || cursor_column < scroll_x) return;
  const std::size_t next = text::next_grapheme(value_, cursor);
  std::string_view glyph = std::string_view(value_).substr(cursor, next - cursor);
  const std::size_t w = glyph.empty() || glyph == "\n"
                            ? 1
                            : render::text::grapheme_width(metrics.tab_width, metrics.east_asian, glyph, cursor_column);
  // These cases are drawn as a blank cell. A glyph 2 wide at column 9 of 10 would cross the edge,
  // as 9 + 2 > 10, so a space stands in for it.
  if (glyph.empty() || glyph == "\n" || glyph == "\t" || w == 0 || cursor_column - scroll_x + w > cols) glyph = " ";
  (void)chunk.set_string(static_cast<std::uint16_t>(b + cursor_column - scroll_x),
                         static_cast<std::uint16_t>(b + cursor_line - scroll_y), glyph, cursor_style);
}

// Enter is marked handled without reaching area_, so it neither breaks the line nor triggers the
// area's submit callback.
void PromptInput::handle_event(const Event& event, EventCtx& ctx) const {
  if (const auto* key = std::get_if<render::KeyEvent>(&event); key != nullptr && key->code.is(render::KeyCode::Kind::Enter)) {
    ctx.handled = true;
    return;
  }
  if (const auto* paste = std::get_if<render::PasteEvent>(&event)) {
    std::string one_line;
    const std::string& p = paste->text;
    for (std::size_t i = 0; i < p.size(); ++i) {
      // Skipping the '\r' of a "\r\n" pair makes it one space instead of two: "a\r\nb\rc" becomes
      // "a b c".
      if (p[i] == '\r' && i + 1 < p.size() && p[i + 1] == '\n') ++i;
      one_line.push_back(p[i] == '\n' || p[i] == '\r' ? ' ' : p[i]);
    }
    area_.handle_event(render::PasteEvent{std::move(one_line)}, ctx);
    return;
  }
  area_.handle_event(event, ctx);
}

}  // namespace vantok::tui
