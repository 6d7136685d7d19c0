// The scroll view and a surface box driven headless through `step`, as
// apps and their checks drive them.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "visual_fixtures.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/widgets/animated_box.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/scroll_view.hpp"

namespace vantok::tui {
namespace {

using testing::full_row;

using namespace std::chrono_literals;
using render::KeyCode;

struct Model {
  // False shows the scroll view, true the card. The update stores the result of comparing the
  // message with "card", so a different message switches back.
  bool card = false;
};
using Rt = Runtime<Model, std::string>;


struct App {
  // Tests advance this clock after build and the runtime sees the new time, so the App has to
  // outlive the runtime. Both tests declare it first, which destroys it last.
  ManualClock clock;
  ManualExecutor executor;

  Rt build() {
    return RuntimeBuilder<Model, std::string>(Model{})
        .clock(clock)
        .executor(executor)
        .build(
            [](const Model& m) -> WidgetBox {
              std::vector<std::string> lines;
              for (int i = 0; i < 100; ++i) lines.push_back("entry " + std::to_string(i));
              if (m.card) {
                return std::make_unique<SurfaceBox>(
                    SurfaceBox(testing::Lines({std::string(60, 'c')}))
                        .name("card")
                        .enter_effect(Effect::Wipe{0, false, 0})
                        .enter(Timeline::step(Animation::of(200ms, Easing::linear()))));
              }
              return std::make_unique<ScrollView>(ScrollView(testing::Lines(std::move(lines))).key("log").focusable_view(true));
            },
            [](Model& m, std::string msg, UpdateContext&) { m.card = msg == "card"; });
  }
};

TEST(HeadlessVisuals, ScrollViewByKeysAndWheel) {
  App app;
  Rt rt = app.build();
  ASSERT_TRUE(rt.step());
  EXPECT_TRUE(full_row(rt.frame(), 0).starts_with("entry 0 "));
  EXPECT_EQ(rt.frame().cell(79, 0).content.symbol, render::Symbol::scalar(U'\u2588'));  // the thumb at the top
  std::vector<render::Event> keys{render::key_press(KeyCode::Kind::PageDown)};
  // A page is the full 24 rows of the frame, so the offset goes from 0 to 24.
  ASSERT_TRUE(rt.step(keys));
  EXPECT_TRUE(full_row(rt.frame(), 0).starts_with("entry 24 "));
  std::vector<render::Event> end{render::key_press(KeyCode::Kind::End)};
  // End stops at offset 100 - 24 = 76, which puts entry 99 on the last row, 23.
  ASSERT_TRUE(rt.step(end));
  EXPECT_TRUE(full_row(rt.frame(), 23).starts_with("entry 99 "));
  std::vector<render::Event> wheel{render::MouseEvent{render::MouseEventKind::ScrollUp, render::MouseButton::Left, 3, 3, {}}};
  // One notch moves one row: the offset drops to 75, and 75 + 23 = 98 at the bottom.
  ASSERT_TRUE(rt.step(wheel));
  EXPECT_TRUE(full_row(rt.frame(), 23).starts_with("entry 98 "));
}

TEST(HeadlessVisuals, SurfaceBoxWipesInOverTime) {
  App app;
  Rt rt = app.build();
  ASSERT_TRUE(rt.step());
  ASSERT_TRUE(rt.post("card"));
  // The posted message takes effect in this step, which draws the card at the very start of its
  // wipe.
  ASSERT_TRUE(rt.step());
  const std::string start = full_row(rt.frame(), 0);
  // Half of the linear 200ms has passed. The front crosses the width of the box, not of the
  // 60-letter text, so 40 letters show.
  app.clock.advance(100ms);
  ASSERT_TRUE(rt.step());
  const std::string half = full_row(rt.frame(), 0);
  // The clock now stands at 300ms, past the end of the wipe.
  app.clock.advance(200ms);
  ASSERT_TRUE(rt.step());
  const std::string done = full_row(rt.frame(), 0);
  EXPECT_EQ(std::count(start.begin(), start.end(), 'c'), 0);
  EXPECT_EQ(half, std::string(40, 'c') + std::string(40, ' '));  // the front half-way across 80 columns
  EXPECT_EQ(std::count(done.begin(), done.end(), 'c'), 60);
}

}  // namespace
}  // namespace vantok::tui
