#pragma once
// When the overlay session processes the child's output and how long it
// sleeps. Every deadline of the session's loop lives here: the output's
// coalescing interval, the drawing period, the handler's frame, the mouse
// router's held bytes and the longest wait for the child's hold. Typed input has none: the loop reads it whenever it
// comes, however far behind the child is. The loop hands over what
// it learnt and the instants it read from its clock; nothing here reads a
// clock or does I/O, so the timing is checked as a table.

#include <chrono>
#include <cstdint>
#include <optional>

#include "vantok/render/clock.hpp"

namespace vantok::overlay {

class SessionSchedule {
 public:
  // Output that follows a processed batch closer than this waits for it, so
  // that a flood is drawn at most once an interval; output after a quiet
  // interval (a key's echo) is processed at once.
  static constexpr render::Duration kCoalesce = std::chrono::milliseconds(20);
  // While output flows, the handler draws at least once a period even when
  // every batch fills the buffer.
  static constexpr render::Duration kPeriod = std::chrono::milliseconds(100);
  // Bytes the mouse router holds go to the child after this long.
  static constexpr render::Duration kRouterFlush = std::chrono::milliseconds(100);
  // A cursor the child saved or a synchronized update it opened keeps the
  // overlay away this long at most: terminals end such an update on their
  // own within about a second, and a program that stopped mid-frame never
  // ends it.
  static constexpr render::Duration kChildHold = std::chrono::seconds(1);

  // What is processed: `periodic` on the start, a new size, a resume or the
  // first batch of a period; `due` when the handler's frame is due.
  struct Turn {
    bool periodic = false;
    bool due = false;
    friend bool operator==(const Turn&, const Turn&) = default;
  };

  // Periods count from `start`.
  explicit SessionSchedule(render::Instant start) : start_(start) {}

  // The start, a resume or a new size: processed at once and drawn.
  void redraw_at_once() { redraw_ = true; }
  // Child output was read at `now`.
  void output_arrived(render::Instant now);
  // A batch was processed at `now`; `with_output` when it held child output.
  void batch_done(render::Instant now, bool with_output);
  // The mouse router holds bytes since `since`; none when it holds nothing.
  void router_holding(std::optional<render::Instant> since);
  // Whether the child holds a cursor saved or an update open after what was
  // read by `now`; the hold counts from the first such instant.
  void child_holding(bool holding, render::Instant now);
  // True once when the child's hold has lasted its time at `now`; a redraw
  // follows at once.
  bool take_hold_over(render::Instant now);
  // The hold lasted its time: the overlay draws through it.
  bool hold_over() const { return hold_over_; }

  // Whether the loop processes at `now`. `output_full` when the output
  // buffer is full; `handler_deadline` when the handler wants a frame. Called
  // once per pass of the loop: it notices a new period.
  std::optional<Turn> process_now(render::Instant now, bool output_full, std::optional<render::Instant> handler_deadline);
  // True once when the router's held bytes are due at `now`.
  bool take_router_due(render::Instant now);
  // The earliest deadline after a pass; none sleeps until input, output or
  // a signal.
  std::optional<render::Instant> sleep_until(std::optional<render::Instant> handler_deadline) const;

 private:
  render::Instant start_;
  bool redraw_ = false;
  std::optional<std::int64_t> period_;
  // A period began and its batch has not been processed yet.
  bool period_tick_ = false;
  std::optional<render::Instant> output_deadline_;
  // When a batch of output was last processed.
  std::optional<render::Instant> last_batch_;
  std::optional<render::Instant> router_deadline_;
  std::optional<render::Instant> hold_since_;
  bool hold_over_ = false;
};

}  // namespace vantok::overlay
