#pragma once
// Sits on the terminal's input while the overlay captures the mouse: every
// byte that is not an SGR mouse report goes to the child unchanged; each
// report goes to the application, the scrollback mirror or the child.

#include <cstdint>
#include <deque>
#include <string_view>

#include "vantok/overlay/bounded_bytes.hpp"
#include "vantok/overlay/mouse_report.hpp"
#include "vantok/overlay/overlay_handler.hpp"
#include "vantok/render/clock.hpp"
#include "vantok/overlay/screen_mirror.hpp"

namespace vantok::overlay {

// Input waiting to be written to the child.
using ChildInputQueue = std::deque<char>;

// What the router needs to know of the child, read from its output.
struct ChildMouse {
  // At its prompt (`OutputScanner::idle_at_prompt`): the wheel scrolls the
  // scrollback mirror.
  bool idle_at_prompt = true;
  // The tracking mode and encoding the child asked for; 0 for none.
  std::uint16_t mode = 0;
  std::uint16_t encoding = 0;
  // On the alternate screen without a mode, a wheel step the app does not
  // claim reaches the child as the arrow keys a terminal sends for it, in
  // the cursor-key form the child set.
  bool alternate = false;
  bool application_cursor_keys = false;
};

// What the session lends the router for one call.
struct MouseRouteContext {
  ChildMouse child;
  // The session routes the mouse itself even while the child tracks it.
  bool force = false;
  ScreenMirror* scrollback = nullptr;
  OverlayHandler& app;
  // Bit i: the app owns button i ((buttons AND 3) + 4 for extended buttons).
  std::uint16_t& owned_buttons;
  // The session clock's instant, handed on to the app with each report.
  render::Instant now;
};

class MouseRouter {
 public:
  // Arrow keys per wheel step on the alternate screen: a terminal that
  // reports the wheel sends one report per step, and where it scrolls such a
  // screen itself it sends as many arrows as the lines it would scroll
  // (kitty's default wheel_scroll_multiplier, 5).
  static constexpr int kWheelArrowsPerStep = 5;
  // Longest report: CSI "<", three five-digit numbers, two ';' and the final.
  static constexpr std::size_t kPendingCapacity = 24;

  void route(std::string_view input, ChildInputQueue& queue, MouseRouteContext& context);
  // Moves a held-back start of a sequence (a lone ESC) to the child.
  void flush(ChildInputQueue& queue);

  std::string_view pending() const { return pending_.view(); }
  bool in_paste() const { return in_paste_; }

 private:
  void route_byte(char b, ChildInputQueue& queue, MouseRouteContext& context);
  void decide(const MouseReport& report, ChildInputQueue& queue, MouseRouteContext& context);

  BoundedBytes<kPendingCapacity> pending_;
  bool in_paste_ = false;
};

// Appends the report in the form the child asked for (mode 9, 1000 to 1003;
// encoding 0, 1005, 1006, 1015, 1016); nothing when the mode or the encoding
// cannot carry it.
void encode_mouse_report(const MouseReport& report, std::uint16_t mode, std::uint16_t encoding,
                         ChildInputQueue& queue);

}  // namespace vantok::overlay
