#pragma once
// The visual engine's cell effects: what each effect kind does to one cell
// of a surface while it is composited into the frame. Effects are pure
// functions of (effect, cell, context); their randomness is a hash of the
// cell's position and the surface's seed, so a frame always renders alike.

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "vantok/render/cell.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/style.hpp"
#include "vantok/tui/animation.hpp"
#include "vantok/tui/effect.hpp"
#include "vantok/tui/time.hpp"

namespace vantok::tui {

struct Theme;

// One surface cell on its way into the frame.
struct EffectCell {
  render::Style style;
  render::Symbol symbol;
  double src_x = 0, src_y = 0;  // fixed for the pass: the cell's place in the surface area
  double x = 0, y = 0;          // where it will be drawn
  bool visible = true;

  // The symbol becomes one character (a shared cluster is released).
  void set_char(char32_t c) { symbol = render::Symbol::scalar(c); }
};

// One compositing pass (or one effect layer of it).
struct EffectContext {
  double t = 1.0;
  render::Rect area;
  std::uint64_t frame = 0;
  Instant now{};
  double aspect = 1.0;
  std::uint64_t seed = 0;
  const Theme* theme = nullptr;  // never null in a pass
  bool true_color = true;
  bool rich_glyphs = true;
  std::uint32_t cell_budget = 2400;
  std::uint8_t budget_mode = 1;
  MotionSettings motion;
  std::optional<std::string_view> extra;  // the widget's extra value, carried unchanged

  // Progress clamped to [0, 1], aspect at least 2^-52.
  static EffectContext create(double t, const render::Rect& area, const Theme& theme, double aspect,
                              std::uint64_t seed);
  // This context at another progress (clamped).
  EffectContext at(double t) const;
};

// A widget's effect: one of the theme's presets or an effect of its own.
using EffectRef = std::variant<EffectPreset, Effect>;

void apply_effect(const Effect& effect, EffectCell& cell, const EffectContext& ctx);
Effect resolve_effect(const EffectRef& ref, const Theme& theme);
// The cheaper stand-in used on surfaces over the cell budget.
Effect reduce_effect(const Effect& effect);

// The foreground darkened by `amount` (Rgb), or the muted text colour when
// there is none; dim above 0.25.
void dim_cell(EffectCell& cell, double amount, const EffectContext& ctx);
// The foreground moved toward `color` by `amount`.
void tint_foreground(EffectCell& cell, TuiColor color, double amount, const EffectContext& ctx);
// Empty, or only Unicode white space.
bool is_blank(const render::Symbol& symbol);

// The per-cell draw in [0, 1): the position (each coordinate made
// non-negative and truncated to 16 bits) mixed with `key`.
double effect_noise(double x, double y, std::uint64_t key);

}  // namespace vantok::tui
