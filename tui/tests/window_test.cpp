/*
 * Drives floating windows through a headless layout app and reads the outcome from two places: the
 * messages their callbacks return and the cells of the frame. A test first steps a resize to give
 * the host its size, then steps presses, drags and keys. Some changes are reported at once but
 * need one more empty step before the frame shows them. Rectangle arithmetic and drag tracking are
 * also tested on their own, and the host is tested for its keys, measuring, stacking order and
 * nesting with a grid, an overlay and a portal.
 */
#include <gtest/gtest.h>

#include "layout_test_support.hpp"
#include "vantok/tui/layout/grid.hpp"
#include "vantok/tui/layout/overlay.hpp"
#include "vantok/tui/layout/portal.hpp"
#include "vantok/tui/layout/window_host.hpp"
#include "vantok/tui/widgets/floating_window.hpp"

namespace vantok::tui {
namespace {

using namespace testing;
using render::KeyCode;

TEST(WindowRect, ClampAndResize) {
  // The host is 80 × 24 and the smallest window 12 × 5. A height of 14 leaves 24 − 14 = 10 as the
  // lowest top row, so y goes from 50 to 10, and x from −4 to 0.
  EXPECT_EQ((WindowRect{-4, 50, 40, 14}.clamp_into(80, 24, 12, 5, 0xFFFF, 0xFFFF)), (WindowRect{0, 10, 40, 14}));
  EXPECT_EQ((WindowRect{3, 0, 5, 2}.clamp_into(80, 24, 12, 5, 0xFFFF, 0xFFFF)), (WindowRect{3, 0, 12, 5}));
  EXPECT_EQ((WindowRect{0, 0, 40, 14}.clamp_into(8, 24, 12, 5, 0xFFFF, 0xFFFF)).width, 8) << "the host wins";
  EXPECT_EQ((WindowRect{5, 5, 10, 10}.resize(3, 2, ResizeHandle::BottomRight)), (WindowRect{5, 5, 13, 12}));
  // Dragging the top left corner keeps the opposite edges at 15, so a window shrunk to its floor
  // of 1 × 1 ends at 14, 14 and is not pushed further.
  EXPECT_EQ((WindowRect{5, 5, 10, 10}.resize(20, 20, ResizeHandle::TopLeft)), (WindowRect{14, 14, 1, 1}));
  EXPECT_EQ((WindowRect{5, 5, 10, 10}.resize(-50, -50, ResizeHandle::BottomRight)), (WindowRect{5, 5, 1, 1}));
  EXPECT_EQ(to_string(WindowRect{1, -2, 3, 4}), "WindowRect { x: 1, y: -2, width: 3, height: 4 }");
}

TEST(DragTracker, ReportsTotalsFromThePress) {
  DragTracker t;
  // With a threshold of 0 the press itself already starts the drag and yields an event.
  ASSERT_TRUE(t.press(10, 10, {}, 0).has_value());
  EXPECT_TRUE(t.drag(10, 10, {}, 0, DragAxis::Both).empty()) << "no motion, no event";
  std::vector<DragEvent> moved = t.drag(13, 8, {}, 0, DragAxis::Both);
  ASSERT_EQ(moved.size(), 1U);
  moved = t.drag(15, 9, {}, 0, DragAxis::Horizontal);
  ASSERT_EQ(moved.size(), 1U);
  // Totals count from the press at 10, 10 and steps from the previous drag at 13, 8. The
  // horizontal axis zeroes the vertical part of both.
  EXPECT_EQ(moved[0].total, (Offset{5, 0}));
  EXPECT_EQ(moved[0].step, (Offset{2, 0}));
  const DragEvent end = t.release(16, 9, {}, DragAxis::Both);
  EXPECT_EQ(end.kind, DragEvent::Kind::End);
  // The release is measured with both axes again, so the row that the horizontal drag left out is
  // back: 9 − 10 = −1.
  EXPECT_EQ(end.total, (Offset{6, -1}));
  EXPECT_FALSE(t.active);

  DragTracker slow;
  EXPECT_FALSE(slow.press(0, 0, {}, 3).has_value());
  // One cell each way stays below the threshold of 3, so nothing is reported until the pointer is
  // 3 cells from the press.
  EXPECT_TRUE(slow.drag(1, 1, {}, 3, DragAxis::Both).empty());
  EXPECT_EQ(slow.drag(3, 0, {}, 3, DragAxis::Both).size(), 2U) << "start, then move";
}

// Two windows over a base: "a" at (10, 5) 20 × 8 and "b" at (14, 8) 20 × 8,
// in an 80 × 24 host with snap 3. Every callback is recorded as text.
LayoutRuntime windows(bool with_b = true) {
  // The flag is captured by copy because the view runs after this function has returned. The
  // window callbacks copy `key` for the same reason; it points to a string literal, which outlives
  // them.
  return layout_app([with_b](const Seen&) {
    auto window = [](const char* key, std::int32_t x, std::int32_t y) {
      return FloatingWindow(Probe(std::string(key) + "-content", nullptr))
          .key(key)
          .title(std::string("Window ") + key)
          .initial_position(x, y)
          .initial_size(20, 8)
          .on_rect_change([key](WindowRect r) { return std::string(key) + " " + to_string(r); })
          .on_mode_change([key](WindowMode m) { return std::string(key) + " " + std::string(to_string(m)); });
    };
    WindowHost host = WindowHost(Probe("base", nullptr))
                          .snap(3)
                          .on_activate([](std::optional<std::string> k) { return "active " + k.value_or("none"); })
                          .window(window("a", 10, 5));
    if (!with_b) return std::make_unique<WindowHost>(std::move(host));
    // Added after "a", so "b" starts on top where the two overlap.
    return std::make_unique<WindowHost>(std::move(host).window(window("b", 14, 8)));
  });
}

// The newest callback message, or an empty string when there is none, since `back()` on an empty
// vector is undefined.
std::string last(const LayoutRuntime& rt) {
  return rt.state().messages.empty() ? std::string() : rt.state().messages.back();
}

TEST(FloatingWindow, DragByTitleSnapsToTheEdge) {
  LayoutRuntime rt = windows(false);
  step(rt, {resize(80, 24)});
  EXPECT_EQ(cell(rt.frame(), 10, 5), "╭");
  EXPECT_TRUE(row(rt.frame(), 6).starts_with(std::string(10, ' ') + "│ Window a"));

  // Title bar row 6; drag 8 cells left: x = 2, which the snap puts at 0.
  step(rt, {press(15, 6)});
  step(rt, {drag(11, 7)});
  // The pointer went 4 left and 1 down from the press, so the window moves from 10, 5 to 6, 6.
  // Motion is counted from the press, not from the window's corner.
  EXPECT_EQ(last(rt), "a WindowRect { x: 6, y: 6, width: 20, height: 8 }") << "follows the pointer";
  step(rt, {drag(7, 6)});
  step(rt, {release(7, 6)});
  EXPECT_EQ(last(rt), "a WindowRect { x: 0, y: 5, width: 20, height: 8 }");
  step(rt);  // the frame after the rectangle transition's tick
  EXPECT_EQ(cell(rt.frame(), 0, 5), "╭");

  // 3 cells from the right edge snaps flush right.
  step(rt, {press(5, 6), drag(62, 6), release(62, 6)});
  // The window starts at x 0 and the pointer moves 57 right, which puts its right edge at 77. That
  // is 3 short of the host's 80, within the snap distance, so x becomes 80 − 20 = 60.
  EXPECT_EQ(last(rt), "a WindowRect { x: 60, y: 5, width: 20, height: 8 }");
}

TEST(FloatingWindow, EscMidDragRestoresTheRectangle) {
  LayoutRuntime rt = windows(false);
  step(rt, {resize(80, 24)});
  step(rt, {press(15, 6)});
  step(rt, {drag(30, 12)});
  EXPECT_EQ(last(rt), "a WindowRect { x: 25, y: 11, width: 20, height: 8 }");
  // Esc goes back to the rectangle held at the press and reports it through the same callback, so
  // an app that stores the rectangle follows the undo.
  step(rt, {key(KeyCode::Kind::Esc)});
  EXPECT_EQ(last(rt), "a WindowRect { x: 10, y: 5, width: 20, height: 8 }");
  // The button is still down here, yet the cancelled gesture must not pick up again.
  step(rt, {drag(40, 12)});
  EXPECT_EQ(last(rt), "a WindowRect { x: 10, y: 5, width: 20, height: 8 }") << "the gesture is over";
  EXPECT_EQ(cell(rt.frame(), 10, 5), "╭");
}

TEST(FloatingWindow, ResizeFromTheStatusBarKeepsTheMinimum) {
  LayoutRuntime rt = windows(false);
  step(rt, {resize(80, 24)});
  EXPECT_NE(row(rt.frame(), 11).find("drag title"), std::string::npos);
  // Row 11 is the last row inside the bottom border. Pulling it 10 right and 2 down grows 20 × 8
  // to 30 × 10, and the top left corner stays.
  step(rt, {press(15, 11), drag(25, 13)});
  EXPECT_EQ(last(rt), "a WindowRect { x: 10, y: 5, width: 30, height: 10 }");
  // Measured from the press this asks for 15 columns and 11 rows less than 20 × 8, so both sides
  // stop at the minimum of 12 × 5.
  step(rt, {drag(0, 0), release(0, 0)});
  EXPECT_EQ(last(rt), "a WindowRect { x: 10, y: 5, width: 12, height: 5 }");
}

TEST(WindowHost, PressRaisesAndActivates) {
  LayoutRuntime rt = windows();
  step(rt, {resize(80, 24)});
  // "b" was added last, so it lies on top: its corner covers "a".
  EXPECT_EQ(cell(rt.frame(), 14, 8), "╭");
  // Column 12 belongs to "a" alone, because "b" begins at 14, so the press reaches the lower
  // window.
  step(rt, {press(12, 6), release(12, 6)});
  EXPECT_EQ(rt.state().messages.front(), "active a");
  EXPECT_EQ(cell(rt.frame(), 14, 8), " ") << "a is drawn over b now";
  // This cell lies outside both windows. It clears the active window but leaves the stacking order
  // as it was.
  step(rt, {press(70, 20)});
  EXPECT_EQ(last(rt), "active none") << "a press on the base deactivates";
  step(rt, {release(70, 20)});
  EXPECT_EQ(cell(rt.frame(), 14, 8), " ") << "and keeps the raised order";
}

TEST(FloatingWindow, CollapseToThreeRowsAndBack) {
  LayoutRuntime rt = windows(false);
  step(rt, {resize(80, 24)});
  // The mode button sits 7 columns from the title bar's right end.
  const std::uint16_t title_x = 11, title_w = 18;
  // The title bar lies inside the borders, from column 11 for 18 columns, so the button is at 11 +
  // 18 − 7 = 22.
  EXPECT_EQ(cell(rt.frame(), title_x + title_w - 7, 6), "−");
  step(rt, {press(title_x + title_w - 7, 6), release(title_x + title_w - 7, 6)});
  EXPECT_EQ(last(rt), "a Collapsed");
  step(rt);
  EXPECT_EQ(cell(rt.frame(), 10, 7), "╰") << "three rows high";
  EXPECT_EQ(cell(rt.frame(), 10, 8), " ");
  EXPECT_EQ(cell(rt.frame(), title_x + title_w - 7, 6), "+");
  // Collapsing focused the title bar: Enter expands again.
  step(rt, {key(KeyCode::Kind::Enter)});
  EXPECT_EQ(last(rt), "a Expanded");
  step(rt);
  // At full height the bottom border is back at row 5 + 8 − 1 = 12.
  EXPECT_EQ(cell(rt.frame(), 10, 12), "╰");
}

// The buttons sit at fixed columns from the title bar's right end; hits are
// counted from the window's own corner, wherever the window is.
TEST(FloatingWindow, CloseAndHideButtonsOnlyWhenAsked) {
  LayoutRuntime rt = layout_app([](const Seen&) {
    auto window = [](const char* key, std::int32_t y) {
      return FloatingWindow(Probe(std::string(key) + "-content", nullptr))
          .key(key)
          .title("Window")
          .initial_position(10, y)
          .initial_size(20, 8)
          .on_mode_change([key](WindowMode m) { return std::string(key) + " " + std::string(to_string(m)); });
    };
    // The two windows share their columns but not their rows, so neither covers the other's
    // buttons.
    return std::make_unique<WindowHost>(
        WindowHost(Probe("base", nullptr))
            .on_activate([](std::optional<std::string> k) { return "active " + k.value_or("none"); })
            .window(window("plain", 14))
            .window(window("full", 2).hideable(true).on_close([] { return std::string("full closed"); })));
  });
  step(rt, {resize(80, 24)});
  // Title bars at rows 3 ("full") and 15 ("plain"), columns 11 to 28.
  EXPECT_EQ(cell(rt.frame(), 22, 3), "−");
  EXPECT_EQ(cell(rt.frame(), 24, 3), "↓");
  EXPECT_EQ(cell(rt.frame(), 26, 3), "×");
  EXPECT_EQ(cell(rt.frame(), 22, 15), "−");
  EXPECT_EQ(cell(rt.frame(), 24, 15), " ") << "not hideable";
  EXPECT_EQ(cell(rt.frame(), 26, 15), " ") << "no close callback";

  // Column 26 would be the close button if there were one. Activation is reported before the mode
  // change.
  step(rt, {press(26, 15), release(26, 15)});
  EXPECT_EQ(rt.state().messages, (std::vector<std::string>{"active plain", "plain Collapsed"}))
      << "without close and hide buttons the mode button's zone reaches the right end";
  // Closing only sends the callback's message. The view still lists the window, so the next press
  // can find its hide button.
  step(rt, {press(26, 3), release(26, 3)});
  EXPECT_EQ(last(rt), "full closed");
  step(rt, {press(24, 3), release(24, 3)});
  EXPECT_EQ(last(rt), "full Hidden");
  step(rt);
  EXPECT_EQ(cell(rt.frame(), 10, 2), " ") << "a hidden window is not drawn";
  // This cell was inside "full" before it was hidden.
  step(rt, {press(12, 4)});
  EXPECT_EQ(last(rt), "active none") << "the press reaches the base below";
}

TEST(FloatingWindow, KeyboardMovesAndResizes) {
  LayoutRuntime rt = windows(false);
  step(rt, {resize(80, 24)});
  step(rt, {press(15, 6), release(15, 6)});  // focuses the title bar
  // An arrow key moves the window by 2 columns, from 10 to 12.
  step(rt, {key(KeyCode::Kind::Right)});
  EXPECT_EQ(last(rt), "a WindowRect { x: 12, y: 5, width: 20, height: 8 }");
  // With Shift the same keys resize instead, here by one row, from 8 to 9, and the position stays.
  step(rt, {key(KeyCode::Kind::Down, render::KeyModifiers{render::KeyModifiers::SHIFT})});
  EXPECT_EQ(last(rt), "a WindowRect { x: 12, y: 5, width: 20, height: 9 }");
}

// The host's stacking order and active window are recorded by key, so a missing or repeated key
// could not tell windows apart. Both panic while the host is being built.
TEST(WindowHost, RefusesWindowsWithoutOrWithRepeatedKeys) {
  EXPECT_THROW((void)WindowHost(Probe("base", nullptr)).window(FloatingWindow(Probe("c", nullptr))), Panic);
  EXPECT_THROW((void)WindowHost(Probe("base", nullptr))
                   .window(FloatingWindow(Probe("c", nullptr)).key("k"))
                   .window(FloatingWindow(Probe("d", nullptr)).key("k")),
               Panic);
}

TEST(WindowHost, MeasuresAsItsBase) {
  // A separate grid equal to the one inside the host, as the host takes its base by value.
  const Grid base = Grid().columns("10").rows("7");
  const WindowHost host =
      WindowHost(Grid().columns("10").rows("7")).window(FloatingWindow(Probe("c", nullptr)).key("w"));
  const AvailableSize available{AxisLimit::at_most(40), AxisLimit::at_most(30)};
  const LayoutCtx ctx{};
  EXPECT_EQ(host.measure(available, ctx), base.measure(available, ctx));
  // Pins the actual height as well, so that two equally wrong measurements would not pass.
  EXPECT_EQ(host.measure(available, ctx).height, 7);
}

TEST(WindowHost, OrderKeepsTheActiveWindowOnTop) {
  std::vector<WindowEntry> entries;
  for (int i = 0; i < 25; ++i) entries.push_back(WindowEntry{std::to_string(i), std::make_shared<WindowCells>(), {}, {}});
  WindowHostState state;
  state.z_order = {"3", "1"};
  state.active_key = "2";
  // The result runs from bottom to top. Entries the state does not name come first, beginning with
  // 0, then 3 and 1 as `z_order` lists them, and the active 2 goes last although `z_order` leaves
  // it out.
  const std::vector<std::size_t> order = window_order(entries, state);
  EXPECT_EQ(order[0], 0U);
  EXPECT_EQ(order[order.size() - 3], 3U);
  EXPECT_EQ(order[order.size() - 2], 1U);
  EXPECT_EQ(order.back(), 2U);
}

}  // namespace
}  // namespace vantok::tui

