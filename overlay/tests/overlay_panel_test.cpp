// The box over the shell: which reports fall on it, how its top row drags
// it, and the mouse events its app receives in the box's own cells.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "vantok/overlay/overlay_panel.hpp"

namespace vantok::overlay {
namespace {

using render::KeyModifiers;
using render::MouseButton;
using render::MouseEvent;
using render::MouseEventKind;

MouseReport report(std::uint16_t buttons, std::uint16_t column, std::uint16_t row, bool release = false) {
  return MouseReport::make(fmt::format("\x1b[<{};{};{}{}", buttons, column, row, release ? 'm' : 'M'), buttons, column,
                           row, release);
}

// A visible 10 x 4 box at terminal cells (20, 5)..(29, 8), 0-based.
OverlayPanel panel() {
  OverlayPanel p;
  p.visible = true;
  p.rect = {20, 5, 10, 4};
  return p;
}

TEST(OverlayPanel, HitIsTheVisibleRectangleInOneBasedCells) {
  struct Case {
    std::uint16_t column, row;
    bool hit;
  };
  const Case cases[] = {{21, 6, true}, {30, 9, true}, {20, 6, false}, {31, 6, false},
                        {21, 5, false}, {21, 10, false}, {0, 0, false}, {0, 6, false}};
  for (const Case& c : cases) EXPECT_EQ(panel().hit(report(0, c.column, c.row)), c.hit) << c.column << "," << c.row;
  OverlayPanel hidden = panel();
  hidden.visible = false;
  EXPECT_FALSE(hidden.hit(report(0, 21, 6)));
}

TEST(OverlayPanel, ReportsBecomeEventsInTheBoxsCells) {
  struct Case {
    MouseReport report;
    std::optional<MouseEvent> event;
  };
  const auto ev = [](MouseEventKind kind, std::uint16_t x, std::uint16_t y, MouseButton b = MouseButton::Left,
                     std::uint8_t mods = KeyModifiers::NONE) {
    return std::optional(MouseEvent{kind, b, x, y, KeyModifiers{mods}});
  };
  const Case cases[] = {
      // Inside (terminal column 25, row 8 is box cell (4, 2)).
      {report(0, 25, 8), ev(MouseEventKind::Press, 4, 2)},
      {report(0 | 4 | 16, 25, 8), ev(MouseEventKind::Press, 4, 2, MouseButton::Left, KeyModifiers::SHIFT | KeyModifiers::CONTROL)},
      {report(32, 25, 8), ev(MouseEventKind::Drag, 4, 2)},
      {report(0, 25, 8, true), ev(MouseEventKind::Release, 4, 2)},
      {report(2, 25, 8), ev(MouseEventKind::Press, 4, 2, MouseButton::Right)},
      {report(64, 25, 8), ev(MouseEventKind::ScrollUp, 4, 2)},
      {report(65 | 8, 25, 8), ev(MouseEventKind::ScrollDown, 4, 2, MouseButton::Left, KeyModifiers::ALT)},
      {report(1, 25, 8), std::nullopt},
      {report(2, 25, 8, true), std::nullopt},
      // Outside: presses are not the box's; drags, releases and wheels stay at its edge.
      {report(0, 5, 1), std::nullopt},
      {report(2, 5, 1), std::nullopt},
      {report(32, 5, 1), ev(MouseEventKind::Drag, 0, 0)},
      {report(32, 80, 20), ev(MouseEventKind::Drag, 9, 3)},
      {report(0, 80, 7, true), ev(MouseEventKind::Release, 9, 1)},
      {report(64, 1, 20), ev(MouseEventKind::ScrollUp, 0, 3)},
      {report(35, 5, 1), std::nullopt},
  };
  for (const Case& c : cases) {
    OverlayPanel p = panel();
    p.draggable = false;
    p.handle_mouse(c.report);
    if (c.event) {
      ASSERT_EQ(p.events.size(), 1U) << c.report.raw.substr(1);
      EXPECT_EQ(std::get<MouseEvent>(p.events[0]), *c.event) << c.report.raw.substr(1);
    } else {
      EXPECT_TRUE(p.events.empty()) << c.report.raw.substr(1);
    }
  }
  // A hidden box hears nothing.
  OverlayPanel hidden = panel();
  hidden.visible = false;
  hidden.handle_mouse(report(32, 25, 8));
  EXPECT_TRUE(hidden.events.empty());
}

TEST(OverlayPanel, HoverEndsWithAMoveJustPastTheBox) {
  OverlayPanel p = panel();
  p.handle_mouse(report(35, 5, 1));
  EXPECT_TRUE(p.events.empty());
  p.handle_mouse(report(35, 22, 7));
  EXPECT_TRUE(p.hovered);
  p.handle_mouse(report(34, 5, 1));
  EXPECT_FALSE(p.hovered);
  p.handle_mouse(report(35, 6, 1));
  const std::vector<render::Event> expected = {
      MouseEvent{MouseEventKind::Move, MouseButton::Left, 1, 1, {}},
      MouseEvent{MouseEventKind::Move, MouseButton::Left, 10, 4, {}},
  };
  EXPECT_EQ(p.events, expected);
}

TEST(OverlayPanel, TopRowDragsTheBoxToAFreePosition) {
  OverlayPanel p = panel();
  // A press at box column 5 of the top row, then a drag to column 30, row 10.
  p.handle_mouse(report(0, 26, 6));
  EXPECT_TRUE(p.dragging);
  EXPECT_EQ(p.drag_offset, 5);
  p.handle_mouse(report(32, 30, 10));
  EXPECT_EQ(p.placement, (PanelPlacement{PanelPlacement::Free, 24, 9}));
  EXPECT_TRUE(p.moved);
  // Past the left edge the box stops at column 0; the release ends the drag.
  p.handle_mouse(report(0, 3, 2, true));
  EXPECT_EQ(p.placement, (PanelPlacement{PanelPlacement::Free, 0, 1}));
  EXPECT_FALSE(p.dragging);
  EXPECT_TRUE(p.events.empty()) << "a drag of the box is not the app's";

  // A press below the top row is the app's, and starts no drag.
  p = panel();
  p.handle_mouse(report(0, 26, 7));
  EXPECT_FALSE(p.dragging);
  p.handle_mouse(report(32, 40, 10));
  EXPECT_FALSE(p.moved);
  EXPECT_EQ(p.events.size(), 2U);

  // Not draggable: the top row is the app's too.
  p = panel();
  p.draggable = false;
  p.handle_mouse(report(0, 26, 6));
  EXPECT_FALSE(p.dragging);
  EXPECT_EQ(p.events.size(), 1U);

  // A press outside ends a drag that lost its release.
  p = panel();
  p.dragging = true;
  p.handle_mouse(report(0, 1, 1));
  EXPECT_FALSE(p.dragging);
  EXPECT_TRUE(p.events.empty());
}

TEST(OverlayPanel, ModifierBitsMapIndependently) {
  const std::pair<std::uint16_t, std::uint8_t> cases[] = {
      {0, KeyModifiers::NONE},          {4, KeyModifiers::SHIFT}, {8, KeyModifiers::ALT}, {16, KeyModifiers::CONTROL},
      {28 | 32 | 64 | 3, KeyModifiers::SHIFT | KeyModifiers::ALT | KeyModifiers::CONTROL},
  };
  for (const auto& [buttons, bits] : cases) EXPECT_EQ(remap_modifiers(buttons).bits, bits) << buttons;
}

}  // namespace
}  // namespace vantok::overlay
