/*
 * Draws a one-line on/off switch and turns Enter, Space or a left press into a request to flip it.
 * The handler leaves `on` as it is and passes the opposite value to on_toggle, so the picture
 * changes only when the owner updates `on`.
 */
#include "vantok/tui/widgets/controls/toggle.hpp"

#include "vantok/render/text.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"
#include "widgets/widget_support.hpp"

namespace vantok::tui {

// Both markers are 5 cells wide, so the label doesn't shift on a flip. size_spec counts on this
// width.
std::string Toggle::text() const {
  std::string out = on ? "[ ON]" : "[OFF]";
  if (!label.empty()) out += " " + label;
  return out;
}

void Toggle::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  const Theme& theme = *ctx.theme;
  const bool focused = ctx.is_focused();
  // The first match wins: a focused switch looks the same on or off apart from its marker text.
  ThemeStyle base = theme.style(disabled  ? PaletteStyle::input_muted
                                : focused ? PaletteStyle::input_focused
                                : on      ? PaletteStyle::selected
                                          : PaletteStyle::input);
  base = merge_style(base, focused && focus_style ? focus_style : style);
  const render::Buffer& buffer = chunk.buffer();
  const std::string shown = text::clip_text_to_width(text(), buffer.metrics(), area.width);
  (void)chunk.set_string(0, 0, shown, convert_style(base));
}

void Toggle::handle_event(const Event& event, EventCtx& ctx) const {
  if (ctx.phase != EventPhase::Target || widgets::is_key_release(event) || disabled) return;
  bool flip = false;
  if (const auto* key = widgets::key_press(event)) {
    flip = key->code == render::KeyCode(render::KeyCode::Kind::Enter) || widgets::is_char(*key, U' ');
  } else if (const auto* mouse = widgets::mouse_of(event)) {
    flip = widgets::is_left(*mouse, render::MouseEventKind::Press);
  }
  if (!flip) return;
  // The event is consumed even when no on_toggle is set.
  ctx.handled = true;
  if (on_toggle) widgets::emit(ctx, on_toggle(!on));
}

SizeSpec Toggle::size_spec() const {
  // The marker takes 5 cells, and a label adds a space: "Wrap" needs 4 + 6 = 10.
  const std::uint16_t width =
      label.empty() ? 5 : cells::cap(render::text::display_width(label) + 6);
  return SizeSpec{std::nullopt, std::nullopt, 1, width, 1};
}

MeasuredSize Toggle::measure(AvailableSize available, const LayoutCtx&) const {
  return measure_hint(size_hint(), available);
}

FocusPolicy Toggle::focus_policy() const { return disabled ? FocusPolicy::none() : FocusPolicy::focusable(); }

std::optional<std::string_view> Toggle::key() const {
  return stable_key ? std::optional<std::string_view>(*stable_key) : std::nullopt;
}

}  // namespace vantok::tui
