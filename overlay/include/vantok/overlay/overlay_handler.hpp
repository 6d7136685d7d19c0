#pragma once
// The application that runs on top of an overlay session. The session calls
// it per batch of child output or per mouse report, never per byte, so one
// compiled session serves every application through this interface. Every
// operation does nothing and succeeds unless the application overrides it.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vantok/overlay/mouse_report.hpp"
#include "vantok/overlay/overlay_frame.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/io_error.hpp"

namespace vantok::overlay {

class OverlayHandler {
 public:
  virtual ~OverlayHandler() = default;

  // Once, before the console modes change; an error ends the session.
  virtual std::expected<void, IoError> on_start(const OverlayStart&) { return {}; }
  // Once after on_start: bytes written on every way out of the session.
  // Asked again at a normal end, where what the handler left since may take
  // more bytes than a signal's way out can hold.
  virtual void exit_sequence(std::string& /*out*/) {}
  // Asked after every tick: true, with new bytes in `out`, when what a
  // signal's way out must write changed since the start (pictures sent
  // since, to be deleted). They stand in for `exit_sequence`'s bytes there
  // and hold at most kLongestHandlerExit bytes, whatever was sent.
  virtual bool take_exit_change(std::string& /*out*/) { return false; }
  virtual void on_resize() {}
  // The whole overlay must be drawn again.
  virtual void invalidate() {}
  // Take the overlay off the screen.
  virtual void clear(const OverlayFrame&, std::string& /*out*/) {}
  // The cells the overlay has drawn on the terminal, where it can say. The
  // session asks before each clear for a batch of output; when the batch
  // changed none of these cells, the clear's bytes are not written and
  // `clear_dropped` follows: the drawing is still shown as it was.
  virtual std::optional<render::Rect> drawn_area() const { return std::nullopt; }
  virtual void clear_dropped() {}
  virtual void reset_pointer() {}
  virtual void on_bell() {}
  // The child moved or erased content on its alternate screen.
  virtual void on_damage() {}
  virtual void on_output(std::string_view /*bytes*/, const OverlayFrame&) {}
  // Update and draw; an error ends the session.
  virtual std::expected<void, IoError> tick(const OverlayFrame&, std::string& /*out*/) { return {}; }
  // Bytes to type into the child, asked right after each tick.
  virtual std::optional<std::string> take_input() { return std::nullopt; }
  // When the next tick is needed while the loop is idle.
  virtual std::optional<render::Instant> next_deadline(render::Instant /*now*/) {
    return std::nullopt;
  }
  // Bytes the child's input accepted, at the session clock's `now`.
  virtual void on_input(std::string_view /*bytes*/, render::Instant /*now*/) {}

  virtual bool claims_mouse(const MouseReport&) { return false; }
  // The pointer operations carry the session clock's instant of the report.
  virtual void handle_mouse(const MouseReport&, render::Instant /*now*/) {}
  virtual void on_mouse_passthrough(const MouseReport&) {}
  virtual void on_pointer_move(const MouseReport&, render::Instant /*now*/) {}
};

}  // namespace vantok::overlay
