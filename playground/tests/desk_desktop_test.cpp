/*
 * Checks how the desk page reacts to messages, above all where its two floating windows end up.
 * Each case starts from fresh demo data, sets a viewport, sends its messages one after another
 * through desk_update and inspects the resulting state. The window area is the viewport less 7
 * rows, so 60 × 20 leaves 60 × 13. Arranging, resizing and showing the desk fit windows into that
 * area, while moving, hiding or showing a single window leaves rectangles alone.
 */
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "desk/update.hpp"
#include "desk_fixtures.hpp"

namespace vantok::playground::desk {
namespace {

using testing::pointer;

namespace dm = desktop_msg;

// One scenario: the messages are applied in order, and the check sees only the final state.
struct Case {
  const char* name;
  Viewport viewport;
  std::vector<DeskMsg> messages;
  std::function<void(const DeskApp&)> check;
};

DeskApp run(const Case& c) {
  DeskApp app = desk_demo_data();
  // Sets the viewport directly and not by a Resized message, so the demo rectangles stay unclamped
  // until a message of the case fits them.
  app.viewport = c.viewport;
  tui::UpdateContext ctx;
  for (const DeskMsg& m : c.messages) desk_update(app, m, ctx);
  return app;
}

template <class M>
DeskMsg desk(M m) {
  // Names the alternative explicitly, so the message kind is fixed by the template argument and
  // not by a conversion.
  return msg::Desk{DesktopMsg(std::in_place_type<M>, std::move(m))};
}

TEST(DeskWindows, Placement) {
  const Case cases[] = {
      {"the standard layout fits 120 × 44 unchanged",
       {120, 44},
       {desk(dm::ToggleDesk{}), desk(dm::ArrangeWindows{})},
       [](const DeskApp& a) {
         // The area is 37 rows high, and the window ends at column 73 and row 30, so nothing has
         // to give.
         EXPECT_EQ(a.desk.windows[0].rect, (WindowRect{30, 11, 43, 19}));
         EXPECT_EQ(a.desk.windows[1].rect, (WindowRect{68, 21, 38, 14}));
       }},
      {"arranging on 100 columns uses the narrow layout",
       {100, 44},
       {desk(dm::ArrangeWindows{})},
       [](const DeskApp& a) {
         EXPECT_EQ(a.desk.windows[0].rect, (WindowRect{3, 8, 43, 19}));
         // The right edge is 59 + 38 = 97, inside the 100 columns, where the standard x of 68
         // would reach 106.
         EXPECT_EQ(a.desk.windows[1].rect, (WindowRect{59, 15, 38, 14}));
         EXPECT_EQ(a.desk.focus, "floating-1");
         // Arranging moves the focus but does not switch the desk on; the first case had to toggle
         // it.
         EXPECT_FALSE(a.desk.enabled);
       }},
      {"arranging on 30 columns narrows window 1 to the area",
       {30, 44},
       {desk(dm::ArrangeWindows{})},
       [](const DeskApp& a) {
         // The width drops from 38 to the 30 columns available, which leaves only x 0. The row is
         // kept because 15 + 14 = 29 still fits in 37.
         EXPECT_EQ(a.desk.windows[1].rect, (WindowRect{0, 15, 30, 14}));
         EXPECT_EQ(a.desk.windows[0].rect, (WindowRect{0, 8, 30, 19}));
       }},
      {"arranging reopens and expands both windows",
       {120, 44},
       {desk(dm::CloseWindow{0}), desk(dm::SetWindowMode{WindowMode::Collapsed, 1}), desk(dm::FocusWindow{"floating-0"}),
        desk(dm::ArrangeWindows{})},
       [](const DeskApp& a) {
         for (const WindowConfig& w : a.desk.windows) {
           EXPECT_TRUE(w.open);
           EXPECT_EQ(w.visibility, WindowMode::Expanded);
         }
         // Focus was put on window 0 just before, so this shows that arranging itself brings
         // window 1 forward.
         EXPECT_EQ(a.desk.focus, "floating-1");
       }},
      {"a resize to 60 × 20 fits both windows into 60 × 13",
       {120, 44},
       {msg::Resized{60, 20}},
       [](const DeskApp& a) {
         EXPECT_EQ(a.viewport, (Viewport{60, 20}));
         // The height is cut from 19 to 13, which forces y to 0, and x becomes 60 - 43 = 17.
         // Window 1 follows the same rule with 60 - 38 = 22.
         EXPECT_EQ(a.desk.windows[0].rect, (WindowRect{17, 0, 43, 13}));
         EXPECT_EQ(a.desk.windows[1].rect, (WindowRect{22, 0, 38, 13}));
         // Resizing fits the windows even while the desk is off, and does not turn it on.
         EXPECT_FALSE(a.desk.enabled);
       }},
      {"a window pushed smaller does not grow back",
       {120, 44},
       {msg::Resized{60, 20}, msg::Resized{120, 44}},
       [](const DeskApp& a) { EXPECT_EQ(a.desk.windows[0].rect, (WindowRect{17, 0, 43, 13})); }},
      {"a 7-row terminal leaves a window area of no rows",
       {120, 44},
       {msg::Resized{120, 7}},
       [](const DeskApp& a) {
         for (const WindowConfig& w : a.desk.windows) {
           EXPECT_EQ(w.rect.y, 0);
           // 7 rows less the 7 reserved leave none, so the height goes to 0 in spite of the usual
           // minimum.
           EXPECT_EQ(w.rect.height, 0);
         }
       }},
      {"widths below the minimum never wrap around",
       {120, 44},
       {msg::Resized{20, 44}, msg::Resized{0, 3}},
       [](const DeskApp& a) {
         // With 3 rows the subtraction of 7 must stop at zero; a wrapped result would be a huge
         // area, and the windows would keep their size.
         for (const WindowConfig& w : a.desk.windows) EXPECT_EQ(w.rect, (WindowRect{0, 0, 0, 0}));
       }},
      {"a width of 20 keeps windows 20 wide at x 0",
       {120, 44},
       {msg::Resized{20, 44}},
       [](const DeskApp& a) {
         // The area wins over the minimum width of 28 seen in the toggling case, so the window is
         // as wide as the terminal.
         EXPECT_EQ(a.desk.windows[0].rect, (WindowRect{0, 11, 20, 19}));
         EXPECT_EQ(a.desk.windows[1].rect, (WindowRect{0, 21, 20, 14}));
       }},
      {"toggling twice: hiding keeps rectangles, showing clamps",
       {60, 20},
       {desk(dm::ToggleDesk{}), desk(dm::MoveWindow{{50, 30, 10, 4}, 0}), desk(dm::ToggleDesk{}),
        desk(dm::ToggleDesk{})},
       [](const DeskApp& a) {
         EXPECT_TRUE(a.desk.enabled);
         // Showing enlarges 10 × 4 to the minimum of 28 × 11, then pulls it inside: x is 60 - 28 =
         // 32 and y is 13 - 11 = 2.
         EXPECT_EQ(a.desk.windows[0].rect, (WindowRect{32, 2, 28, 11}));
       }},
      {"hiding does not clamp",
       {60, 20},
       {desk(dm::ToggleDesk{}), desk(dm::MoveWindow{{50, 30, 10, 4}, 0}), desk(dm::ToggleDesk{})},
       [](const DeskApp& a) {
         EXPECT_FALSE(a.desk.enabled);
         // The rectangle lies outside the 13-row area and is kept as it is, since fitting waits
         // until the desk is shown again.
         EXPECT_EQ(a.desk.windows[0].rect, (WindowRect{50, 30, 10, 4}));
       }},
      {"showing a window does not clamp and brings it forward",
       {60, 20},
       {desk(dm::CloseWindow{1}), desk(dm::SetWindowMode{WindowMode::Collapsed, 1}), desk(dm::FocusWindow{"floating-0"}),
        desk(dm::ShowWindow{1})},
       [](const DeskApp& a) {
         // The desk was never toggled here, so showing a window also enables the desk.
         EXPECT_TRUE(a.desk.enabled);
         // Columns 68 to 105 lie beyond the 60-column viewport. The rectangle still comes back
         // unchanged, only reopened and expanded.
         EXPECT_EQ(a.desk.windows[1], (WindowConfig{{68, 21, 38, 14}, WindowMode::Expanded, true}));
         EXPECT_EQ(a.desk.focus, "floating-1");
       }},
      {"close then show restores the last rectangle",
       {120, 44},
       {desk(dm::MoveWindow{{5, 6, 40, 12}, 0}), desk(dm::CloseWindow{0}), desk(dm::ShowWindow{0})},
       [](const DeskApp& a) {
         EXPECT_EQ(a.desk.windows[0], (WindowConfig{{5, 6, 40, 12}, WindowMode::Expanded, true}));
         EXPECT_EQ(a.desk.focus, "floating-0");
       }},
      {"a closed window keeps its mode; a mode change keeps it open",
       {120, 44},
       {desk(dm::SetWindowMode{WindowMode::Hidden, 0}), desk(dm::CloseWindow{1})},
       [](const DeskApp& a) {
         // Mode and open are separate: hiding through the mode leaves the window open, and closing
         // leaves its mode alone.
         EXPECT_EQ(a.desk.windows[0].visibility, WindowMode::Hidden);
         EXPECT_TRUE(a.desk.windows[0].open);
         EXPECT_FALSE(a.desk.windows[1].open);
         EXPECT_EQ(a.desk.windows[1].visibility, WindowMode::Expanded);
       }},
      {"switching the scene while quiet jumps on the next tick",
       {120, 44},
       {msg::SetQuiet{true}, desk(dm::SwitchScene{}), msg::Tick{}},
       [](const DeskApp& a) {
         EXPECT_EQ(a.desk.scene, 1U);
         // Quiet mode skips the animation, but the jump needs a tick to happen; the switch message
         // alone changes only the scene.
         EXPECT_EQ(a.desk.morph, 1.0);
       }},
      {"the morph passes 0.9 after 16 ticks",
       {120, 44},
       [] {
         std::vector<DeskMsg> m{desk(dm::SwitchScene{})};
         // Built in a lambda because an initializer list cannot repeat an element. With the
         // 15-tick case below, this pins the crossing of 0.9 to the sixteenth tick.
         m.insert(m.end(), 16, msg::Tick{});
         return m;
       }(),
       [](const DeskApp& a) { EXPECT_GT(a.desk.morph, 0.9); }},
      {"the morph is below 0.9 after 15 ticks",
       {120, 44},
       [] {
         std::vector<DeskMsg> m{desk(dm::SwitchScene{})};
         m.insert(m.end(), 15, msg::Tick{});
         return m;
       }(),
       [](const DeskApp& a) { EXPECT_LT(a.desk.morph, 0.9); }},
      {"switching twice goes back to scene 0",
       {120, 44},
       {desk(dm::SwitchScene{}), desk(dm::SwitchScene{})},
       [](const DeskApp& a) { EXPECT_EQ(a.desk.scene, 0U); }},
      {"pause freezes the scene time and a press keeps the ripple at it",
       {120, 44},
       {msg::Tick{}, desk(dm::TogglePause{}), msg::Tick{}, msg::Tick{},
        desk(dm::DeskPointer{pointer(0.25, 0.75)})},
       [](const DeskApp& a) {
         EXPECT_TRUE(a.desk.paused);
         // Only the first tick, 0.033 s, reaches the scene, as the other two come while it is
         // paused.
         EXPECT_NEAR(a.desk.scene_time, 0.033, 1e-12);
         // Exact equality holds because the press stores the scene time itself, so a ripple begun
         // during a pause has age zero.
         EXPECT_EQ(a.desk.ripple_at, a.desk.scene_time);
         EXPECT_EQ(a.desk.pointer, std::pair(0.25, 0.75));
         // The application clock runs on through the pause: 3 · 0.033 = 0.099.
         EXPECT_NEAR(a.clock, 0.099, 1e-12);
       }},
      {"a pointer move records the position without a ripple",
       {120, 44},
       {desk(dm::DeskPointer{pointer(0.1, 0.2, render::MouseEventKind::Move)})},
       [](const DeskApp& a) {
         EXPECT_EQ(a.desk.pointer, std::pair(0.1, 0.2));
         // A move must leave the ripple time untouched; only a press sets it.
         EXPECT_EQ(a.desk.ripple_at, -10.0);
       }},
      {"arriving on the desk page enables and clamps",
       {60, 20},
       {msg::ShowPage{"desk"}},
       [](const DeskApp& a) {
         EXPECT_TRUE(a.desk.enabled);
         // The same result as resizing to 60 × 20, since arriving on the page runs the same fit.
         EXPECT_EQ(a.desk.windows[0].rect, (WindowRect{17, 0, 43, 13}));
       }},
  };
  for (const Case& c : cases) {
    // Adds the case name to any failure, which otherwise would point only into a lambda of the
    // table.
    SCOPED_TRACE(c.name);
    c.check(run(c));
  }
}

}  // namespace
}  // namespace vantok::playground::desk
