/*
 * Implements a one-line checkbox and a progress gauge. The checkbox draws the ticked state it was
 * given and reports a wanted change through a message, without changing that state itself. The
 * gauge takes no input here: it draws a clamped progress value with an optional label centred on
 * top.
 */
#include "vantok/tui/widgets/checkbox.hpp"

#include <algorithm>
#include <cmath>

#include "vantok/render/text.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {

// The four extra cells hold the brackets, the mark and the space before the label.
SizeSpec Checkbox::size_spec() const {
  return SizeSpec{std::nullopt, std::nullopt, 1, cells::add(render::text::display_width(label_), 4), 1};
}

void Checkbox::handle_event(const Event& event, EventCtx& ctx) const {
  if (ctx.phase != EventPhase::Target || disabled_) return;
  bool accepted = false;
  if (const auto* mouse = std::get_if<render::MouseEvent>(&event)) {
    accepted = mouse->kind == render::MouseEventKind::Press && mouse->button == render::MouseButton::Left;
  } else if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
    accepted = key->kind == render::KeyEventKind::Press &&
               (key->code.is(render::KeyCode::Kind::Enter) || key->code == render::KeyCode::character(U' '));
  }
  if (!accepted) return;
  ctx.handled = true;
  // Passes the state the user wants, the opposite of the one drawn now. The app has to feed it
  // back for the tick to change.
  if (on_toggle_) ctx.messages->push_back(on_toggle_(!ticked_));
}

void Checkbox::render(Chunk& chunk, const RenderCtx& ctx) const {
  if (chunk.area().is_empty()) return;
  const bool focused = ctx.is_focused();
  const PaletteStyle palette = disabled_ ? PaletteStyle::input_muted
                               : focused ? PaletteStyle::input_focused
                                         : PaletteStyle::input;
  // The focus style takes the place of the ordinary one instead of being merged over it.
  const std::optional<ThemeStyle>& own = focused && focus_style_ ? focus_style_ : style_;
  const ThemeStyle look = merge_style(ctx.theme->style(palette), own);
  const std::string line = std::string("[") + (ticked_ ? "x" : " ") + "] " + label_;
  (void)chunk.set_string(0, 0, text::clip_text_to_width(line, chunk.buffer().metrics(), chunk.area().width),
                         convert_style(look));
}

void Gauge::render(Chunk& chunk, const RenderCtx& ctx) const {
  const std::uint16_t n = chunk.area().width;
  if (chunk.area().is_empty()) return;
  const render::Style track = convert_style(merge_style(ctx.theme->style(PaletteStyle::gauge_track), track_style_));
  const render::Style fill = convert_style(merge_style(ctx.theme->style(PaletteStyle::gauge_fill), fill_style_));
  // NaN is caught first because clamp's comparisons are all false for it and would let it through.
  const double x = std::isnan(progress_) ? 0.0 : std::clamp(progress_, 0.0, 1.0);
  draw_gauge(chunk, look_, n, x, track, fill);
  if (!label_) return;
  const render::text::Metrics metrics = chunk.buffer().metrics();
  const std::string cut = text::clip_text_to_width(*label_, metrics, n);
  // Measured after cutting, so centring uses the text really drawn: 5 cells in a gauge 20 wide
  // start at column 7.
  const std::size_t w = render::text::display_width_with(metrics.tab_width, metrics.east_asian, cut);
  (void)chunk.set_string(w > n ? 0 : static_cast<std::uint16_t>((n - w) / 2), 0, cut, fill);
}

}  // namespace vantok::tui
