#pragma once
// Small pieces the ready-made widgets share: pushing a handler's message,
// reading presses out of terminal events, text metrics of a context.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vantok/render/input_event.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui::widgets {

// Pushes the message when there is one; a pushed message handles the event.
inline void emit(EventCtx& ctx, Message message) {
  if (!message.has_value()) return;
  ctx.messages->push_back(std::move(message));
  ctx.handled = true;
}

// The key of a press or repeat; none for releases and other events.
inline const render::KeyEvent* key_press(const render::Event& event) {
  const auto* key = std::get_if<render::KeyEvent>(&event);
  return key != nullptr && key->kind != render::KeyEventKind::Release ? key : nullptr;
}

inline bool is_key_release(const render::Event& event) {
  const auto* key = std::get_if<render::KeyEvent>(&event);
  return key != nullptr && key->kind == render::KeyEventKind::Release;
}

inline const render::MouseEvent* mouse_of(const render::Event& event) {
  return std::get_if<render::MouseEvent>(&event);
}

inline bool is_left(const render::MouseEvent& m, render::MouseEventKind kind) {
  return m.kind == kind && m.button == render::MouseButton::Left;
}

inline bool is_char(const render::KeyEvent& key, char32_t c) {
  return key.code.is(render::KeyCode::Kind::Char) && key.code.character() == c;
}

// The context theme's metrics, else tab width 4 and narrow ambiguous widths.
inline text::TextMetrics metrics_of(const Theme* theme) {
  return theme != nullptr ? text::TextMetrics{theme->tab_width, theme->cjk} : text::TextMetrics{};
}

// The hover property of the text fields' frames.
inline constexpr std::string_view kInputHover = "input-hover";

// The frame of a text field: the focused border while focused, else the
// plain border blended towards it as far as the hover transition has come
// (without a transition, all the way while hovered).
inline ThemeStyle input_frame(const Theme& theme, const RenderCtx& ctx, bool focused, bool disabled) {
  const ThemeStyle& lit = theme.style(PaletteStyle::border_focused);
  if (focused) return lit;
  const double t = disabled ? 0.0 : ctx.animated_value(kInputHover).value_or(ctx.is_hovered() ? 1.0 : 0.0);
  return lerp_style(theme.style(PaletteStyle::border), lit, t);
}

}  // namespace vantok::tui::widgets
