// The seventeen effect kinds, and how effect references and over-budget
// surfaces turn into effect values.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>

#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/visual_engine/effects.hpp"

namespace vantok::tui {
namespace {

// The spacing of doubles at 1.0, used as a floor for divisors that could otherwise be zero.
constexpr double kEffectEpsilon = 0x1p-52;
constexpr double kPi = std::numbers::pi;

double unit(double v) { return std::clamp(v, 0.0, 1.0); }
double finite_or(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
std::uint64_t rotl(std::uint64_t v, int s) { return std::rotl(v, s); }

// The cell's position along a gradient-like direction, from where it is drawn.
double directional_position(std::uint8_t direction, const EffectCell& cell, const EffectContext& ctx) {
  // Uses the cell's current position, so an effect that moved the cell earlier also shifts its
  // place along the direction.
  const double w = ctx.area.width, h = ctx.area.height;
  switch (direction) {
    // A single column has no extent to divide by, so it counts as the far end. In an 11-column
    // area, x = 5 gives 0.5.
    case 0: return w <= 1 ? 1.0 : cell.x / (w - 1);
    case 1: return h < 2 ? 1.0 : cell.y / (h - 1);
    case 2: {
      const double sum = (w - 1) + (h - 1);
      return sum == 0 ? 1.0 : (cell.x + cell.y) / sum;
    }
    default: return 1.0;
  }
}

// Starts from the attributes already set, so adding one does not drop the others.
void add_attribute(EffectCell& cell, render::Attribute a) {
  cell.style.attr = cell.style.attr.value_or(render::Attributes{}).with(a);
}

// Creates the colour pair when missing and writes one side, leaving the other as it was.
void set_side(render::Style& style, bool background, std::optional<render::Color> color) {
  if (!style.colors) style.colors = render::ColorPair{};
  (background ? style.colors->background : style.colors->foreground) = color;
}

void fade(const Effect::Fade& e, EffectCell& cell, const EffectContext& ctx) {
  // The noise for a cell does not depend on t, so at a fixed position it flips once as the
  // threshold passes. From 0 to 1 at t = 0.3, the cells with noise up to 0.3 are visible. Since
  // the noise uses the current position, a fade placed after a moving effect samples different
  // values.
  const double threshold = unit(e.from + ctx.t * (e.to - e.from));
  if (!(threshold >= effect_noise(cell.x, cell.y, ctx.seed ^ 0xfad3))) cell.visible = false;
}

void gradient(const Effect::Gradient& e, EffectCell& cell, const EffectContext& ctx) {
  double p = unit(directional_position(e.direction, cell, ctx)) + e.phase;
  // Wraps only values outside the range, so an exact 1 keeps the end colour instead of jumping
  // back to the start. A position of 0.75 with phase 0.5 becomes 0.25.
  if (p < 0 || p > 1) p -= std::floor(p);
  const TuiColor color = lerp_color(e.from_color, e.to_color, p);
  set_side(cell.style, e.on_background, map_color(color, ctx.true_color));
}

void scatter(const Effect::Scatter& e, EffectCell& cell, const EffectContext& ctx) {
  // Fast at first, then slowing: at t = 0.5 the cells have already covered 0.875 of their path.
  const double eased = 1 - std::pow(1 - ctx.t, 3);
  const std::uint64_t key = ctx.seed ^ e.noise;
  // Three draws under different keys keep direction, distance and lift unrelated, while the same
  // seed reproduces the same burst.
  const double r1 = effect_noise(cell.x, cell.y, key);
  const double r2 = effect_noise(cell.x, cell.y, rotl(key, 32));
  const double r3 = effect_noise(cell.x, cell.y, key ^ 0xbeef);
  const double angle = 2 * kPi * r1, spread = 0.35 + 0.95 * r2;
  cell.x += std::cos(angle) * e.spread_x * spread * eased * ctx.aspect;
  // The lift term is subtracted, which pulls cells towards smaller rows on top of the circular
  // spread.
  cell.y += (std::sin(angle) * e.spread_y * spread - (0.3 + 0.8 * r3) * e.spread_y) * eased;
  // Reads the noise at the position just computed, so the moves above must come first.
  if (e.fade_out && !(ctx.t < effect_noise(cell.x, cell.y, key ^ 0xfade))) cell.visible = false;
}

void zoom(const Effect::Zoom& e, EffectCell& cell, const EffectContext& ctx) {
  // Nine anchors in row order, from top left to bottom right, as fractions of the area. Index 9
  // takes the custom point, and larger values keep the top left.
  static constexpr std::array<std::array<double, 2>, 9> kAnchors{
      {{0, 0}, {0.5, 0}, {1, 0}, {0, 0.5}, {0.5, 0.5}, {1, 0.5}, {0, 1}, {0.5, 1}, {1, 1}}};
  double ax = 0, ay = 0;
  if (e.anchor < 9) {
    ax = kAnchors[e.anchor][0];
    ay = kAnchors[e.anchor][1];
  } else if (e.anchor == 9) {
    ax = unit(e.custom_x);
    ay = unit(e.custom_y);
  }
  const double w = ctx.area.width, h = ctx.area.height;
  // k is the part still to go. It falls from 1 to 0, so the scale runs from start_scale to 1 and
  // the bulge term dies out with it.
  const double k = std::pow(1 - ctx.t, 3), eased = 1 - k;
  const double scale = eased + e.start_scale * k;
  const double px = (w - 1) * ax, py = (h - 1) * ay;
  // Goes from -1 on the top row to 1 on the bottom row, pushing the two halves sideways in
  // opposite directions. A single row would divide by zero, so it gets none.
  const double bulge = h < 2 ? 0.0 : std::sin((cell.y / (h - 1) - 0.5) * kPi);
  cell.x = scale * (cell.x - px) * ctx.aspect + px + w * k * bulge * 0.16 * ctx.aspect;
  // Squaring eased makes the height lag behind the width: at t = 0.5 it contributes 0.766 where
  // the width gets 0.875. Both reach 1 at the end.
  cell.y = (eased * eased + e.start_scale * k) * (cell.y - py) + py;
}

// Gives the cell's place in the reveal order, where 0 comes first. It uses the source position, so
// effects that move cells do not disturb the edge of the wipe.
double wipe_position(std::uint8_t direction, const EffectCell& cell, const EffectContext& ctx) {
  const double x = cell.src_x * ctx.aspect, y = cell.src_y;
  const double W = (ctx.area.width - 1.0) * ctx.aspect, H = ctx.area.height - 1.0;
  // An area with no extent in the needed direction yields 0, so its cells all come first.
  auto ratio = [](double n, double d) { return d > 0 ? n / d : 0.0; };
  switch (direction) {
    case 1: return ratio(W - x, W);
    case 2: return ctx.area.height < 2 ? 0.0 : ratio(y, H);
    case 3: return ctx.area.height < 2 ? 0.0 : ratio(H - y, H);
    // Distance from the centre relative to the corner's, which opens the wipe outwards. Case 5
    // measures from the nearest border and closes inwards.
    case 4: return ratio(std::hypot(x - W / 2, y - H / 2), std::hypot(W / 2, H / 2));
    case 5: return ratio(std::min({x, W - x, y, H - y}), std::min(W / 2, H / 2));
    case 6: return ratio(x + y, W + H);
    case 7: return ratio(x + H - y, W + H);
    default: return ratio(x, W);
  }
}

void wipe(const Effect::Wipe& e, EffectCell& cell, const EffectContext& ctx) {
  const double p = unit(wipe_position(e.direction, cell, ctx)), t = ctx.t;
  bool visible;
  // The ends are settled before the soft band is considered. With softness 0.1 and t = 1, a cell
  // at p = 1 would otherwise get u = 0.5 and might stay hidden.
  if (t <= 0) {
    visible = e.reverse;
  } else if (t >= 1) {
    visible = !e.reverse;
  } else if (!(e.softness > 0)) {
    visible = e.reverse ? t < p : t >= p;
  } else {
    const double s = std::max(e.softness, kEffectEpsilon);
    if (p <= t - s) {
      visible = !e.reverse;
    } else if (p >= t + s) {
      visible = e.reverse;
    } else {
      // The share of the soft band that has passed the cell. For s = 0.1, t = 0.5 and p = 0.55, u
      // is 0.05 / 0.2 = 0.25, and the cell shows if its noise is no higher.
      double u = unit((t + s - p) / (2 * s));
      if (e.reverse) u = 1 - u;
      visible = u >= effect_noise(cell.src_x, cell.src_y, ctx.seed ^ 0xa11ce5);
    }
  }
  if (!visible) cell.visible = false;
}

void random_dissolve(const Effect::RandomDissolve& e, EffectCell& cell, const EffectContext& ctx) {
  // Each cell has a fixed moment r at which it appears, or disappears in reverse. Using the source
  // position keeps that moment stable while the cell moves.
  const double r = effect_noise(cell.src_x, cell.src_y, ctx.seed ^ e.noise);
  if (!(e.reverse ? ctx.t < r : ctx.t >= r)) cell.visible = false;
}

void wave(const Effect::Wave& e, EffectCell& cell, const EffectContext& ctx) {
  // Swells from zero to full at the midpoint and fades again, so cells start and finish at their
  // own places.
  const double m = std::max(std::sin(kPi * ctx.t), 0.0);
  if (!(m > 0) || !(e.amplitude > 0)) return;
  const double w = std::max(e.wavelength, kEffectEpsilon);
  if (e.vertical) {
    cell.y += m * e.amplitude * std::sin(2 * kPi * (ctx.t + ctx.aspect * cell.src_x / w + e.phase));
  } else {
    cell.x += m * e.amplitude * std::sin(2 * kPi * (ctx.t + cell.src_y / w + e.phase)) * ctx.aspect;
  }
}

void glitch(const Effect::Glitch& e, EffectCell& cell, const EffectContext& ctx) {
  static constexpr std::array<char32_t, 9> kGlyphs{U'#', U'%', U'&', U'+', U'*', U'!', U'?', U'/', U'\\'};
  // A non-finite intensity turns the effect off instead of spreading NaN into positions.
  const double intensity = std::isfinite(e.intensity) ? unit(e.intensity) : 0.0;
  const double c = intensity * std::max(std::sin(kPi * ctx.t), 0.0);
  const std::uint64_t key = ctx.seed ^ e.noise;
  const double sx = cell.src_x, sy = cell.src_y;
  // Decides whether this cell is hit at all; more cells qualify as c nears its peak at t = 0.5.
  // The later draws use other keys, so shift, glyph and colour vary independently.
  if (!(c > 0) || c < effect_noise(sx, sy, key ^ 0x6117c)) return;
  // Yields a shift of -1, 0 or 1 columns before aspect scaling.
  cell.x += (std::floor(3 * effect_noise(sx, sy, key ^ 0xff5)) - 1) * ctx.aspect;
  if (effect_noise(sx, sy, key ^ 0x5ca1) < 0.45 * c) {
    cell.y += effect_noise(sx, sy, key ^ 0x51de) < 0.5 ? -1.0 : 1.0;
  }
  if (effect_noise(sx, sy, key ^ 0xc4a7) < 0.55 * c) {
    const auto index = static_cast<std::size_t>(std::floor(9 * effect_noise(sx, sy, rotl(key ^ 0xc4a7, 29))));
    // The limit keeps the index valid should the noise reach 1.
    cell.set_char(kGlyphs[std::min<std::size_t>(index, 8)]);
  }
  const TuiColor color = effect_noise(sx, sy, key ^ 0xc010) < 0.5 ? TuiColor::rgb(0x50, 0xdc, 0xff)
                                                                 : TuiColor::rgb(0xff, 0x51, 0x78);
  set_side(cell.style, false, map_color(color, ctx.true_color));
}

void scanlines(const Effect::Scanlines& e, EffectCell& cell, const EffectContext& ctx) {
  const double spacing = unit(finite_or(e.spacing, 0.5)), strength = unit(finite_or(e.strength, 0.35));
  if (spacing == 0 || strength == 0) return;
  // n is the row period and lit the number of rows dimmed in it. Spacing 0.5 gives n = 2 and lit =
  // 1, so alternate rows darken; 0.75 rounds to n = 1 and darkens them all.
  const double n = std::max(std::round(1 / spacing), 1.0);
  const double lit = std::max(std::ceil(spacing * n), 1.0);
  double phase = std::fmod(std::floor(e.offset * n + cell.src_y), n);
  // fmod keeps the sign of its first argument, so a negative offset must be brought back into the
  // period.
  if (phase < 0) phase += n;
  if (!std::isfinite(phase)) phase = 0;
  if (lit > phase) dim_cell(cell, strength, ctx);
}

void typewriter(const Effect::Typewriter& e, EffectCell& cell, const EffectContext& ctx) {
  const double w = ctx.area.width, h = ctx.area.height;
  // Numbers cells in reading order: in a 10-column area, row 2, column 3 is 23.
  const double index = std::round(cell.src_y) * std::max(w, 1.0) + std::round(cell.src_x);
  const double total = std::max(w * h, 1.0);
  const double reached = std::floor(total * ctx.t);
  // Grouped mode reveals runs of six cells at once, and these may continue across a row end.
  const bool shown = e.grouped ? std::floor(index / 6) < std::floor(std::ceil(total / 6) * ctx.t) : index < reached;
  if (shown) return;
  // The cursor takes the first cell not yet reached, and is drawn only while the text is in
  // progress.
  if (e.cursor && ctx.t > 0 && ctx.t < 1 && index == std::min(reached, total - 1)) {
    // An earlier effect on the same cell may have hidden it, and the cursor must show regardless.
    cell.visible = true;
    cell.set_char(ctx.rich_glyphs ? U'\u258C' : U'|');
    const auto& focused = ctx.theme->style(PaletteStyle::border_focused).fg;
    set_side(cell.style, false, map_color(focused.value_or(TuiColor(TuiColor::Kind::Cyan)), ctx.true_color));
    return;
  }
  cell.visible = false;
}

void decay(const Effect::Decay& e, EffectCell& cell, const EffectContext& ctx) {
  const double strength = finite_or(e.strength, 2.0);
  if (!(strength > 0)) return;
  // c is the amount of decay: it grows with t when forward and shrinks otherwise, so the same code
  // can break up or restore a surface.
  const double c = unit(e.forward ? ctx.t : 1 - ctx.t);
  if (c <= 0.02) return;
  dim_cell(cell, 0.6 * c, ctx);
  if (is_blank(cell.symbol)) return;
  // Mixing in the bits of strength makes different strengths pick different cells.
  const std::uint64_t key = ctx.seed ^ std::bit_cast<std::uint64_t>(strength) ^ 0xb1102e;
  const double r = effect_noise(cell.src_x, cell.src_y, key);
  // At c = 0.8, cells with r below 0.44 are erased, those from there up to 0.8 become debris
  // glyphs, and the rest are merely dimmed. Erasing is tested first because its range lies inside
  // the other.
  if (c > 0.66 && r < 0.55 * c) {
    cell.set_char(U' ');
  } else if (c > 0.34 && c > r) {
    static constexpr std::array<char32_t, 3> kPlain{U'.', U':', U' '};
    static constexpr std::array<char32_t, 4> kRich{U'\u2591', U'\u2592', U'.', U':'};
    // k selects the table and also its length, three plain or four rich glyphs, so both arrays
    // must keep those sizes.
    const std::size_t k = ctx.rich_glyphs ? 1 : 0;
    const double r2 = effect_noise(cell.src_x, cell.src_y, rotl(key, 23));
    const auto index = std::min(static_cast<std::size_t>(std::floor((k + 3) * r2)), k + 2);
    cell.set_char(k == 1 ? kRich[index] : kPlain[index]);
  }
}

void shine(const Effect::Shine& e, EffectCell& cell, const EffectContext& ctx) {
  const double width = finite_or(e.width, 0.18);
  const double p = unit(directional_position(e.direction, cell, ctx));
  // A triangular highlight centred on t. With width 0.22, a cell 0.11 away gets f = 0.5, and cells
  // a full width away are skipped.
  const double f = 1 - std::abs(p - ctx.t) / std::min(std::max(width, kEffectEpsilon), 1.0);
  if (!(f > 0)) return;
  tint_foreground(cell, e.color, std::min(f, 1.0), ctx);
  add_attribute(cell, render::Attribute::Bold);
}

void sparkle(const Effect::Sparkle& e, EffectCell& cell, const EffectContext& ctx) {
  const double density = std::clamp(finite_or(e.density, 0.08), 0.0, 0.35);
  if (!(density > 0) || is_blank(cell.symbol)) return;
  const std::uint64_t key = ctx.seed ^ e.noise ^ 0x5fa2c1e;
  // This key does not involve the frame, so the set of sparkling cells stays put while their state
  // changes below.
  if (density < effect_noise(cell.src_x, cell.src_y, key)) return;
  // Integer division holds one draw for three frames, which slows the flicker.
  const std::uint64_t frame_key = rotl(key, 17) ^ ((ctx.frame / 3) * 0x9e3779b97f4a7c15ULL);
  const double draw = effect_noise(cell.src_x, cell.src_y, frame_key);
  if (draw > 0.55) return;
  set_side(cell.style, false, map_color(e.color, ctx.true_color));
  add_attribute(cell, render::Attribute::Bold);
  // Of the draws that light the cell, the lowest also swap its glyph; the others leave the
  // character readable.
  if (draw < 0.22) {
    static constexpr std::array<char32_t, 3> kGlyphs{U'*', U'+', U'.'};
    const double r = effect_noise(cell.src_x, cell.src_y, rotl(frame_key, 31));
    cell.set_char(kGlyphs[std::min<std::size_t>(static_cast<std::size_t>(std::floor(3 * r)), 2)]);
  }
}

void chain(const Effect::Chain& e, EffectCell& cell, const EffectContext& ctx) {
  const std::size_t n = e.effects.size();
  if (n == 0) return;
  const double c = static_cast<double>(n) * ctx.t;
  // Each member gets an equal share of the time. With three members at t = 0.5, c = 1.5, so the
  // second runs at 0.5. The limit matters at t = 1, where c equals n.
  const std::size_t k = std::min(static_cast<std::size_t>(std::floor(c)), n - 1);
  const EffectContext done = ctx.at(1.0);
  for (std::size_t i = 0; i < k; ++i) {
    // Earlier members are applied again in their finished state, because each call works on a
    // fresh cell and must rebuild what they left.
    apply_effect(e.effects[i], cell, done);
    if (!cell.visible) return;
  }
  const double local = (k == n - 1 && ctx.t >= 1) ? 1.0 : c - static_cast<double>(k);
  apply_effect(e.effects[k], cell, ctx.at(local));
}

// Simultaneous: every member runs, even after one has hidden the cell (a
// later one, such as the typewriter's cursor, may show it again).
void group(const Effect::Group& e, EffectCell& cell, const EffectContext& ctx) {
  // Members run in list order on the same cell, so a later one sees the position and glyph left by
  // those before it.
  for (const Effect& inner : e.effects) apply_effect(inner, cell, ctx);
}

void stagger(const Effect::Stagger& e, EffectCell& cell, const EffectContext& ctx) {
  double delay = 0, cap = 0;
  if (e.step > 0) {
    const double w = ctx.area.width, h = ctx.area.height;
    const double col = std::max(std::round(cell.src_x), 0.0), row = std::max(std::round(cell.src_y), 0.0);
    switch (e.mode) {
      case 0: delay = row * e.step; cap = (h - 1) * e.step; break;
      case 1: delay = col * e.step; cap = (w - 1) * e.step; break;
      default: delay = (col + row * std::max(w, 1.0)) * e.step; cap = (w * h - 1) * e.step; break;
    }
    // The cap is the latest start allowed, leaving at least 5% of the time for the last cells. In
    // large areas several rows or columns therefore start together.
    cap = std::clamp(cap, 0.0, 0.95);
    delay = std::min(delay, cap);
  }
  // Squeezes the inner effect into the time left after the longest delay, so the last cells finish
  // at t = 1. With step 0.04 and 10 rows the cap is 0.36; row 3 waits 0.12, and at t = 0.44 it is
  // halfway, 0.32 / 0.64. A zero step passes t through unchanged.
  apply_effect(*e.inner, cell, ctx.at((ctx.t - delay) / std::max(1 - cap, kEffectEpsilon)));
}

}  // namespace

void apply_effect(const Effect& effect, EffectCell& cell, const EffectContext& ctx) {
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        // Dispatch is resolved per type at compile time. The last branch expects a callable fn, so
        // a new kind without one fails to compile until it gets its own branch.
        if constexpr (std::is_same_v<T, Effect::Fade>) fade(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Gradient>) gradient(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Scatter>) scatter(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Zoom>) zoom(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Wipe>) wipe(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::RandomDissolve>) random_dissolve(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Wave>) wave(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Glitch>) glitch(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Scanlines>) scanlines(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Typewriter>) typewriter(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Decay>) decay(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Shine>) shine(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Sparkle>) sparkle(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Chain>) chain(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Group>) group(e, cell, ctx);
        else if constexpr (std::is_same_v<T, Effect::Stagger>) stagger(e, cell, ctx);
        else (*e.fn)(cell, ctx);
      },
      effect.value());
}

