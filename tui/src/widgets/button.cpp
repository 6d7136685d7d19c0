/*
 * Sizes, draws and handles input for a push button in filled, outlined and underlined variants. A
 * click or an activating key queues the message made by on_click_, while hovering drives an
 * animated value between 0 and 1. update_transitions sets that value's target, and render reads it
 * back under the same name to blend the resting look into the hover look. Focus replaces the blend
 * with a fixed look, and the disabled state overrides both.
 */
#include "vantok/tui/widgets/button.hpp"

#include "vantok/render/text.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/drawing.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/transition_ctx.hpp"

namespace vantok::tui {
namespace {

constexpr std::string_view kHover = "button-hover";

struct Faces {
  PaletteStyle rest, hover, focused;
};

// The palette entries a filled variant blends between.
Faces filled_faces(ButtonVariant v) {
  switch (v) {
    case ButtonVariant::Secondary:
      return {PaletteStyle::button_secondary, PaletteStyle::button_secondary_hover,
              PaletteStyle::button_secondary_focused};
    case ButtonVariant::Danger:
      return {PaletteStyle::button_danger, PaletteStyle::button_danger_hover, PaletteStyle::button_danger_focused};
    default:
      // Primary lands here. Outline and Ghost take their faces from render's own branch and do not
      // reach this function.
      return {PaletteStyle::button_primary, PaletteStyle::button_primary_hover, PaletteStyle::button_primary_focused};
  }
}

ThemeStyle underlined(ThemeStyle s) {
  s.modifiers |= ThemeStyle::UNDERLINED;
  return s;
}

}  // namespace

FocusPolicy Button::focus_policy() const {
  return focusable_ && !disabled_ ? FocusPolicy::focusable() : FocusPolicy::none();
}

SizeSpec Button::size_spec() const {
  const bool outline = variant_ == ButtonVariant::Outline;
  // Two cells of padding on both sides of the label, plus two border cells when outlined: a label
  // 4 wide gives 8 by 1, or 10 by 3 outlined. No buffer is at hand here, so tabs are measured at a
  // fixed width of 4, while render uses the buffer's own metrics.
  const std::uint16_t w = cells::add(render::text::display_width_with(4, false, label_), outline ? 6 : 4);
  const std::uint16_t h = outline ? 3 : 1;
  return SizeSpec{std::nullopt, w, h, w, h};
}

void Button::handle_event(const Event& event, EventCtx& ctx) const {
  const auto* key = std::get_if<render::KeyEvent>(&event);
  if (key != nullptr && key->kind != render::KeyEventKind::Press) return;
  if (ctx.phase != EventPhase::Target || disabled_) return;
  if (const auto* mouse = std::get_if<render::MouseEvent>(&event)) {
    if (mouse->kind != render::MouseEventKind::Press || mouse->button != render::MouseButton::Left) return;
    // A left press is marked as handled even without a callback, and it works on a button that is
    // not focusable.
    if (on_click_) ctx.messages->push_back(on_click_());
    ctx.handled = true;
    return;
  }
  if (key == nullptr || !focusable_) return;
  const bool activates = key->code.is(render::KeyCode::Kind::Enter) || key->code == render::KeyCode::character(U' ');
  // Unlike a click, a key press with no callback stays unhandled.
  if (activates && on_click_) {
    ctx.messages->push_back(on_click_());
    ctx.handled = true;
  }
}

void Button::capture_lost(CaptureLostReason, EventCtx& ctx) const { handle_event(render::FocusLost{}, ctx); }

bool Button::update_transitions(TransitionCtx& ctx) const {
  // Disabling a button under the pointer sends the target back to 0.
  const double target = !disabled_ && ctx.is_hovered() ? 1.0 : 0.0;
  return ctx.animate_value(kHover, target, ctx.tokens[0]);
}

void Button::render(Chunk& chunk, const RenderCtx& ctx) const {
  const Rect area = chunk.area();
  if (area.width == 0 || area.height == 0) return;
  const Theme& theme = *ctx.theme;
  const bool focused = focusable_ && !disabled_ && ctx.is_focused();
  // Without an animated value, the hover state picks one end of the blend directly.
  double t = ctx.animated_value(kHover).value_or(ctx.is_hovered() ? 1.0 : 0.0);
  if (disabled_) t = 0.0;

  const bool outlined = variant_ == ButtonVariant::Outline || variant_ == ButtonVariant::Ghost;
  ThemeStyle face;
  if (disabled_) {
    face = theme.style(PaletteStyle::button_disabled);
  } else if (outlined) {
    const ThemeStyle strong = theme.style(PaletteStyle::input_focused);
    const ThemeStyle rest = theme.style(PaletteStyle::text);
    face = focused ? strong : lerp_style(rest, strong, t);
    if (variant_ == ButtonVariant::Ghost) {
      // Both ends carry the underline, so it does not depend on how far the blend has gone.
      face = focused ? underlined(strong) : lerp_style(underlined(rest), underlined(strong), t);
    }
  } else {
    const Faces f = filled_faces(variant_);
    face = focused ? theme.style(f.focused) : lerp_style(theme.style(f.rest), theme.style(f.hover), t);
  }
  const render::Style face_style = convert_style(face);

  std::uint16_t inset = 0;
  switch (variant_) {
    case ButtonVariant::Outline: {
      const ThemeStyle edge = focused ? theme.style(PaletteStyle::border_focused)
                                      : lerp_style(theme.style(PaletteStyle::border),
                                                   theme.style(PaletteStyle::border_focused), t);
      draw_border(chunk, BorderKind::Plain, convert_style(edge));
      inset = 1;
      break;
    }
    case ButtonVariant::Ghost: break;
    default: fill_background(chunk, face_style); break;
  }

  const render::text::Metrics metrics = chunk.buffer().metrics();
  const std::size_t lw = render::text::display_width_with(metrics.tab_width, metrics.east_asian, label_);
  const std::uint16_t inner = cells::sub(area.width, 2u * inset);
  // Centres the label inside the inset, with an odd spare cell going to the right. At width 10
  // with inset 1, a label 4 wide starts at 1 + (8 - 4) / 2 = 3. A label that fills or exceeds the
  // inner width starts at the inset, which also keeps the unsigned subtraction from wrapping.
  const std::uint16_t x = inner > lw ? static_cast<std::uint16_t>(inset + (inner - lw) / 2) : inset;
  (void)chunk.set_string(x, area.height / 2, label_, face_style);
}

}  // namespace vantok::tui
