#include <algorithm>

#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "test_widgets.hpp"
#include "visual_fixtures.hpp"
#include "vantok/tui/offscreen.hpp"
#include "vantok/tui/widgets/animated_box.hpp"
#include "vantok/tui/widgets/scroll_view.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using testing::dotted_row;

using namespace std::chrono_literals;
using testing::Frame;
using testing::path;

// Fills its chunk with one character.
class Fill final : public WidgetOf<Fill> {
 public:
  explicit Fill(char32_t c) : c_(c) {}
  void render(Chunk& chunk, const RenderCtx&) const override {
    chunk.fill(0, 0, chunk.area().width, chunk.area().height, c_, {});
  }

 private:
  char32_t c_;
};

// Places its only child at a fixed rectangle.
class At final : public WidgetOf<At> {
 public:
  At(Rect rect, WidgetBox child) : rect_(rect) { children_.push_back(std::move(child)); }
  LayoutNode layout(const Rect&, const LayoutCtx&) const override { return {{ChildPlacement{0, rect_}}, {}}; }
  void render(Chunk& chunk, const RenderCtx& ctx) const override { render_children(ctx, chunk, *this); }
  std::span<const WidgetBox> children() const override { return children_; }

 private:
  Rect rect_;
  std::vector<WidgetBox> children_;
};


Instant at_ms(int ms) { return Instant{} + std::chrono::milliseconds(ms); }

// One frame of a rebuilt tree, as the runtime draws it: the layout cache is
// emptied, the frame swapped and the animations ticked first.
void redraw(Frame& f, const Widget& root, Instant time) {
  f.cache.clear();
  f.buffer.swap_frames();
  f.animations.borrow_mut()->tick(time);
  f.draw(root, time);
}

TransitionSpec slide(TransitionClip clip = TransitionClip::Free) {
  TransitionSpec spec;
  spec.first = Animation::of(100ms, Easing::linear());
  spec.second = Animation::of(100ms, Easing::linear());
  spec.clip = clip;
  return spec;
}

TEST(AnimatedBox, SlidesTowardItsNewRectangle) {
  Frame f(40, 3);
  auto tree = [](Rect r) { return At(r, std::make_unique<AnimatedBox>(AnimatedBox(Fill(U'x')).layout_transition(slide()))); };
  redraw(f, tree({0, 0, 10, 3}), at_ms(0));
  EXPECT_EQ(dotted_row(f.buffer, 0).substr(0, 12), "xxxxxxxxxx..");
  redraw(f, tree({20, 0, 10, 3}), at_ms(1));  // retargets from (0, 0)
  redraw(f, tree({20, 0, 10, 3}), at_ms(51));
  const auto halfway = f.record(path(0));
  ASSERT_TRUE(halfway);
  EXPECT_EQ(halfway->drawn.x, 10);
  EXPECT_EQ(dotted_row(f.buffer, 0).find('x'), 10u);
  redraw(f, tree({20, 0, 10, 3}), at_ms(200));
  EXPECT_EQ(dotted_row(f.buffer, 0).find('x'), 20u);
}

TEST(AnimatedBox, GlidesUnderASharedNameAcrossParents) {
  Frame f(40, 1);
  auto box = [] { return std::make_unique<AnimatedBox>(AnimatedBox(Fill(U'x')).shared({"card", slide()})); };
  redraw(f, At({0, 0, 10, 1}, box()), at_ms(0));
  // The same name under another parent: it glides from where it was shown.
  auto moved = [&] { return At({0, 0, 40, 1}, std::make_unique<At>(Rect{20, 0, 10, 1}, box())); };
  redraw(f, moved(), at_ms(1));
  redraw(f, moved(), at_ms(51));
  EXPECT_EQ(dotted_row(f.buffer, 0).find('x'), 10u);
  redraw(f, moved(), at_ms(200));
  EXPECT_EQ(dotted_row(f.buffer, 0).find('x'), 20u);
}

