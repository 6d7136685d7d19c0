/*
 * Checks that WorldCanvas turns mouse events into CanvasPointer messages in world coordinates, and
 * when it leaves an event alone. The canvas is drawn first, then its handler is called directly
 * with a context that shares the frame's state.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/widget_harness.hpp"
#include "vantok/tui/widgets/canvas_pointer.hpp"
#include "vantok/tui/widgets/world_canvas.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using namespace testing;

// Draws nothing: these cases are about the mouse.
void draws_nothing(canvas::Canvas&, double, double) {}

TEST(WorldCanvas, ForwardsMouseEventsInCanvasCoordinatesAtTheTarget) {
  Frame frame(10, 5);
  // The handler returns the pointer itself, so the message carries everything the canvas worked
  // out.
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
  // Ten columns of two dots make 20 dots, numbered 0 to 19; the middle of column 0 is at dot 0.5,
  // and the viewport is one unit wide.
  EXPECT_NEAR(p.x, 0.5 / 19.0, 1e-12);

  for (EventPhase phase : {EventPhase::Down, EventPhase::Bubbling}) {
    EventCtx other = ctx;
    // The copy inherits the flag set by the release above, so it has to be reset.
    other.handled = false;
    other.phase = phase;
    canvas.handle_event(mouse(MouseEventKind::Press, 1, 1), other);
    EXPECT_FALSE(other.handled);
  }
  EventCtx without = ctx;
  without.handled = false;
  WorldCanvas(draws_nothing).handle_event(mouse(MouseEventKind::Press, 1, 1), without);
  EXPECT_FALSE(without.handled) << "no app handler: the mouse is left alone";
  // Column 10 is the first one past a canvas of columns 0 to 9.
  canvas.handle_event(mouse(MouseEventKind::Press, 10, 1), without);
  EXPECT_FALSE(without.handled) << "outside the canvas";
}

}  // namespace
}  // namespace vantok::tui
