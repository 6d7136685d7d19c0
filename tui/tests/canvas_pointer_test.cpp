#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame_fixture.hpp"
#include "widget_harness.hpp"
#include "vantok/tui/widgets/canvas_pointer.hpp"
#include "vantok/tui/widgets/world_canvas.hpp"

namespace vantok::tui {
namespace {

using namespace testing;

// Stands in for the voxel sandbox's view: fills its area and hands the
// mouse to the voxel pointer handling.
class VoxelStandIn final : public WidgetOf<VoxelStandIn> {
 public:
  explicit VoxelStandIn(VoxelViewPointer pointer) : pointer_(std::move(pointer)) {}
  void handle_event(const Event& event, EventCtx& ctx) const override {
    handle_voxel_view_pointer(pointer_, event, ctx);
  }

 private:
  VoxelViewPointer pointer_;
};

struct Voxel {
  std::vector<VoxelPointerAction> actions;
  bool help = false;
};

Headless<Voxel, VoxelPointerAction> voxel_app() {
  return Headless<Voxel, VoxelPointerAction>(
      Voxel{},
      [](const Voxel& v) {
        return box_widget(VoxelStandIn(VoxelViewPointer{
            v.help, false, true, handler<const VoxelPointerAction&>([](const VoxelPointerAction& a) { return a; })}));
      },
      [](Voxel& v, VoxelPointerAction a, UpdateContext&) { v.actions.push_back(a); });
}

TEST(VoxelView, HotbarPicksSlotsInAnEightyByTwentyFourView) {
  auto app = voxel_app();
  app.step();
  app.step({press(35, 20), press(35, 21), press(79, 19), press(0, 22)});
  EXPECT_EQ(app.runtime.state().actions,
            (std::vector<VoxelPointerAction>{VoxelSelectSlot{3}, VoxelSelectSlot{3}, VoxelSelectSlot{7}}))
      << "row 22 is below the hotbar band";
}

TEST(VoxelView, PlayAreaPressesDragsAndWheel) {
  auto app = voxel_app();
  app.step();
  app.step({press(10, 5), mouse(MouseEventKind::Press, 10, 5, MouseButton::Right), press(10, 0),
            mouse(MouseEventKind::Drag, 12, 9, MouseButton::Middle),  // no drag active: recorded only
            mouse(MouseEventKind::Press, 10, 10, MouseButton::Middle), mouse(MouseEventKind::Drag, 14, 8, MouseButton::Middle),
            mouse(MouseEventKind::Release, 14, 8, MouseButton::Middle),
            mouse(MouseEventKind::Drag, 15, 8, MouseButton::Middle), mouse(MouseEventKind::ScrollDown, 40, 10),
            mouse(MouseEventKind::ScrollUp, 40, 10), mouse(MouseEventKind::ScrollDown, 40, 20),
            mouse(MouseEventKind::ScrollDown, 40, 18)});
  const auto& seen = app.runtime.state().actions;
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0], VoxelPointerAction(VoxelMine{}));
  EXPECT_EQ(seen[1], VoxelPointerAction(VoxelPlace{}));
  const auto& look = std::get<VoxelLook>(seen[2]);
  EXPECT_NEAR(look.yaw, 0.14, 1e-12);
  EXPECT_NEAR(look.pitch, 0.13, 1e-12);
  EXPECT_EQ(seen[3], VoxelPointerAction(VoxelCycleSlot{1}));
  EXPECT_EQ(seen[4], VoxelPointerAction(VoxelCycleSlot{-1}));
}

TEST(VoxelView, HotbarGeometryOfOtherWidthsAndOverlays) {
  struct Case {
    std::uint16_t width;
    std::uint16_t column;
    std::optional<std::uint8_t> slot;
  } cases[] = {{40, 39, 7}, {40, 0, 0}, {60, 1, std::nullopt}, {60, 2, 0}, {60, 57, 7}, {60, 58, std::nullopt}};
  for (const Case& c : cases) {
    Frame frame(c.width, 24);
    std::vector<Message> messages;
    const VoxelViewPointer view{false, false, true,
                                handler<const VoxelPointerAction&>([](const VoxelPointerAction& a) { return a; })};
    frame.draw(VoxelStandIn(view));
    EventCtx ctx;
    ctx.shared = &frame.shared;
    ctx.messages = &messages;
    ctx.bounds = &frame.bounds;
    handle_voxel_view_pointer(view, press(c.column, 19), ctx);
    if (c.slot) {
      ASSERT_EQ(messages.size(), 1u) << c.width << " " << c.column;
      EXPECT_EQ(std::move(messages[0]).take<VoxelPointerAction>(), VoxelPointerAction(VoxelSelectSlot{*c.slot}));
    } else {
      EXPECT_TRUE(messages.empty()) << c.width << " " << c.column;
    }
    VoxelViewPointer blocked = view;
    blocked.help_overlay = true;
    EventCtx again = ctx;
    again.handled = false;
    handle_voxel_view_pointer(blocked, press(c.column, 5), again);
    EXPECT_FALSE(again.handled) << "an overlay takes the mouse away";
  }
}

// Draws nothing: these cases are about the mouse.
void draws_nothing(canvas::Canvas&, double, double) {}

TEST(WorldCanvas, ForwardsMouseEventsInCanvasCoordinatesAtTheTarget) {
  Frame frame(10, 5);
  const auto canvas = WorldCanvas(draws_nothing).viewport(WorldViewport{0, 0, 1, 1}).on_pointer([](const CanvasPointer& p) {
    return p;
  });
  frame.draw(canvas);
  std::vector<Message> messages;
  EventCtx ctx;
  ctx.shared = &frame.shared;
  ctx.messages = &messages;
  canvas.handle_event(mouse(MouseEventKind::Release, 0, 4, MouseButton::Right), ctx);
  EXPECT_TRUE(ctx.handled);
  ASSERT_EQ(messages.size(), 1u);
  const auto p = std::move(messages[0]).take<CanvasPointer>();
  EXPECT_EQ(p.kind, MouseEventKind::Release);
  EXPECT_EQ(p.button, MouseButton::Right);
  EXPECT_NEAR(p.x, 0.5 / 19.0, 1e-12);

  for (EventPhase phase : {EventPhase::Down, EventPhase::Bubbling}) {
    EventCtx other = ctx;
    other.handled = false;
    other.phase = phase;
    canvas.handle_event(mouse(MouseEventKind::Press, 1, 1), other);
    EXPECT_FALSE(other.handled);
  }
  EventCtx without = ctx;
  without.handled = false;
  WorldCanvas(draws_nothing).handle_event(mouse(MouseEventKind::Press, 1, 1), without);
  EXPECT_FALSE(without.handled) << "no app handler: the mouse is left alone";
  canvas.handle_event(mouse(MouseEventKind::Press, 10, 1), without);
  EXPECT_FALSE(without.handled) << "outside the canvas";
}

}  // namespace
}  // namespace vantok::tui
