#pragma once
// The contract an `EventLoop` drives, operation by operation around every
// frame. An application derives from `Application`, overrides what it needs
// (the pure operations at least) and draws itself through the `Draw` contract.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vantok/render/clock.hpp"
#include "vantok/render/error.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/input_event.hpp"
#include "vantok/render/runtime.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "vantok/render/wake.hpp"

namespace vantok::render {

class Application {
 public:
  virtual ~Application() = default;

  // What the entered terminal delivers; called once after entry.
  virtual void set_input_capabilities(InputCapabilities) {}
  // A handle that wakes the loop; giving one hands the pacing to
  // `next_deadline` instead of the frame limit.
  virtual std::optional<WakeHandle> wake_handle() { return std::nullopt; }
  // When the application next wants a cycle without input.
  virtual std::optional<Instant> next_deadline() { return std::nullopt; }
  // Without a wake handle: false while the picture stands still by itself
  // (paused), so the frame limit's timer rests and the loop sleeps until
  // input, a signal or the terminal's answer.
  virtual bool animating() { return true; }
  // True while the current inline frame should be committed.
  virtual bool pending_commit() { return false; }
  // True gives each queued event a cycle of its own.
  virtual bool one_event_per_cycle() { return false; }
  virtual RenderResult<void> dispatch_event(std::span<const Event> batch) = 0;
  // Inline mode: the batch with the viewport (x, y, width, height); true when
  // the frame must be drawn again. By default the batch is translated into
  // viewport coordinates and dispatched.
  virtual RenderResult<bool> dispatch_event_in_viewport(std::span<const Event> batch, Rect viewport);
  // Advances the application's own state to `now`, the loop's instant of
  // this cycle; true when the frame must be drawn again.
  virtual RenderResult<bool> update(Instant now) = 0;
  virtual bool should_quit() = 0;
  // The frame size wanted for the next frame, given the buffer's size.
  virtual std::optional<Size> inline_height(std::uint16_t, std::uint16_t) { return std::nullopt; }
  // The commit asked for by `pending_commit` has been written.
  virtual void complete_commit() {}
};

// The batch in viewport coordinates: mouse events outside the viewport are
// dropped, and `pointer_outside` tells whether the last mouse event of the
// batch fell outside (it keeps its value when there is none).
std::vector<Event> translate_events_to_viewport(std::span<const Event> batch, Rect viewport, bool& pointer_outside);

}  // namespace vantok::render