TEST(AnimatedBox, ClipModesAndTheFrameEdge) {
  // A free box reaching past the frame is cut to the frame, not dropped.
  Frame f(12, 1);
  redraw(f, At({10, 0, 4, 1}, std::make_unique<AnimatedBox>(AnimatedBox(Fill(U'x')).layout_transition(slide()))),
         at_ms(0));
  EXPECT_EQ(dotted_row(f.buffer, 0), "..........xx");

  // Shrinking from 12 to 4 cells: half-way the drawn rectangle is 8 wide;
  // `Layout` cuts it to the new placement, `Free` does not.
  auto shrink = [](TransitionClip clip) {
    Frame g(12, 1);
    auto tree = [&](Rect r) {
      return At(r, std::make_unique<AnimatedBox>(AnimatedBox(Fill(U'x')).layout_transition(slide(clip))));
    };
    redraw(g, tree({0, 0, 12, 1}), at_ms(0));
    redraw(g, tree({0, 0, 4, 1}), at_ms(1));
    redraw(g, tree({0, 0, 4, 1}), at_ms(51));
    return dotted_row(g.buffer, 0);
  };
  EXPECT_EQ(shrink(TransitionClip::Layout), "xxxx........");
  EXPECT_EQ(shrink(TransitionClip::Free), "xxxxxxxx....");
}

TEST(AnimatedBox, BoxesFarDownAScrolledView) {
  // The view keeps only its viewport's window of the content: a free box is
  // clipped to the content's canvas, not to that window, and a surface box
  // takes a surface of its own size, not one reaching down to it.
  clear_surface_pool();
  auto draw = [](WidgetBox box) {
    Frame f(6, 3);
    const ScrollView view = ScrollView(At({0, 30, 5, 1}, std::move(box))).content_size(5, 40).bars(ScrollbarMode::Never);
    f.shared.store.state_mut<ScrollState>(WidgetId{}).scroll_y = 29;
    f.draw(view);
    return dotted_row(f.buffer, 1);
  };
  EXPECT_EQ(draw(std::make_unique<AnimatedBox>(Fill(U'x'))), "xxxxx.");
  EXPECT_EQ(draw(std::make_unique<SurfaceBox>(SurfaceBox(Fill(U'y')).opacity(1.0).surface_key(4))), "yyyyy.");
  const auto pooled = pooled_surfaces();
  EXPECT_NE(std::find(pooled.begin(), pooled.end(), PooledSurface{4, {5, 1}}), pooled.end());
  clear_surface_pool();
}

TEST(AnimatedBox, ZeroWidthDrawsAndRecordsNothing) {
  Frame f(10, 2);
  f.draw(At({3, 0, 0, 2}, std::make_unique<AnimatedBox>(Fill(U'x'))));
  EXPECT_EQ(dotted_row(f.buffer, 0), "..........");
  EXPECT_FALSE(f.record(path(0, 0)));
}

TEST(AnimatedBox, EnterReplacesASuppressedTimeline) {
  AnimatedBox box(Fill(U'x'));
  box.motion.enter_suppressed = true;
  AnimatedBox entered = std::move(box).enter(Timeline::step(Animation::of(100ms, Easing::linear()), StepEffect::code(3)));
  EXPECT_FALSE(entered.motion.enter_suppressed);
  Frame f(10, 1);
  f.draw(At({0, 0, 10, 1}, std::make_unique<AnimatedBox>(std::move(entered))), at_ms(0));
  EXPECT_EQ(dotted_row(f.buffer, 0), "..........");  // scaled to nothing at the start
}

class SurfaceBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { clear_surface_pool(); }
  void TearDown() override { clear_surface_pool(); }
};

TEST_F(SurfaceBoxTest, WithoutEffectsDrawsDirectly) {
  Frame f(6, 1);
  f.draw(At({1, 0, 4, 1}, std::make_unique<SurfaceBox>(SurfaceBox(Fill(U'x')).name("plain"))));
  EXPECT_EQ(dotted_row(f.buffer, 0), ".xxxx.");
  EXPECT_TRUE(pooled_surfaces().empty());
}

