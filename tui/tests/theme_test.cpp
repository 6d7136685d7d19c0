/*
 * Pins the values of the built-in themes and the rules for deriving and comparing them. One table
 * checks chosen styles of both palettes, and another test checks the motion tokens, metrics and
 * effect presets. A theme made from nine colours is then compared with the dark one it starts
 * from. Equality is tested by changing single fields of copies.
 */
#include <gtest/gtest.h>

#include "vantok/tui/theme.hpp"

namespace vantok::tui {
namespace {

using P = PaletteStyle;
using namespace std::chrono_literals;

// Each cast keeps the low byte, so 0x1a1b26 becomes 26, 27 and 38. The result is optional because
// a style may leave a colour unset.
std::optional<TuiColor> hex(std::uint32_t v) {
  return TuiColor::rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                       static_cast<std::uint8_t>(v));
}
// Built from the named kind and not from an RGB value, as the expected entries hold it.
const std::optional<TuiColor> kWhite = TuiColor(TuiColor::Kind::White);
const std::optional<TuiColor> kNone;

TEST(Theme, PalettesMatchTheTable) {
  // Each style lists the text colour, then the background, where kNone means unset.
  struct Row {
    P style;
    ThemeStyle night, dark;
  };
  const Row rows[] = {
      {P::button_primary, {hex(0x1a1b26), hex(0x7aa2f7), 0}, {hex(0xf4f4f5), hex(0x60a5fa), 0}},
      {P::button_primary_hover, {hex(0x1a1b26), hex(0x7dcfff), 1}, {kWhite, hex(0x3b82f6), 1}},
      {P::button_danger, {kWhite, hex(0xf7768e), 0}, {kWhite, hex(0xf87171), 0}},
      {P::input_muted, {hex(0xa9b1d6), hex(0x1f2335), 0}, {hex(0xa1a1aa), hex(0x27272a), 0}},
      {P::text, {hex(0xc0caf5), kNone, 0}, {hex(0xf4f4f5), kNone, 0}},
      {P::text_strong, {hex(0xc0caf5), kNone, 1}, {hex(0xf4f4f5), kNone, 1}},
      {P::chrome, {hex(0x1a1b26), hex(0x16161e), 0}, {hex(0xf4f4f5), hex(0x111827), 0}},
      {P::shadow, {kNone, hex(0x0f0f15), 0}, {kNone, hex(0x09090b), 0}},
      {P::badge_info, {hex(0x1a1b26), hex(0x7dcfff), 1}, {hex(0x18181b), hex(0x22d3ee), 1}},
      {P::button_disabled, {hex(0xa9b1d6), kNone, 0}, {hex(0xa1a1aa), kNone, 0}},
      {P::border_focused, {hex(0x7dcfff), kNone, 0}, {hex(0x93c5fd), kNone, 0}},
      {P::selection_bg, {kNone, hex(0x2e3c64), 0}, {kNone, hex(0x1e40af), 0}},
      {P::danger, {hex(0xf7768e), kNone, 1}, {hex(0xf87171), kNone, 1}},
      {P::fill_accent_alt2, {hex(0x1a1b26), hex(0x7aa2f7), 1}, {kWhite, hex(0x2563eb), 1}},
      {P::gauge_track, {hex(0x292e42), hex(0x1f2335), 0}, {hex(0x3f3f46), hex(0x27272a), 0}},
      {P::gauge_fill, {hex(0x7aa2f7), hex(0x24283b), 0}, {hex(0x60a5fa), hex(0x37373d), 0}},
  };
  const Theme night = Theme::tokyo_night();
  const Theme dark = Theme::dark();
  EXPECT_EQ(night.name, "tokyo-night");
  EXPECT_EQ(dark.name, "dark");
  for (const Row& r : rows) {
    // The number printed on failure is the style's enum value, which tells the rows apart.
    EXPECT_EQ(night.style(r.style), r.night) << static_cast<int>(r.style);
    EXPECT_EQ(dark.style(r.style), r.dark) << static_cast<int>(r.style);
  }
}

TEST(Theme, MotionTokensMetricsAndPresets) {
  const Theme t = Theme::dark();
  // The order follows the indexes of the motion array, so moving a token there breaks this list
  // and the easing check below. Index 2 eases in and out, index 6 eases in, and the rest ease out.
  const Duration durations[] = {120ms, 180ms, 320ms, 120ms, 220ms, 160ms, 120ms};
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(t.motion[i].duration, durations[i]);
    EXPECT_EQ(t.motion[i].delay, 0ms);
    EXPECT_EQ(t.motion[i].repeat, Repeat::once());
    const Easing::Kind k = t.motion[i].easing.kind();
    EXPECT_EQ(k, i == 2 ? Easing::Kind::EaseInOut : i == 6 ? Easing::Kind::EaseIn : Easing::Kind::EaseOut);
  }
  EXPECT_EQ(t.tab_width, 4u);
  EXPECT_FALSE(t.cjk);
  EXPECT_EQ(t.aspect, 1.0);
  // get returns null when the effect is of another type, so the assertion has to come before the
  // dereference.
  ASSERT_NE(t.preset(EffectPreset::Shine).get<Effect::Shine>(), nullptr);
  EXPECT_EQ(t.preset(EffectPreset::Shine).get<Effect::Shine>()->width, 0.22);
  EXPECT_EQ(t.preset(EffectPreset::Dissolve).get<Effect::RandomDissolve>()->noise, 0xd15501f3u);
  const auto* enter = t.preset(EffectPreset::Enter).get<Effect::Group>();
  ASSERT_NE(enter, nullptr);
  ASSERT_EQ(enter->effects.size(), 2u);
  EXPECT_EQ(enter->effects[1].get<Effect::Zoom>()->start_scale, 0.18);
  // The cascade is nested: a stagger that wraps another effect, here a wipe, whose softness is
  // read through inner.
  EXPECT_EQ(t.preset(EffectPreset::Cascade).get<Effect::Stagger>()->inner->get<Effect::Wipe>()->softness, 0.08);
}

