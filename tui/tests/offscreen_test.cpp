#include <gtest/gtest.h>

#include "vantok/render/buffer.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/tui/offscreen.hpp"
#include "vantok/tui/theme.hpp"
#include "visual_fixtures.hpp"

namespace vantok::tui {
namespace {

using testing::dotted_row;

using render::Buffer;
using render::Chunk;
using render::Color;
using render::Rect;


class SurfacePool : public ::testing::Test {
 protected:
  void SetUp() override { clear_surface_pool(); }
  void TearDown() override { clear_surface_pool(); }
};

TEST_F(SurfacePool, NineReleasesKeepTheLastEightOldestFirst) {
  for (std::uint16_t i = 0; i < 9; ++i) release_surface(std::uint64_t{i}, Buffer(4, 4));
  const auto pooled = pooled_surfaces();
  ASSERT_EQ(pooled.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(pooled[i].key, SurfaceKey(i + 1));
}

TEST_F(SurfacePool, KeysAndSizesMatchExactly) {
  Buffer keyed(3, 2);
  keyed.set(0, 0, render::Stylized::from_char(U'k'), false);
  release_surface(5, std::move(keyed));
  // An unkeyed request never receives a keyed surface; another size is new.
  EXPECT_EQ(pooled_surfaces().size(), 1u);
  (void)acquire_surface(std::nullopt, 3, 2);
  (void)acquire_surface(5, 3, 3);
  EXPECT_EQ(pooled_surfaces().size(), 1u);
  Buffer back = acquire_surface(5, 3, 2);
  EXPECT_TRUE(pooled_surfaces().empty());
  // Released surfaces come back reset.
  EXPECT_EQ(back.cell(0, 0), render::Cell::blank());
}

TEST_F(SurfacePool, ByteAccountingEvictsAndRefusesLargeBuffers) {
  // 72 bytes per cell slot: 200 × 200 cells are 2,880,000 bytes.
  EXPECT_EQ(retained_size(Buffer(200, 200)), 2'880'000u);
  for (std::uint64_t k = 0; k < 3; ++k) release_surface(k, Buffer(200, 200));
  // A third would reach 8,640,000 > 8 MiB: the oldest went.
  const auto pooled = pooled_surfaces();
  ASSERT_EQ(pooled.size(), 2u);
  EXPECT_EQ(pooled[0].key, SurfaceKey(1));
  release_surface(9, Buffer(400, 300));  // 8,640,000 bytes alone
  EXPECT_EQ(pooled_surfaces().size(), 2u);
}

TEST_F(SurfacePool, OverflowingAreaLeavesThePoolUntouched) {
  Buffer frame(10, 3);
  Theme theme = Theme::dark();
  bool rendered = false;
  // A chunk cannot overflow, but an area whose far corner does not fit in
  // 16 bits is refused before any surface is taken.
  EXPECT_FALSE(render_offscreen_buffer({65535, 0, 1, 1}, [&](Chunk&) { rendered = true; }, theme));
  EXPECT_FALSE(rendered);
  EXPECT_TRUE(pooled_surfaces().empty());
}

// A 6 × 2 surface at (2, 1) in a 10 × 4 frame filled with '#'.
struct Scene {
  Theme theme = Theme::dark();
  Buffer frame{10, 4};
  Rect area{2, 1, 6, 2};
  Scene() { Chunk(frame).fill(0, 0, 10, 4, U'#', {}); }

  std::optional<CompositeStats> pass(std::span<const EffectLayer> layers, const BackdropSpec* backdrop = nullptr,
                                     SurfaceKey key = 3) {
    auto dest = Chunk(frame).from_area(area);
    OffscreenPass p;
    p.key = key;
    p.layers = layers;
    p.backdrop = backdrop;
    return render_offscreen(*dest, [](Chunk& c) {
      c.set_string(0, 0, "abcdef", render::Style{}.fg(Color::Red));
      c.set_string(0, 1, "gh", {});
    }, theme, p);
  }
};

TEST_F(SurfacePool, CompositeCopiesAndSkipsBlankCells) {
  Scene s;
  const auto stats = s.pass({});
  ASSERT_TRUE(stats);
  EXPECT_EQ(dotted_row(s.frame, 1), "##abcdef##");
  EXPECT_EQ(dotted_row(s.frame, 2), "##gh######");
  EXPECT_EQ(s.frame.cell(2, 1).content.style.foreground(), Color::Red);
  EXPECT_EQ(stats->written, 8u);
  EXPECT_EQ(stats->skipped, 4u);
  // The surface, of the area's size, went back to the pool under its key.
  EXPECT_EQ(pooled_surfaces(), (std::vector<PooledSurface>{{3, {6, 2}}}));
}

TEST_F(SurfacePool, GoldenFadeAndWipeFrames) {
  struct Case {
    Effect effect;
    double progress;
    const char* row1;
    const char* row2;
  };
  const Case cases[] = {
      {Effect::Fade{0, 1}, 0.0, "##########", "##########"},
      {Effect::Fade{0, 1}, 1.0, "##abcdef##", "##gh######"},
      {Effect::Wipe{0, false, 0}, 0.4, "##abc#####", "##gh######"},
      {Effect::Wipe{0, true, 0}, 0.4, "#####def##", "##########"},
  };
  for (const Case& c : cases) {
    Scene s;
    const EffectLayer layers[] = {{{c.effect}, c.progress}};
    ASSERT_TRUE(s.pass(layers));
    EXPECT_EQ(dotted_row(s.frame, 1), c.row1) << c.progress;
    EXPECT_EQ(dotted_row(s.frame, 2), c.row2) << c.progress;
  }
}

TEST_F(SurfacePool, FadeAtHalfIsDeterministicForItsSeed) {
  auto frame_for = [](SurfaceKey key) {
    Scene s;
    const EffectLayer layers[] = {{{Effect::Fade{0, 1}}, 0.5}};
    s.pass(layers, nullptr, key);
    return dotted_row(s.frame, 1) + dotted_row(s.frame, 2);
  };
  EXPECT_EQ(frame_for(11), frame_for(11));
  EXPECT_NE(frame_for(11), frame_for(12));
}

TEST_F(SurfacePool, EffectsMovingCellsOutOfTheChunkHideThem) {
  Scene s;
  const EffectLayer layers[] = {{{Effect::custom([](EffectCell& c, const EffectContext&) { c.x += 4; })}, 1.0}};
  const auto stats = s.pass(layers);
  EXPECT_EQ(dotted_row(s.frame, 1), "######ab##");
  EXPECT_EQ(dotted_row(s.frame, 2), "######gh##");
  EXPECT_EQ(stats->hidden, 4u);
}

TEST_F(SurfacePool, BudgetReducesEffectLists) {
  // A surface over the budget in mode 2 drops the effects: everything shows.
  Scene s;
  const EffectLayer layers[] = {{{Effect::Fade{0, 1}}, 0.0}};
  auto dest = Chunk(s.frame).from_area(s.area);
  OffscreenPass p;
  p.layers = layers;
  p.cell_budget = 4;
  p.budget_mode = 2;
  render_offscreen(*dest, [](Chunk& c) { c.set_string(0, 0, "abcdef", {}); }, s.theme, p);
  EXPECT_EQ(dotted_row(s.frame, 1), "##abcdef##");
}

TEST(Backdrop, SamplesCoverageReverseAndClipsTheBlur) {
  Theme theme = Theme::dark();
  Buffer frame(4, 1);
  const render::Style red_on_blue = render::Style{}.fg(Color::rgb(200, 0, 0)).bg(Color::rgb(0, 0, 100));
  frame.set(0, 0, render::Stylized::from_char(U'\u2588', red_on_blue), false);
  frame.set(1, 0, render::Stylized::from_char(U' ', red_on_blue), false);
  frame.set(2, 0, render::Stylized::from_char(U' ', red_on_blue.with_attribute(render::Attribute::Reverse)), false);
  frame.set(3, 0, render::Stylized::from_char(U'\u2584', red_on_blue), false);
  const auto sharp = prepare_backdrop(BackdropSpec{}, frame, {0, 0, 4, 1}, theme);
  ASSERT_EQ(sharp.sharp.size(), 4u);
  EXPECT_FLOAT_EQ(sharp.sharp[0].r, 200);  // a full block: only its foreground
  EXPECT_FLOAT_EQ(sharp.sharp[1].b, 100);  // a space: only its background
  EXPECT_FLOAT_EQ(sharp.sharp[2].r, 200);  // reversed
  EXPECT_FLOAT_EQ(sharp.sharp[3].r, 100);  // half block
  // A radius beyond the frame clips the region; the divisor counts cells inside.
  BackdropSpec blur;
  blur.blur_radius = 9;
  const auto blurred = prepare_backdrop(blur, frame, {1, 0, 1, 1}, theme);
  EXPECT_EQ(blurred.width, 4);
  EXPECT_FLOAT_EQ(blurred.blurred[0].r, (200 + 0 + 200 + 100) / 4.0f);
}

TEST_F(SurfacePool, BackdropHidesBlankCellsAndTakesTheSharpColour) {
  Scene s;
  Chunk(s.frame).fill(0, 0, 10, 4, U'#', render::Style{}.fg(Color::rgb(0, 0, 0)).bg(Color::rgb(0, 0, 100)));
  const BackdropSpec spec;  // radius 0, strength 0, no mask
  const auto stats = s.pass({}, &spec);
  EXPECT_EQ(dotted_row(s.frame, 2), "##gh######");
  // '#' covers a quarter: 0.75 of the blue background shows.
  EXPECT_EQ(s.frame.cell(2, 1).content.style.background(), Color::rgb(0, 0, 75));
  EXPECT_EQ(stats->hidden, 4u);

  // With strength, a space takes the glyph beneath, tinted.
  Scene tinted;
  Chunk(tinted.frame).fill(0, 0, 10, 4, U'#', render::Style{}.fg(Color::rgb(100, 100, 100)));
  BackdropSpec glass;
  glass.strength = 0.5;
  glass.tint = TuiColor::rgb(255, 255, 255);
  auto dest = Chunk(tinted.frame).from_area(tinted.area);
  OffscreenPass p;
  p.backdrop = &glass;
  render_offscreen(*dest, [](Chunk& c) { c.set_char(0, 0, U' ', {}); }, tinted.theme, p);
  EXPECT_EQ(dotted_row(tinted.frame, 1), "##########");
  EXPECT_EQ(tinted.frame.cell(2, 1).content.style.foreground(), Color::rgb(178, 178, 178));
}

TEST(Blit, CopiesEverythingAndBlanksCutWideGlyphs) {
  Buffer surface(6, 1);
  Chunk(surface).set_string(0, 0, "a\u4e2d\u6587b", {});  // a 中 文 b: columns 0, 1-2, 3-4, 5
  Buffer frame(4, 1);
  Chunk(frame).fill(0, 0, 4, 1, U'#', {});
  Chunk dest(frame);
  blit_surface(dest, surface, {2, 0, 4, 1}, {0, 0}, false);
  // Column 2 is the right half of 中: blanked, and the row goes on.
  EXPECT_EQ(dotted_row(frame, 0), ".\u6587b");
  EXPECT_EQ(frame.cell(1, 0).columns, 2);

  Buffer cut(3, 1);
  Chunk(cut).fill(0, 0, 3, 1, U'#', {});
  Chunk cut_dest(cut);
  blit_surface(cut_dest, surface, {0, 0, 4, 1}, {0, 0}, false);
  EXPECT_EQ(dotted_row(cut, 0), "a\u4e2d");

  // With the transparent flag, blank unstyled cells leave the frame.
  Buffer sparse(3, 1);
  Chunk(sparse).set_char(1, 0, U'x', {});
  Buffer under(3, 1);
  Chunk(under).fill(0, 0, 3, 1, U'#', {});
  Chunk under_dest(under);
  blit_surface(under_dest, sparse, {0, 0, 3, 1}, {0, 0}, true);
  EXPECT_EQ(dotted_row(under, 0), "#x#");
}

}  // namespace
}  // namespace vantok::tui
