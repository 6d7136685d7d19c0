// The second scenario set: the spatial desk and its floating windows, on a
// runtime of its own with the thread executor.

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "desk/verify/harness.hpp"
#include "desk/verify/verify.hpp"

namespace vantok::playground::desk {
namespace {

using render::KeyCode;
using render::KeyModifiers;
using render::MouseEventKind;
using namespace verify;

// The window's corner is compared with this exact value, so it has to follow a change to the drawn
// border colour.
constexpr render::Color kActiveBorder = render::Color::rgb(151, 220, 190);

// Index 0 is the lens window and 1 the signal window; at throws on other indexes past the array.
// The reference shows live state, so callers copy what they want to compare after a step.
const WindowConfig& window(const DeskRuntime& rt, std::size_t index) { return rt.state().desk.windows.at(index); }

// Window positions are signed 32-bit, unlike the cells of tui::cells::add.
std::int32_t saturating_add(std::int32_t a, std::int32_t b) {
  // The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then clamped. 60
  // and -26 give 34, while the lowest 32-bit value and -26 give the lowest value again.
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// The braille cells inside the lens window, every other cell blank: the
// window's labels and buttons are left out.
std::vector<std::string> lens_picture(const DeskRuntime& rt) {
  const WindowRect& rect = window(rt, 0).rect;
  const render::Buffer& frame = rt.frame();
  std::vector<std::string> dots;
  // Only the part of the window inside the frame is read, since positions may be negative: y = -2
  // with height 10 covers rows 0 to 7. This also keeps the casts to unsigned cells valid.
  for (std::int32_t y = std::max(rect.y, 0); y < std::min<std::int32_t>(rect.y + rect.height, frame.height()); ++y) {
    for (std::int32_t x = std::max(rect.x, 0); x < std::min<std::int32_t>(rect.x + rect.width, frame.width()); ++x) {
      std::string symbol = symbol_at(rt, static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
      // U+2800..U+28FF are E2 A0 80..E2 A3 BF in UTF-8.
      const bool braille = symbol.size() == 3 && static_cast<unsigned char>(symbol[0]) == 0xE2 &&
                           static_cast<unsigned char>(symbol[1]) >= 0xA0 && static_cast<unsigned char>(symbol[1]) <= 0xA3;
      // Other cells are stored as empty strings rather than left out, so an index means the same
      // cell in two pictures, provided the window has neither moved nor changed size between them.
      dots.push_back(braille ? std::move(symbol) : std::string());
    }
  }
  return dots;
}

// How many cells hold dots in `picture`, and how many of them differ in
// `other`.
std::pair<std::size_t, std::size_t> dotted_and_changed(const std::vector<std::string>& picture,
                                                       const std::vector<std::string>& other) {
  std::size_t dotted = 0;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    // Only cells dotted in the first picture are counted; dots that appear in new places do not
    // add to the change. {"⣿", "", "⠁"} against {"⣿", "⠂", "⠃"} gives two dotted and one changed.
    if (picture[i].empty()) continue;
    ++dotted;
    // A cell beyond the end of a shorter picture counts as changed, and testing the size first
    // keeps the index in range.
    if (i >= other.size() || other[i] != picture[i]) ++changed;
  }
  return {dotted, changed};
}

// Switches the floating desk on, which the scenarios after it need, and then moves the lens by its
// title with the pointer.
Result drag_lens(DeskRuntime& rt, const tui::ManualClock& clock) {
  DESK_TRY(tab_until_focused(rt, "float"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check(rt.state().desk.enabled, "desk.enabled");
  DESK_TRY(advance_frames(rt, clock, 12));

  DESK_TRY(tab_until_focused(rt, "lens-title"));
  // The title's rectangle is kept from before the drag, as both pointer positions and the expected
  // new place are worked out from it.
  render::Rect r = focused_rect(rt);
  const std::int32_t x0 = window(rt, 0).rect.x;
  const std::int32_t y0 = window(rt, 0).rect.y;
  DESK_TRY(act(rt, {pointer(MouseEventKind::Press, r.x + 5, r.y)}));
  // The pointer goes from column 5 of the title to column 14 and three rows down, so the window
  // has to move by 14 - 5 = 9 and 3. It follows the distance from the grab point and does not jump
  // to the pointer.
  DESK_TRY(act(rt, {pointer(MouseEventKind::Drag, r.x + 14, r.y + 3)}));
  check_eq(window(rt, 0).rect.x, x0 + 9, "windows[0].x == x0 + 9");
  check_eq(window(rt, 0).rect.y, y0 + 3, "windows[0].y == y0 + 3");
  // Read with no frames advanced since the drag, so the painted title must already be where the
  // state says.
  const render::Rect moved = focused_rect(rt);
  check_eq(moved.position(), render::Position{static_cast<std::uint16_t>(r.x + 9), static_cast<std::uint16_t>(r.y + 3)},
           "focused_rect moved by the drag", "Captured movement must paint without lag");

  // The title was grabbed five columns in, so following the pointer to column 0 would put its
  // start at -5. The expected (0, 0) shows that the window is held at the frame's edge.
  DESK_TRY(act(rt, {pointer(MouseEventKind::Drag, 0, 0)}));
  DESK_TRY(act(rt, {pointer(MouseEventKind::Release, 0, 0)}));
  check_eq(std::pair(window(rt, 0).rect.x, window(rt, 0).rect.y), std::pair(0, 0), "windows[0] at (0, 0)");
  check(!rt.frame().cells().empty(), "the frame has a cell");
  check_eq(symbol_at(rt, 0, 0), std::string("╭"), "cell (0, 0) is \"╭\"", "The actual window border must follow its state");

  const WindowConfig before = window(rt, 0);
  // The button has been released, so the capture must be gone. A capture left behind would carry
  // the window along to (50, 30).
  DESK_TRY(act(rt, {pointer(MouseEventKind::Drag, 50, 30)}));
  check_eq(window(rt, 0), before, "a drag without a press moves nothing");
  return {};
}

Result shape_lens(DeskRuntime& rt, const tui::ManualClock& clock) {
  // drag_lens left the lens in the top left corner. Arranging the windows gives the handle room to
  // grow them from a regular layout.
  DESK_TRY(tab_until_focused(rt, "arrange-desk"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  DESK_TRY(advance_frames(rt, clock, 12));

  DESK_TRY(tab_until_focused(rt, "lens-title"));
  render::Rect r = focused_rect(rt);
  DESK_TRY(act(rt, {pointer(MouseEventKind::Press, r.x + 5, r.y)}));
  DESK_TRY(act(rt, {pointer(MouseEventKind::Release, r.x + 5, r.y)}));

  DESK_TRY(tab_until_focused(rt, "lens-resize"));
  r = focused_rect(rt);
  const std::uint16_t w0 = window(rt, 0).rect.width;
  const std::uint16_t h0 = window(rt, 0).rect.height;
  DESK_TRY(act(rt, {pointer(MouseEventKind::Press, r.x + r.width - 2, r.y)}));
  // From width - 2 to width + 5 is seven columns, and the pointer drops three rows, so width and
  // height must grow by exactly 7 and 3.
  DESK_TRY(act(rt, {pointer(MouseEventKind::Drag, r.x + r.width + 5, r.y + 3)}));
  check_eq(std::pair<int, int>(window(rt, 0).rect.width, window(rt, 0).rect.height), std::pair(w0 + 7, h0 + 3),
           "the handle grows windows[0] by (7, 3)");
  DESK_TRY(act(rt, {pointer(MouseEventKind::Release, r.x + r.width + 5, r.y + 3)}));

  DESK_TRY(tab_until_focused(rt, "lens-title"));
  // Read again here because the window has been arranged and resized since the start.
  const std::int32_t x0 = window(rt, 0).rect.x;
  const std::uint16_t width0 = window(rt, 0).rect.width;
  DESK_TRY(act(rt, {key(KeyCode::Kind::Left)}));
  // Left alone moves the window by two columns, and Shift with Right widens it by two. Both values
  // are checked after both keys, so neither key may touch what the other changes.
  DESK_TRY(act(rt, {key(KeyCode::Kind::Right, KeyModifiers{KeyModifiers::SHIFT})}));
  check_eq(window(rt, 0).rect.x, x0 - 2, "windows[0].x == x0 - 2");
  check_eq(window(rt, 0).rect.width, static_cast<std::uint16_t>(width0 + 2), "windows[0].width == w0 + 2");

  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check_eq(window(rt, 0).visibility, WindowMode::Collapsed, "windows[0] is Collapsed");
  for (int i = 0; i < 35; ++i) {
    DESK_TRY(act(rt, {key(KeyCode::Kind::Tab)}));
    const std::optional<std::string_view> focused = rt.focused_key();
    // Checked after each Tab, unlike a search that stops at its goal, so a hidden control that
    // takes the focus even once in the 35 steps is noticed.
    check(focused != "lens-resize" && focused != "desk-pause" && focused != "desk-scene",
          "the focus avoids the folded content",
          fmt::format("Folded content must leave the focus order; focus is {}", show_focus(focused)));
  }
  // The lens is unfolded again because scenes later needs its buttons and its picture.
  DESK_TRY(tab_until_focused(rt, "show-lens"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check_eq(window(rt, 0).visibility, WindowMode::Expanded, "windows[0] is Expanded");
  DESK_TRY(advance_frames(rt, clock, 12));
  return {};
}

// Places the signal window partly under the lens and checks that a click reaches only the window
// on top at that point, then closes and reopens the signal window.
Result stacking(DeskRuntime& rt, const tui::ManualClock& clock) {
  DESK_TRY(send_and_step(rt, DeskMsg{msg::Desk{desktop_msg::ArrangeWindows{}}}));
  WindowRect shifted = window(rt, 1).rect;
  // Pulls the signal window 26 columns left and 7 rows up so that it overlaps the lens. Focusing
  // "floating-0" afterwards keeps the lens in front.
  shifted.x = saturating_add(shifted.x, -26);
  shifted.y = saturating_add(shifted.y, -7);
  DESK_TRY(send_and_step(rt, DeskMsg{msg::Desk{desktop_msg::MoveWindow{shifted, 1}}}));
  DESK_TRY(send_and_step(rt, DeskMsg{msg::Desk{desktop_msg::FocusWindow{"floating-0"}}}));
  DESK_TRY(advance_frames(rt, clock, 12));
  // Taken from the state after the move rather than from shifted, since the clicks have to fit the
  // place where the window really ended up.
  const std::int32_t x1 = window(rt, 1).rect.x;
  const std::int32_t y1 = window(rt, 1).rect.y;
  const std::int32_t w1 = window(rt, 1).rect.width;

  DESK_TRY(act(rt, {pointer(MouseEventKind::Press, x1 + 5, y1 + 1)}));
  check_eq(rt.state().desk.focus, std::optional<std::string>("floating-0"), "desk.focus == \"floating-0\"",
           "Covered signal title must not receive a click");
  DESK_TRY(act(rt, {pointer(MouseEventKind::Release, x1 + 5, y1 + 1)}));
  // Aims at the signal window's right edge, the part that sticks out from under the lens, so this
  // press must bring the focus to it.
  DESK_TRY(act(rt, {pointer(MouseEventKind::Press, x1 + w1 - 1, y1 + 3)}));
  check_eq(rt.state().desk.focus, std::optional<std::string>("floating-1"), "desk.focus == \"floating-1\"");
  DESK_TRY(act(rt, {pointer(MouseEventKind::Release, x1 + w1 - 1, y1 + 3)}));
  // Must come before the casts below: a corner at -1 would turn into column 65535.
  check(x1 >= 0 && y1 >= 0, "the signal window's corner is on screen");
  check_eq(foreground(rt, static_cast<std::uint16_t>(x1), static_cast<std::uint16_t>(y1)), kActiveBorder,
           "the active window's corner has the active border colour");

  DESK_TRY(tab_until_focused(rt, "signal-title"));
  DESK_TRY(advance_frames(rt, clock, 12));
  const render::Rect r = focused_rect(rt);
  // The press alone closes the window, two cells in from the title's right end, so no release
  // follows.
  DESK_TRY(act(rt, {pointer(MouseEventKind::Press, r.x + r.width - 2, r.y)}));
  check(!window(rt, 1).open, "windows[1] is closed");
  DESK_TRY(tab_until_focused(rt, "show-signal"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  check(window(rt, 1).open, "windows[1] is open");
  return {};
}

Result palette_blocks(DeskRuntime& rt, const tui::ManualClock& clock) {
  DESK_TRY(act(rt, {key(KeyCode::function(1))}));
  DESK_TRY(advance_frames(rt, clock, 12));
  // A copy of both windows, not a reference, so that a change made under the palette shows up in
  // the comparison.
  const std::array<WindowConfig, 2> before = rt.state().desk.windows;
  // The press falls on the desk behind the palette, and F5 would normally hide the desk. With the
  // palette open neither may get through, so windows, enabled and modal all have to stay as they
  // are.
  DESK_TRY(act(rt, {pointer(MouseEventKind::Press, 35, 12), key(KeyCode::function(5))}));
  check_eq(rt.state().desk.windows, before, "the windows are unchanged under the palette");
  check(rt.state().desk.enabled, "desk.enabled under the palette");
  check_eq(rt.state().modal, std::optional(DeskModal::Commands), "modal == Some(Commands)");
  DESK_TRY(act(rt, {key(KeyCode::Kind::Esc)}));
  // Puts the windows back in a regular layout, so that scenes reads a lens in a known place.
  DESK_TRY(send_and_step(rt, DeskMsg{msg::Desk{desktop_msg::ArrangeWindows{}}}));
  DESK_TRY(advance_frames(rt, clock, 12));
  return {};
}

Result scenes(DeskRuntime& rt, const tui::ManualClock& clock) {
  DESK_TRY(tab_until_focused(rt, "desk-scene"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  DESK_TRY(advance_frames(rt, clock, 20));
  check_eq(rt.state().desk.scene, std::uint64_t{1}, "desk.scene == 1");
  check(rt.state().desk.morph > 0.9, "desk.morph > 0.9");

  DESK_TRY(tab_until_focused(rt, "desk-pause"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  // Taken once the pause is on, as the base for both comparisons of scene_time below.
  const double a0 = rt.state().desk.scene_time;
  DESK_TRY(advance_frames(rt, clock, 10));
  check_eq(rt.state().desk.scene_time, a0, "desk.scene_time == a0 while paused");
  // The second Enter ends the pause, and F3 follows before any frame passes. Frames in between
  // would move scene_time on from a0 and spoil the next check.
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  DESK_TRY(act(rt, {key(KeyCode::function(3))}));
  DESK_TRY(advance_frames(rt, clock, 10));
  check_eq(rt.state().desk.scene_time, a0, "desk.scene_time == a0", "Reduced motion freezes both canvases");
  // Exactly 1.0, where the check before the pause asked only for more than 0.9: with reduced
  // motion the morph stands at its end value.
  check_eq(rt.state().desk.morph, 1.0, "desk.morph == 1.0");

  // With every clock stopped the lens is a still picture of the helix; back
  // at the torus it must look clearly different, and the same helix again
  // after.
  const std::vector<std::string> helix = lens_picture(rt);
  DESK_TRY(send_and_step(rt, DeskMsg{msg::Desk{desktop_msg::SwitchScene{}}}));
  // One frame is enough because with reduced motion the morph goes straight to its end value
  // instead of running over many frames.
  DESK_TRY(advance_frames(rt, clock, 1));
  check_eq(rt.state().desk.morph, 0.0, "desk.morph == 0.0 back at the torus");
  // The stars stay where they are; the body is another shape, so most of
  // the dotted cells change.
  const auto [dotted, changed] = dotted_and_changed(helix, lens_picture(rt));
  // Multiplying avoids a rounded division: with 300 dotted cells, 100 changed ones pass (300 >=
  // 300) and 99 do not (297 >= 300).
  check(changed * 3 >= dotted, "a third or more of the helix's dotted cells change at the torus",
        fmt::format("The lens must morph into the helix; {} of {} cells changed", changed, dotted));
  DESK_TRY(send_and_step(rt, DeskMsg{msg::Desk{desktop_msg::SwitchScene{}}}));
  DESK_TRY(advance_frames(rt, clock, 1));
  // The pictures must match cell for cell, which holds only if the drawing follows from the scene
  // and its stopped clocks and not from the number of frames shown.
  check(lens_picture(rt) == helix, "the lens draws the same helix again");
  return {};
}

Result shared_flows_and_sizes(DeskRuntime& rt, const tui::ManualClock& clock) {
  DESK_TRY(tab_until_focused(rt, "desk-run"));
  DESK_TRY(act(rt, {key(KeyCode::Kind::Enter)}));
  // The page changes while the run is under way, so the run has to go on without the page or
  // window it was started from.
  DESK_TRY(send_and_step(rt, DeskMsg{msg::ShowPage{"notes"}}));
  // The same 185 frames that the flows scenario in pages.cpp gives a run, there split into 60 and
  // 125.
  DESK_TRY(advance_frames(rt, clock, 185));
  check_eq(rt.state().completed, 1u, "completed == 1", "Floating flow controls share application state");
  check(rt.state().desk.enabled, "desk.enabled", "Windows persist across pages");
  check_toast_shows(rt, "Flow complete. A little more done.");

  DESK_TRY(act(rt, {key(KeyCode::function(5))}));
  check(!rt.state().desk.enabled, "F5 hides the desk");
  DESK_TRY(act(rt, {key(KeyCode::function(5))}));
  check(rt.state().desk.enabled, "F5 shows the desk");

  // Shrinks the frame in steps down to 20 × 10 and then enlarges it again, so the windows are
  // fitted both ways without being arranged in between.
  constexpr std::array<std::pair<std::int32_t, std::int32_t>, 4> kSizes{{{80, 24}, {40, 16}, {20, 10}, {120, 44}}};
  for (const auto& [w, h] : kSizes) {
    DESK_TRY(act(rt, {resize(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h))}));
    for (const WindowConfig& config : rt.state().desk.windows) {
      const std::string placed = fmt::format("window {} on {} × {}", shown(config.rect), w, h);
      // A window may touch the edge but not cross it: on 80 columns, x = 50 with width 30 ends at
      // exactly 80 and passes.
      check(config.rect.x + config.rect.width <= w, "x + width <= w", placed);
      check(config.rect.y + config.rect.height <= h, "y + height <= h", placed);
    }
  }
  return {};
}

}  // namespace

// Uses a fresh runtime, so counters such as completed start again and nothing carries over from
// the pages' run. The order is fixed: drag_lens enables the desk for the rest, and scenes leaves
// reduced motion on for the last scenario.
Result verify_desk_windows() {
  const tui::ManualClock clock;
  auto runtime = set_up(clock, nullptr);
  if (!runtime) return std::unexpected(std::move(runtime.error()));
  DeskRuntime& rt = *runtime;
  DESK_TRY(advance_frames(rt, clock, 20));
  DESK_TRY(drag_lens(rt, clock));
  DESK_TRY(shape_lens(rt, clock));
  DESK_TRY(stacking(rt, clock));
  DESK_TRY(palette_blocks(rt, clock));
  DESK_TRY(scenes(rt, clock));
  return shared_flows_and_sizes(rt, clock);
}

}  // namespace vantok::playground::desk
