/*
 * Draws a selectable row whose colours fade between a normal and an active look, and posts a
 * message when it is chosen. update_transitions sets the target style under kProperty and render
 * reads the current value back under the same name, so both must work out the active state alike.
 * handle_event reacts to a left press, Enter or Space.
 */
#include "vantok/tui/widgets/surface_row.hpp"

#include <chrono>

#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/transition_ctx.hpp"

namespace vantok::tui {
namespace {

constexpr std::string_view kProperty = "surface";

}  // namespace

bool SurfaceRow::update_transitions(TransitionCtx& ctx) const {
  const bool active = selected_ || ctx.is_hovered() || ctx.is_focused();
  const ThemeStyle target = active ? ThemeStyle{colours_.active_fg, colours_.active_bg, 0}
                                   : ThemeStyle{colours_.normal_fg, colours_.normal_bg, 0};
  // Reduced motion takes the same path with a zero duration instead of skipping it, so the target
  // colours are still handed over.
  const Duration duration = reduced_motion_ ? Duration::zero() : Duration(std::chrono::milliseconds(160));
  return ctx.animate_style(kProperty, target, Animation::of(duration, Easing::ease_out()));
}

void SurfaceRow::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.is_empty()) return;
  const bool hovered = ctx.is_hovered();
  const bool active = selected_ || hovered || ctx.is_focused();
  // While there is no animated value, the theme's styles stand in, not the row's own colours_.
  const ThemeStyle style = ctx.animated_style(kProperty).value_or(
      ctx.theme->style(active ? PaletteStyle::selected : PaletteStyle::base));
  const render::Style cell = convert_style(style);
  // The text covers one row only, so the whole area is filled first; at height 3 the label lands
  // on row 1.
  chunk.fill(0, 0, area.width, area.height, U' ', cell);
  // A focused row looks active too; the marker tells it from the selected one.
  const std::string_view marker = selected_ ? "▍" : (hovered || ctx.is_focused()) ? "›" : " ";
  (void)chunk.set_string(0, static_cast<std::uint16_t>(area.height / 2), std::string(marker) + "  " + label_, cell);
}

void SurfaceRow::handle_event(const Event& event, EventCtx& ctx) const {
  // Acting in one phase keeps a single press from selecting more than once.
  if (ctx.phase != EventPhase::Target) return;
  bool select = false;
  if (const auto* mouse = std::get_if<render::MouseEvent>(&event)) {
    select = mouse->kind == render::MouseEventKind::Press && mouse->button == render::MouseButton::Left;
  } else if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
    select = key->kind == render::KeyEventKind::Press &&
             (key->code.is(render::KeyCode::Kind::Enter) || key->code == render::KeyCode::character(U' '));
  }
  if (!select) return;
  // An empty message is not queued, but the event still counts as handled.
  if (Message message = on_select_(key_); message.has_value()) ctx.messages->push_back(std::move(message));
  ctx.handled = true;
}

}  // namespace vantok::tui