TEST(Theme, FromPaletteOverwritesTwentyEightStyles) {
  // The nine colours all differ, so a style that takes the wrong one fails the comparison.
  const PaletteColors c{*hex(0x000001), *hex(0x000002), *hex(0x000003), *hex(0x000004), *hex(0x000005),
                        *hex(0x000006), *hex(0x000007), *hex(0x000008), *hex(0x000009)};
  const Theme dark = Theme::dark();
  const Theme t = Theme::from_palette(c);
  EXPECT_EQ(t.name, "dark");
  EXPECT_EQ(t.style(P::button_primary), (ThemeStyle{c.background, c.accent, 1}));
  EXPECT_EQ(t.style(P::panel_title), (ThemeStyle{c.muted, c.surface, 0}));
  EXPECT_EQ(t.style(P::selection_bg), (ThemeStyle{kNone, c.highlight, 0}));
  // The dark theme gives this style a background; the derived one removes it, so an unset colour
  // overwrites too.
  EXPECT_EQ(t.style(P::gauge_fill), (ThemeStyle{c.muted, kNone, 0}));
  std::size_t changed = 0;
  // Each comparison adds 0 or 1. A style overwritten with an equal value would not be counted, so
  // the sum is the number of visible changes.
  for (std::size_t i = 0; i < kPaletteSize; ++i) changed += t.palette[i] != dark.palette[i];
  EXPECT_EQ(changed, 28u);
  // These styles have no counterpart among the nine colours and keep those of the dark theme.
  for (P untouched : {P::button_danger, P::chrome, P::shadow, P::badge_info, P::badge_danger, P::info, P::danger,
                      P::input_muted}) {
    EXPECT_EQ(t.style(untouched), dark.style(untouched));
  }
}

TEST(Theme, EqualityComparesEveryField) {
  EXPECT_EQ(Theme::dark(), Theme::dark());
  EXPECT_NE(Theme::dark(), Theme::tokyo_night());
  Theme bezier = Theme::dark();
  bezier.motion[1].easing = Easing::cubic_bezier(0.2, 0, 1, 1);
  // The copy is taken after the curve is set, so the two themes differ only in the curve's last
  // value, 1 against 0.99.
  Theme other = bezier;
  EXPECT_EQ(bezier, other);
  other.motion[1].easing = Easing::cubic_bezier(0.2, 0, 1, 0.99);
  EXPECT_NE(bezier, other);
  Theme nan = Theme::dark();
  // NaN is unequal to itself, so a theme that holds one is not even equal to itself.
  nan.aspect = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(nan, nan);
}

}  // namespace
}  // namespace vantok::tui
