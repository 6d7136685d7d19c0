/*
 * Checks the visual effects cell by cell, without drawing a frame. A Fixture makes the context,
 * which holds the time t from 0 to 1, the area, the theme and a seed; cell_at makes a cell, and
 * apply_effect changes its position, colours, symbol or visibility in place. Patterns that look
 * random come from seeded noise, so the same input gives the same picture and the tests can
 * compare whole surfaces. Further tests cover how chains, groups and staggers hand on the time,
 * and how effects are reduced.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vantok/tui/theme.hpp"
#include "vantok/tui/visual_engine/effects.hpp"

namespace vantok::tui {
namespace {

using render::Color;

struct Fixture {
  Theme theme = Theme::dark();
  // The area starts at the origin, so cell coordinates are also offsets into it. The fixed default
  // seed keeps the noise the same from run to run.
  EffectContext ctx(double t, std::uint16_t w, std::uint16_t h, std::uint64_t seed = 7) const {
    return EffectContext::create(t, {0, 0, w, h}, theme, 1.0, seed);
  }
};

EffectCell cell_at(double x, double y, char32_t c = U'a') {
  EffectCell cell;
  cell.symbol = render::Symbol::scalar(c);
  cell.style.fg(Color::rgb(200, 100, 50));
  // Source and current position start out equal, so a later difference is the movement made by the
  // effect.
  cell.src_x = cell.x = x;
  cell.src_y = cell.y = y;
  return cell;
}

// Visibility of every cell of a w × h surface under `effect` at t.
std::vector<bool> visibility(const Effect& effect, const EffectContext& ctx) {
  // The result is in reading order, so cell (x, y) is at index y * width + x. Each cell is made
  // afresh and carries nothing over from its neighbour.
  std::vector<bool> out;
  for (std::uint16_t y = 0; y < ctx.area.height; ++y) {
    for (std::uint16_t x = 0; x < ctx.area.width; ++x) {
      EffectCell c = cell_at(x, y);
      apply_effect(effect, c, ctx);
      out.push_back(c.visible);
    }
  }
  return out;
}

TEST(Effects, NoiseIsDeterministicAndInUnitRange) {
  double sum = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      const double r = effect_noise(x, y, 42);
      EXPECT_GE(r, 0.0);
      EXPECT_LT(r, 1.0);
      EXPECT_EQ(r, effect_noise(x, y, 42));
      sum += r;
    }
  }
  // Over 400 samples the mean of evenly spread noise lies close to 0.5; a lopsided hash would show
  // far too many or too few cells in a fade.
  EXPECT_NEAR(sum / 400, 0.5, 0.05);
  EXPECT_NE(effect_noise(3, 4, 42), effect_noise(3, 4, 43));
  // Coordinates are made non-negative and truncated.
  EXPECT_EQ(effect_noise(-5, 2.9, 1), effect_noise(0, 2, 1));
  // NaN becomes 0, and coordinates above the 16-bit range stop at 65535.
  EXPECT_EQ(effect_noise(NAN, 70000, 1), effect_noise(0, 65535, 1));
}

TEST(Effects, FadeAndDissolveThresholds) {
  Fixture f;
  const Effect fade_in = Effect::Fade{0, 1};
  auto at0 = visibility(fade_in, f.ctx(0, 12, 4));
  EXPECT_EQ(std::count(at0.begin(), at0.end(), true), 0);
  auto at1 = visibility(fade_in, f.ctx(1, 12, 4));
  EXPECT_EQ(std::count(at1.begin(), at1.end(), false), 0);
  auto half = visibility(fade_in, f.ctx(0.5, 12, 4));
  const auto shown = std::count(half.begin(), half.end(), true);
  // About 24 of the 48 cells are expected; the wide bounds only demand a real mixture and do not
  // depend on the exact noise.
  EXPECT_GT(shown, 8);
  EXPECT_LT(shown, 40);
  // The same seed gives the same pattern; reversed dissolve is the complement.
  EXPECT_EQ(half, visibility(fade_in, f.ctx(0.5, 12, 4)));
  auto dissolve = visibility(Effect::RandomDissolve{false, 9}, f.ctx(0.4, 12, 4));
  auto reversed = visibility(Effect::RandomDissolve{true, 9}, f.ctx(0.4, 12, 4));
  // Both use seed 9, so they see the same noise, and each cell must be visible in exactly one of
  // the two.
  for (std::size_t i = 0; i < dissolve.size(); ++i) EXPECT_NE(dissolve[i], reversed[i]);
}

TEST(Effects, WipeDirectionsAndSoftness) {
  Fixture f;
  // 11 columns: p = x / 10.
  auto ltr = visibility(Effect::Wipe{0, false, 0}, f.ctx(0.5, 11, 1));
  auto rev = visibility(Effect::Wipe{0, true, 0}, f.ctx(0.5, 11, 1));
  for (int x = 0; x < 11; ++x) {
    EXPECT_EQ(ltr[x], x <= 5) << x;
    EXPECT_EQ(rev[x], x > 5) << x;
  }
  auto rtl = visibility(Effect::Wipe{1, false, 0}, f.ctx(0.5, 11, 1));
  EXPECT_TRUE(rtl[10]);
  EXPECT_FALSE(rtl[0]);
  // A soft edge must not leave cells behind at the ends of the run: a reversed wipe starts with
  // all cells shown, and a forward one finishes that way.
  EXPECT_EQ(visibility(Effect::Wipe{0, true, 0.3}, f.ctx(0, 5, 1)), std::vector<bool>(5, true));
  EXPECT_EQ(visibility(Effect::Wipe{0, false, 0.3}, f.ctx(1, 5, 1)), std::vector<bool>(5, true));
  // Softness: far behind the front shows, far ahead hides.
  auto soft = visibility(Effect::Wipe{0, false, 0.1}, f.ctx(0.5, 11, 1));
  EXPECT_TRUE(soft[0]);
  EXPECT_FALSE(soft[10]);
}

TEST(Effects, ZoomFromStartScaleToIdentity) {
  Fixture f;
  const Effect zoom = Effect::Zoom{0.18, 4, 0, 0};
  EffectCell c = cell_at(0, 2);  // middle row of 5: bulge 0
  apply_effect(zoom, c, f.ctx(0, 11, 5));
  // The centre of 11 by 5 cells is (5, 2), and the cell is drawn in towards it: 5 - 0.9 = 4.1.
  EXPECT_NEAR(c.x, 5 + 0.18 * (0 - 5), 1e-9);
  EXPECT_NEAR(c.y, 2, 1e-9);
  EffectCell top = cell_at(0, 0);
  apply_effect(zoom, top, f.ctx(0, 11, 5));
  // The top row gets the full bulge of -1, which shifts it by a further 11 * 0.16 = 1.76 columns
  // to 2.34. The bulge affects x only, so y is plain scaling.
  EXPECT_NEAR(top.x, 5 + 0.18 * -5 + 11 * -1.0 * 0.16, 1e-9);
  EXPECT_NEAR(top.y, 2 + 0.18 * -2, 1e-9);
  EffectCell done = cell_at(3, 1);
  apply_effect(zoom, done, f.ctx(1, 11, 5));
  EXPECT_NEAR(done.x, 3, 1e-9);
  EXPECT_NEAR(done.y, 1, 1e-9);
}

TEST(Effects, TypewriterRevealsInReadingOrder) {
  Fixture f;
  auto grouped = visibility(Effect::Typewriter{true, false}, f.ctx(0.5, 4, 3));
  // Half of the 12 cells is 6, so the first row and two cells of the second are shown.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(grouped[i], i < 6) << i;
  // The cursor sits on the first cell not yet reached.
  const EffectContext ctx = f.ctx(0.25, 4, 3);
  // At a quarter of 12 cells three are typed, indices 0 to 2; index 3 is (3, 0) and shows the
  // cursor, and index 4 is still hidden.
  EffectCell cursor = cell_at(3, 0);
  apply_effect(Effect::Typewriter{false, true}, cursor, ctx);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.symbol, render::Symbol::scalar(U'\u258C'));
  EffectCell later = cell_at(0, 1);
  apply_effect(Effect::Typewriter{false, true}, later, ctx);
  EXPECT_FALSE(later.visible);
}

TEST(Effects, EnvelopedKindsAreStillAtTheEnds) {
  Fixture f;
  const Effect kinds[] = {Effect::Glitch{5, 1.0}, Effect::Wave{false, 3, 4, 0}, Effect::Wave{true, 3, 4, 0}};
  for (const Effect& e : kinds) {
    // The strength of these effects falls to zero at both ends, so a cell neither jumps when the
    // effect starts nor when it is taken away.
    for (double t : {0.0, 1.0}) {
      EffectCell c = cell_at(4, 2);
      apply_effect(e, c, f.ctx(t, 10, 5));
      EXPECT_NEAR(c.x, 4, 1e-9);
      EXPECT_NEAR(c.y, 2, 1e-9);
      EXPECT_EQ(c.symbol, render::Symbol::scalar(U'a'));
      EXPECT_EQ(c.style.foreground(), Color::rgb(200, 100, 50));
    }
  }
  // Decay below c = 0.02 leaves the cell untouched; sparkle never touches blanks.
  EffectCell c = cell_at(1, 1);
  apply_effect(Effect::Decay{true, 1.0}, c, f.ctx(0.01, 10, 5));
  EXPECT_EQ(c.style.foreground(), Color::rgb(200, 100, 50));
  EXPECT_FALSE(c.style.attr.has_value());
  for (int x = 0; x < 50; ++x) {
    EffectCell blank = cell_at(x, 0, U' ');
    apply_effect(Effect::Sparkle{TuiColor(TuiColor::Kind::Yellow), 1, 0.35}, blank, f.ctx(0.5, 50, 1));
    EXPECT_EQ(blank.style.foreground(), Color::rgb(200, 100, 50));
  }
}

TEST(Effects, ChainGroupAndStaggerProgress) {
  Fixture f;
  std::vector<double> seen;
  // Records the time each member is given and leaves the cell alone, which makes the splitting of
  // time visible.
  const Effect record = Effect::custom([&](EffectCell&, const EffectContext& c) { seen.push_back(c.t); });
  EffectCell c = cell_at(0, 0);
  apply_effect(Effect::Chain{{record, record}}, c, f.ctx(0.75, 4, 4));
  // Two members get half of the run each: at 0.75 the first is finished, and the second is at
  // (0.75 - 0.5) * 2 = 0.5.
  EXPECT_EQ(seen, (std::vector<double>{1.0, 0.5}));
  seen.clear();
  apply_effect(Effect::Group{{record, record}}, c, f.ctx(0.3, 4, 4));
  EXPECT_EQ(seen, (std::vector<double>{0.3, 0.3}));
  // Stagger by rows, step 0.1 on 4 rows: cap 0.3, row 2 waits 0.2.
  seen.clear();
  EffectCell row2 = cell_at(0, 2);
  apply_effect(Effect::stagger(0, 0.1, record), row2, f.ctx(0.5, 4, 4));
  ASSERT_EQ(seen.size(), 1u);
  // The longest wait, 0.3, is taken off the run so that the last row also finishes at t = 1; the
  // effect itself has 0.7 left.
  EXPECT_NEAR(seen[0], (0.5 - 0.2) / 0.7, 1e-12);
  // A chain stops once a member hides the cell.
  seen.clear();
  EffectCell hidden = cell_at(0, 0);
  // Fade from 0 to 0 hides the cell at any time, so the recorder behind it must not be called.
  apply_effect(Effect::Chain{{Effect::Fade{0, 0}, record}}, hidden, f.ctx(1.0, 4, 4));
  EXPECT_FALSE(hidden.visible);
  EXPECT_TRUE(seen.empty());
  // A group runs every member: the typewriter's cursor shows a cell an
  // earlier member hid.
  EffectCell cursor = cell_at(2, 0);
  // At 0.5 two of the 4 cells are typed, which puts the cursor on column 2, the cell tested here.
  apply_effect(Effect::Group{{Effect::Fade{0, 0}, Effect::Typewriter{false, true}}}, cursor, f.ctx(0.5, 4, 1));
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.symbol, render::Symbol::scalar(U'\u258C'));
}

TEST(Effects, ColourKinds) {
  Fixture f;
  const Effect gradient = Effect::Gradient{TuiColor::rgb(0, 0, 0), TuiColor::rgb(100, 200, 0), 0, true, 0};
  EffectCell left = cell_at(0, 0), right = cell_at(4, 0);
  apply_effect(gradient, left, f.ctx(1, 5, 1));
  apply_effect(gradient, right, f.ctx(1, 5, 1));
  EXPECT_EQ(left.style.background(), Color::rgb(0, 0, 0));
  EXPECT_EQ(right.style.background(), Color::rgb(100, 200, 0));
  // The gradient is set to colour the background, so the text keeps its own colour.
  EXPECT_EQ(right.style.foreground(), Color::rgb(200, 100, 50));

  EffectCell dimmed = cell_at(0, 0);
  dim_cell(dimmed, 0.5, f.ctx(1, 1, 1));
  // Dimming by 0.5 halves each colour channel and also sets the terminal's dim attribute.
  EXPECT_EQ(dimmed.style.foreground(), Color::rgb(100, 50, 25));
  EXPECT_TRUE(dimmed.style.attr->has(render::Attribute::Dim));

  // Shine at its front tints fully and bolds; far from it, nothing.
  const Effect shine = Effect::Shine{0, TuiColor::rgb(255, 255, 255), 0.2};
  EffectCell lit = cell_at(5, 0), dark = cell_at(0, 0);
  apply_effect(shine, lit, f.ctx(0.5, 11, 1));
  apply_effect(shine, dark, f.ctx(0.5, 11, 1));
  EXPECT_EQ(lit.style.foreground(), Color::rgb(255, 255, 255));
  EXPECT_TRUE(lit.style.attr->has(render::Attribute::Bold));
  EXPECT_EQ(dark.style.foreground(), Color::rgb(200, 100, 50));

  // Scanlines at spacing 0.5 dim every other row.
  EffectCell even = cell_at(0, 0), odd = cell_at(0, 1);
  apply_effect(Effect::Scanlines{0.5, 0.5, 0}, even, f.ctx(1, 1, 2));
  apply_effect(Effect::Scanlines{0.5, 0.5, 0}, odd, f.ctx(1, 1, 2));
  EXPECT_EQ(even.style.foreground(), Color::rgb(100, 50, 25));
  EXPECT_EQ(odd.style.foreground(), Color::rgb(200, 100, 50));
}

TEST(Effects, ResolveAndReduce) {
  Fixture f;
  // A preset is looked up in the theme, while an effect given directly comes back unchanged and
  // ignores the theme.
  EXPECT_EQ(resolve_effect(EffectPreset::Shine, f.theme), f.theme.preset(EffectPreset::Shine));
  const Effect own = Effect::Fade{0.2, 0.4};
  EXPECT_EQ(resolve_effect(own, f.theme), own);

  // Effects that move or scramble cells are replaced by a plain fade. The reversed flag chooses
  // its direction: a reversed wipe or scatter fades from 1 to 0, the others from 0 to 1.
  EXPECT_EQ(reduce_effect(Effect::Wipe{3, true, 0.1}), Effect(Effect::Fade{1, 0}));
  EXPECT_EQ(reduce_effect(Effect::Scatter{1, 2, 3, true}), Effect(Effect::Fade{1, 0}));
  EXPECT_EQ(reduce_effect(Effect::Glitch{1, 1}), Effect(Effect::Fade{0, 1}));
  // Shine changes only the look of cells in place, so it is kept with all its values.
  EXPECT_EQ(reduce_effect(Effect::Shine{1, TuiColor::rgb(1, 2, 3), 0.02}),
            Effect(Effect::Shine{1, TuiColor::rgb(1, 2, 3), 0.02}));
  EXPECT_EQ(reduce_effect(Effect::Group{{Effect::Wave{}, own}}), Effect(Effect::Group{{Effect::Fade{0, 1}, own}}));
  // Containers are reduced from the inside and keep their shape; a stagger also loses its step, so
  // all cells fade at the same time.
  EXPECT_EQ(reduce_effect(Effect::stagger(2, 0.3, Effect::Wipe{})), Effect::stagger(2, 0, Effect::Fade{0, 1}));
}

TEST(Effects, BlankSymbols) {
  EXPECT_TRUE(is_blank(render::Symbol::empty()));
  EXPECT_TRUE(is_blank(render::Symbol::scalar(U'\u3000')));
  // A cluster counts as blank by its content, not its length: a line break draws nothing, while a
  // letter with an accent does.
  EXPECT_TRUE(is_blank(render::Symbol::cluster(render::SharedText("\r\n"))));
  EXPECT_FALSE(is_blank(render::Symbol::scalar(U'x')));
  EXPECT_FALSE(is_blank(render::Symbol::cluster(render::SharedText("e\u0301"))));
}

}  // namespace
}  // namespace vantok::tui