TEST_F(SurfaceBoxTest, LayersFromOpacityEnterAndExit) {
  Frame f(4, 1);
  const RenderCtx ctx = f.root_ctx();
  const SurfaceBox half = SurfaceBox(Fill(U'x')).opacity(0.5);
  const auto layers = half.effect_layers(ctx);
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_TRUE(layers[0].effects.empty());
  EXPECT_EQ(layers[0].progress, 0.5);

  const SurfaceBox entering = SurfaceBox(Fill(U'x')).enter_effect(EffectPreset::Enter);
  const auto enter_layers = entering.effect_layers(ctx);
  ASSERT_EQ(enter_layers.size(), 1u);
  EXPECT_EQ(enter_layers[0].progress, 1.0);  // no "enter" timeline
  EXPECT_EQ(enter_layers[0].effects[0], f.theme.preset(EffectPreset::Enter));

  RenderCtx departing = ctx;
  departing.departing = true;
  EXPECT_TRUE(SurfaceBox(Fill(U'x')).opacity(0.3).effect_layers(departing).empty());
  EXPECT_EQ(SurfaceBox(Fill(U'x')).exit_effect(EffectPreset::Exit).effect_layers(departing).size(), 1u);

  // Same name and no key share a surface key; a key separates them.
  EXPECT_EQ(SurfaceBox(Fill(U'x')).name("n").surface_key_value(), SurfaceBox(Fill(U'y')).name("n").surface_key_value());
  EXPECT_NE(SurfaceBox(Fill(U'x')).name("n").surface_key_value(),
            SurfaceBox(Fill(U'x')).name("n").key("k").surface_key_value());
}

// Golden frames of a box entering with a fade and a wipe at fixed frame times.
TEST_F(SurfaceBoxTest, GoldenEnterFadeAndWipe) {
  const Timeline enter = Timeline::step(Animation::of(100ms, Easing::linear()));
  auto tree = [&](Effect effect) {
    return At({0, 0, 10, 1}, std::make_unique<SurfaceBox>(
                                 SurfaceBox(Fill(U'x')).name("golden").surface_key(42).enter_effect(effect).enter(enter)));
  };
  struct Case {
    Effect effect;
    int ms;
    const char* row;
  };
  const Case cases[] = {
      {Effect::Wipe{0, false, 0}, 0, ".........."},
      {Effect::Wipe{0, false, 0}, 50, "xxxxx....."},
      {Effect::Wipe{0, false, 0}, 100, "xxxxxxxxxx"},
      {Effect::Fade{0, 1}, 0, ".........."},
      {Effect::Fade{0, 1}, 100, "xxxxxxxxxx"},
  };
  for (const Case& c : cases) {
    Frame f(10, 1);
    redraw(f, tree(c.effect), at_ms(0));
    redraw(f, tree(c.effect), at_ms(c.ms));
    EXPECT_EQ(dotted_row(f.buffer, 0), c.row) << c.ms;
  }
  // Half-way through the fade the pattern is the seed's, frame after frame.
  Frame a(10, 1), b(10, 1);
  for (Frame* f : {&a, &b}) {
    redraw(*f, tree(Effect::Fade{0, 1}), at_ms(0));
    redraw(*f, tree(Effect::Fade{0, 1}), at_ms(50));
  }
  EXPECT_EQ(dotted_row(a.buffer, 0), dotted_row(b.buffer, 0));
  EXPECT_NE(dotted_row(a.buffer, 0), "xxxxxxxxxx");
}

TEST_F(SurfaceBoxTest, ReportsCompositeStatistics) {
  Frame f(6, 1);
  std::optional<CompositeStats> seen;
  f.draw(At({0, 0, 6, 1}, std::make_unique<SurfaceBox>(
                              SurfaceBox(Fill(U'x')).opacity(1.0).on_composite([&](const CompositeStats& s) { seen = s; }))));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->written, 6u);
  EXPECT_TRUE(seen->elapsed.has_value());
  EXPECT_TRUE(seen->render_time.has_value());
  EXPECT_EQ(pooled_surfaces().size(), 1u);
}

}  // namespace
}  // namespace vantok::tui
