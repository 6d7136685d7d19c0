/*
 * Checks the values callers meet before they customise anything: how a mouse report's button code
 * and release flag become a kind, what the default options hold, and what a handler answers when
 * it overrides nothing. Each test builds its own objects, so none depends on another or on their
 * order.
 */
#include <gtest/gtest.h>

#include "vantok/overlay/mouse_report.hpp"
#include "vantok/overlay/overlay_handler.hpp"
#include "vantok/overlay/overlay_options.hpp"

namespace vantok::overlay {
namespace {

TEST(MouseReport, KindFromButtons) {
  struct Case {
    std::uint16_t buttons;
    bool release;
    MouseReport::Kind kind;
  };
  // Bits 4, 8 and 16 leave the kind alone: 28 is still a left press and 36 still a left drag. Bit
  // 32 turns 0 into a drag, but 1, 2 and 3 into a plain move.
  const Case cases[] = {
      {0, false, MouseReport::LeftPress},  {4 | 8 | 16, false, MouseReport::LeftPress},
      {32, false, MouseReport::LeftDrag},  {32 | 4, false, MouseReport::LeftDrag},
      {0, true, MouseReport::LeftRelease}, {16, true, MouseReport::LeftRelease},
      {2, false, MouseReport::RightPress}, {33, false, MouseReport::Move},
      {34, false, MouseReport::Move},      {35, false, MouseReport::Move},
      {35 | 8, false, MouseReport::Move},  {1, false, MouseReport::Other},
      {2, true, MouseReport::Other},       {64, false, MouseReport::Other},
      {65, false, MouseReport::Other},     {128, false, MouseReport::Other},
      {35, true, MouseReport::Other},      {32, true, MouseReport::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MouseReport::kind_of(c.buttons, c.release), c.kind) << c.buttons << " release " << c.release;
  }
  // The column comes before the row, as in the sequence's own text.
  auto r = MouseReport::make("\x1b[<2;10;5M", 2, 10, 5, false);
  EXPECT_EQ(r.kind, MouseReport::RightPress);
  EXPECT_EQ(r.column, 10);
  EXPECT_EQ(r.row, 5);
}

TEST(OverlayOptions, DefaultsAndCommand) {
  auto o = OverlayOptions::defaults();
  EXPECT_TRUE(o.command.empty());
  EXPECT_EQ(o.cell_pixels.kind, CellPixelsSetting::Kind::Auto);
  EXPECT_TRUE(o.hot_key_enabled);
  // The hand-back cursor tests send this byte to end a session run with the defaults.
  EXPECT_EQ(o.hot_key, 0x1D);
  EXPECT_FALSE(o.alt_screen);
  EXPECT_TRUE(o.restore);
  EXPECT_FALSE(o.mouse_capture);
  ASSERT_NE(o.clock, nullptr);
  auto c = OverlayOptions::defaults().with_command({"sh", "-c", "true"});
  EXPECT_EQ(c.command, (std::vector<std::string>{"sh", "-c", "true"}));
  EXPECT_EQ(CellPixelsSetting::kitty({8, 16}).cell_pixels, (render::CellPixels{8, 16}));
}

TEST(OverlayHandler, EveryOperationDefaultsToNothing) {
  OverlayHandler h;
  // One buffer goes through every call that could write, so the single emptiness check below
  // covers them all.
  std::string out;
  OverlayFrame frame;
  EXPECT_TRUE(h.on_start(OverlayStart{}).has_value());
  h.exit_sequence(out);
  EXPECT_FALSE(h.take_exit_change(out));
  h.clear(frame, out);
  EXPECT_TRUE(h.tick(frame, out).has_value());
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(h.take_input(), std::nullopt);
  EXPECT_EQ(h.next_deadline(render::SystemClock().now()), std::nullopt);
  EXPECT_FALSE(h.claims_mouse(MouseReport{}));
  EXPECT_EQ(OverlayStart{}.start_tag, 255);
}

}  // namespace
}  // namespace vantok::overlay
