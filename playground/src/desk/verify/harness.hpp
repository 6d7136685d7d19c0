#pragma once
// What both desk scripts share: the runtime set-up, the scripted events,
// settling frames, moving the focus, reading the frame, and the checks,
// which stop the program with their report when they fail.

#include <cstdint>
#include <expected>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <vantok/render/panic.hpp>
#include <vantok/tui/runtime/clock.hpp>
#include <vantok/tui/runtime/executor.hpp>

#include "desk/app.hpp"
#include "common/error.hpp"

namespace vantok::playground::desk::verify {

inline constexpr tui::Duration kFrameStep{33'000'000};
inline constexpr int kMostTabs = 45;

render::Event key(render::KeyCode code, render::KeyModifiers modifiers = {});
render::Event pointer(render::MouseEventKind kind, std::int32_t column, std::int32_t row);
render::Event paste(std::string text);
render::Event resize(std::uint16_t width, std::uint16_t height);

// A desk runtime at 120 × 44 over the demo data, on `clock` and, when given,
// `executor`; its first frame drawn.
std::expected<DeskRuntime, Error> set_up(const tui::ManualClock& clock, const tui::ManualExecutor* executor);

// One step with `events`; its outcome, or the draw error as the script's.
std::expected<tui::StepOutcome, Error> step(DeskRuntime& runtime, std::initializer_list<render::Event> events = {});
// One step with `events`, its outcome not needed.
Result act(DeskRuntime& runtime, std::initializer_list<render::Event> events = {});
// `count` times: the clock moves 33 ms, then one step without events.
Result advance_frames(DeskRuntime& runtime, const tui::ManualClock& clock, int count);
// Tab presses, each in a step of its own, until `wanted` holds the focus.
Result tab_until_focused(DeskRuntime& runtime, std::string_view wanted);
// `message` through the runtime's channel, then one step without events.
Result send_and_step(DeskRuntime& runtime, DeskMsg message);

// The frame's rows joined by line breaks.
std::string text(const DeskRuntime& runtime);
// Where the focused widget was drawn by the last frame.
render::Rect focused_rect(const DeskRuntime& runtime);
// The foreground of cell (column, row); a cell without colours fails.
render::Color foreground(const DeskRuntime& runtime, std::uint16_t column, std::uint16_t row);

// A copy of the frame's cells, to tell later whether the frame changed.
class Snapshot {
 public:
  explicit Snapshot(const DeskRuntime& runtime);
  bool changed(const DeskRuntime& runtime) const;

 private:
  std::vector<render::Cell> cells_;
};

std::string show_focus(std::optional<std::string_view> key);

inline void check(bool condition, std::string_view condition_text, std::string_view message = {}) {
  if (condition) return;
  panic("check failed: {}{}{}", condition_text, message.empty() ? "" : ": ", message);
}

template <class T>
void check_eq(const T& left, const T& right, std::string_view condition_text, std::string_view message = {}) {
  if (left == right) return;
  panic("check failed: {}{}{}\n  left: {}\n right: {}", condition_text, message.empty() ? "" : ": ", message, left,
        right);
}

}  // namespace vantok::playground::desk::verify

#define DESK_TRY(expr) \
  if (::vantok::playground::Result desk_try_result = (expr); !desk_try_result) return desk_try_result