Effect resolve_effect(const EffectRef& ref, const Theme& theme) {
  // A preset is looked up in the given theme, so the same reference can give another effect under
  // another theme.
  if (const auto* preset = std::get_if<EffectPreset>(&ref)) return theme.preset(*preset);
  return std::get<Effect>(ref);
}

// Builds a simpler effect for the same purpose, recursing into the containers and leaving the
// original unchanged.
Effect reduce_effect(const Effect& effect) {
  const Effect fade_in = Effect::Fade{0.0, 1.0}, fade_out = Effect::Fade{1.0, 0.0};
  return std::visit(
      [&](const auto& e) -> Effect {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Effect::Fade> || std::is_same_v<T, Effect::Gradient> ||
                      std::is_same_v<T, Effect::Scanlines> || std::is_same_v<T, Effect::Custom>) {
          return effect;
        } else if constexpr (std::is_same_v<T, Effect::Wipe> || std::is_same_v<T, Effect::RandomDissolve>) {
          // A reversed wipe or dissolve ends hidden, so it must become a fade-out for the surface
          // to finish in the same state.
          return e.reverse ? fade_out : fade_in;
        } else if constexpr (std::is_same_v<T, Effect::Scatter>) {
          return fade_out;
        } else if constexpr (std::is_same_v<T, Effect::Shine>) {
          // Halves the highlight but keeps at least 0.02 of width: 0.22 becomes 0.11.
          return Effect::Shine{e.direction, e.color, unit(std::max(e.width * 0.5, 0.02))};
        } else if constexpr (std::is_same_v<T, Effect::Chain> || std::is_same_v<T, Effect::Group>) {
          T reduced;
          reduced.effects.reserve(e.effects.size());
          for (const Effect& inner : e.effects) reduced.effects.push_back(reduce_effect(inner));
          return reduced;
        } else if constexpr (std::is_same_v<T, Effect::Stagger>) {
          // Keeps the wrapper with step 0, for which stagger() applies the inner effect without
          // delay.
          return Effect::stagger(e.mode, 0.0, reduce_effect(*e.inner));
        } else {
          // Covers zoom, wave, glitch, typewriter, decay and sparkle.
          return fade_in;
        }
      },
      effect.value());
}

}  // namespace vantok::tui
