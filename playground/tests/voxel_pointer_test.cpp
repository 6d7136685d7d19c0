#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/widget_harness.hpp"
#include "voxel/pointer.hpp"

namespace vantok::playground::voxel {
namespace {

using namespace test_support;
// Named as well: a unity batch may bring another `press` into this namespace.
using test_support::press;
using tui::EventCtx;
using tui::Message;
using tui::handler;

// Stands in for the voxel sandbox's view: fills its area and hands the
// mouse to the voxel pointer handling.
class VoxelStandIn final : public tui::WidgetOf<VoxelStandIn> {
 public:
  explicit VoxelStandIn(ViewPointer pointer) : pointer_(std::move(pointer)) {}
  void handle_event(const tui::Event& event, EventCtx& ctx) const override {
    handle_view_pointer(pointer_, event, ctx);
  }

 private:
  ViewPointer pointer_;
};

struct PointerLog {
  std::vector<PointerAction> actions;
  bool help = false;
};

Headless<PointerLog, PointerAction> pointer_app() {
  return Headless<PointerLog, PointerAction>(
      PointerLog{},
      [](const PointerLog& v) {
        // The handler returns the action unchanged, so the log holds what the pointer code
        // emitted, in order.
        return box_widget(VoxelStandIn(ViewPointer{
            v.help, false, true, handler<const PointerAction&>([](const PointerAction& a) { return a; })}));
      },
      [](PointerLog& v, PointerAction a, tui::UpdateContext&) { v.actions.push_back(a); });
}

TEST(VoxelPointer, HotbarPicksSlotsInAnEightyByTwentyFourView) {
  auto app = pointer_app();
  app.step();
  app.step({press(35, 20), press(35, 21), press(79, 19), press(0, 22)});
  // Eight slots over 80 columns are 10 columns each, so column 35 gives slot 35 / 10 = 3 and
  // column 79 gives slot 7.
  EXPECT_EQ(app.runtime.state().actions,
            (std::vector<PointerAction>{PointerSelectSlot{3}, PointerSelectSlot{3}, PointerSelectSlot{7}}))
      << "row 22 is below the hotbar band";
}

TEST(VoxelPointer, PlayAreaPressesDragsAndWheel) {
  auto app = pointer_app();
  app.step();
  // Twelve events yield five actions. The press on row 0, the drags before the middle press and
  // after its release, and the wheel on rows 20 and 18 must add nothing.
  app.step({press(10, 5), mouse(MouseEventKind::Press, 10, 5, MouseButton::Right), press(10, 0),
            mouse(MouseEventKind::Drag, 12, 9, MouseButton::Middle),  // no drag active: recorded only
            mouse(MouseEventKind::Press, 10, 10, MouseButton::Middle), mouse(MouseEventKind::Drag, 14, 8, MouseButton::Middle),
            mouse(MouseEventKind::Release, 14, 8, MouseButton::Middle),
            mouse(MouseEventKind::Drag, 15, 8, MouseButton::Middle), mouse(MouseEventKind::ScrollDown, 40, 10),
            mouse(MouseEventKind::ScrollUp, 40, 10), mouse(MouseEventKind::ScrollDown, 40, 20),
            mouse(MouseEventKind::ScrollDown, 40, 18)});
  const auto& seen = app.runtime.state().actions;
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], PointerAction(PointerMine{}));
  EXPECT_EQ(seen[1], PointerAction(PointerPlace{}));
  const auto& look = std::get<PointerLook>(seen[2]);
  // From the press at (10, 10) the drag goes 4 columns right and 2 rows up; moving up raises the
  // pitch.
  EXPECT_NEAR(look.yaw, 0.14, 1e-12);
  EXPECT_NEAR(look.pitch, 0.13, 1e-12);
  EXPECT_EQ(seen[3], PointerAction(PointerCycleSlot{1}));
  EXPECT_EQ(seen[4], PointerAction(PointerCycleSlot{-1}));
}

TEST(VoxelPointer, HotbarGeometryOfOtherWidthsAndOverlays) {
  struct Case {
    std::uint16_t width;
    std::uint16_t column;
    std::optional<std::uint8_t> slot;
  } cases[] = {{40, 39, 7}, {40, 0, 0}, {60, 1, std::nullopt}, {60, 2, 0}, {60, 57, 7}, {60, 58, std::nullopt}};
  // Slots have equal whole widths and the remainder becomes margins: 60 columns give 8 slots of 7
  // with 2 columns left on each side, so column 57 is slot (57 - 2) / 7 = 7 and column 58 misses.
  for (const Case& c : cases) {
    Frame frame(c.width, 24);
    std::vector<Message> messages;
    const ViewPointer view{false, false, true,
                                handler<const PointerAction&>([](const PointerAction& a) { return a; })};
    frame.draw(VoxelStandIn(view));
    EventCtx ctx;
    ctx.shared = &frame.shared;
    ctx.messages = &messages;
    ctx.bounds = &frame.bounds;
    handle_view_pointer(view, press(c.column, 19), ctx);
    if (c.slot) {
      ASSERT_EQ(messages.size(), 1u) << c.width << " " << c.column;
      EXPECT_EQ(std::move(messages[0]).take<PointerAction>(), PointerAction(PointerSelectSlot{*c.slot}));
    } else {
      EXPECT_TRUE(messages.empty()) << c.width << " " << c.column;
    }
    ViewPointer blocked = view;
    blocked.help_overlay = true;
    // The copied context may carry handled from the press before, so it is cleared to make the
    // check below meaningful.
    EventCtx again = ctx;
    again.handled = false;
    handle_view_pointer(blocked, press(c.column, 5), again);
    EXPECT_FALSE(again.handled) << "an overlay takes the mouse away";
  }
}

}  // namespace
}  // namespace vantok::playground::voxel
