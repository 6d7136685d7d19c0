/*
 * Turns the instants the loop passes in into when to process and how long to sleep. Events set
 * deadlines and flags, process_now weighs them, and sleep_until gives the earliest deadline left.
 * A processed turn must be followed by batch_done, or its redraw or output deadline stays due on
 * the next pass.
 */
#include "session/session_schedule.hpp"

#include <algorithm>

namespace vantok::overlay {

void SessionSchedule::output_arrived(render::Instant now) {
  // Later output does not move a deadline already set, so a steady flow cannot put it off.
  if (output_deadline_) return;
  const bool quiet_interval = !last_batch_ || now - *last_batch_ >= kCoalesce;
  // After a batch at 100 ms, output at 110 is due at 130, but output at 125 is due at once.
  output_deadline_ = quiet_interval ? now : now + kCoalesce;
}

void SessionSchedule::batch_done(render::Instant now, bool with_output) {
  if (with_output) last_batch_ = now;
  output_deadline_.reset();
  redraw_ = false;
  period_tick_ = false;
}

void SessionSchedule::router_holding(std::optional<render::Instant> since) {
  router_deadline_ = since ? std::optional(*since + kRouterFlush) : std::nullopt;
}

void SessionSchedule::child_holding(bool holding, render::Instant now) {
  if (!holding) {
    hold_since_.reset();
    hold_over_ = false;
  } else if (!hold_since_) {
    hold_since_ = now;
  }
}

bool SessionSchedule::take_hold_over(render::Instant now) {
  if (!hold_since_ || hold_over_ || now < *hold_since_ + kChildHold) return false;
  hold_over_ = true;
  redraw_ = true;
  return true;
}

std::optional<SessionSchedule::Turn> SessionSchedule::process_now(render::Instant now, bool output_full,
                                                                  std::optional<render::Instant> handler_deadline) {
  const std::int64_t period = (now - start_) / kPeriod;
  // An empty period_ differs from any number, so the first call ticks too. The tick outlasts a
  // call that returns nothing, until batch_done.
  if (period_ != period) period_tick_ = true;
  period_ = period;
  const Turn turn{redraw_ || period_tick_, handler_deadline && now >= *handler_deadline};
  const bool output_due = (output_deadline_ && now >= *output_deadline_) || output_full;
  // Output is processed at its deadline, or early in a new period; the
  // period's batch waits for output or a frame due, so an idle session
  // sleeps.
  if (redraw_ || (period_tick_ && output_deadline_) || turn.due || output_due) return turn;
  return std::nullopt;
}

bool SessionSchedule::take_router_due(render::Instant now) {
  if (!router_deadline_ || now < *router_deadline_) return false;
  router_deadline_.reset();
  return true;
}

std::optional<render::Instant> SessionSchedule::sleep_until(std::optional<render::Instant> handler_deadline) const {
  std::optional<render::Instant> deadline;
  // A hold already over is left out, since its past deadline would keep the loop from sleeping.
  const auto hold = hold_since_ && !hold_over_ ? std::optional(*hold_since_ + kChildHold) : std::nullopt;
  for (const auto& d : {output_deadline_, handler_deadline, router_deadline_, hold}) {
    if (d) deadline = deadline ? std::min(*deadline, *d) : *d;
  }
  return deadline;
}

}  // namespace vantok::overlay