namespace vantok::tui {
namespace {

// A grid page with an overlay layer, two floating windows and a modal
// portal, all in one tree: the portal takes the keyboard and the pointer.
TEST(WindowHost, GridPageWithOverlaysWindowsAndAModalPortal) {
  // The probes write their areas through a pointer into this map, so it is declared before the
  // runtime and outlives it.
  Areas areas;
  LayoutRuntime rt = layout_app([&](const Seen&) {
    Grid page = Grid().columns("1fr 1fr").rows("1fr").child(Probe("left", &areas)).child(Probe("right", &areas));
    Overlay layered = Overlay(std::move(page))
                          .layer(Probe("badge", &areas),
                                 LayerPlacement::anchored({10, 3, -3, -2, LayerAnchor::BottomRight, LayerAnchor::BottomRight}), 1);
    WindowHost desk = WindowHost(std::move(layered))
                          .window(FloatingWindow(Probe("one", &areas)).key("one").initial_position(2, 2).initial_size(20, 8))
                          .window(FloatingWindow(Probe("two", &areas)).key("two").initial_position(30, 4).initial_size(20, 8));
    Portal dialog = Portal(Probe("dialog", &areas).focusable()).modal(true).size(30, 6).on_dismiss([] {
      return std::string("close dialog");
    });
    // The portal host wraps everything else, which lets a modal portal take input before the
    // windows below it.
    return std::make_unique<PortalHost>(PortalHost(std::move(desk)).portal(std::move(dialog)));
  });
  step(rt, {resize(80, 24)});
  EXPECT_EQ(areas["left"], (Rect{0, 0, 40, 24}));
  // Bottom right with offsets −3 and −2: 80 − 10 − 3 = 67 and 24 − 3 − 2 = 19.
  EXPECT_EQ(areas["badge"], (Rect{67, 19, 10, 3}));
  // A window's content loses one column on each side, three rows above and two below, so 20 × 8 at
  // 2, 2 leaves 18 × 3 at 3, 5.
  EXPECT_EQ(areas["one"], (Rect{3, 5, 18, 3}));
  EXPECT_EQ(areas["two"], (Rect{31, 7, 18, 3}));
  // Centred in the host: (80 − 30) / 2 = 25 and (24 − 6) / 2 = 9.
  EXPECT_EQ(areas["dialog"], (Rect{25, 9, 30, 6}));
  // The press falls on the title bar of window "one", outside the dialog, and so turns into a
  // dismissal.
  step(rt, {press(5, 3)});
  EXPECT_EQ(rt.state().messages, std::vector<std::string>{"close dialog"}) << "the modal portal claims the press";
}

}  // namespace
}  // namespace vantok::tui
