#pragma once
// What both desk scripts share: the runtime set-up, the scripted events,
// settling frames, moving the focus, reading the frame, and the checks,
// which stop the program with their report when they fail.

#include <cstdint>
#include <expected>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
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
// The background of cell (column, row); a cell without one fails.
render::Color background(const DeskRuntime& runtime, std::uint16_t column, std::uint16_t row);
// The symbol text of cell (column, row); a cell outside the frame fails.
std::string symbol_at(const DeskRuntime& runtime, std::uint16_t column, std::uint16_t row);

// The cell where the frame shows `needle` first, row by row, top first.
std::optional<render::Position> find_text(const DeskRuntime& runtime, std::string_view needle);
// `find_text`, or a failed check naming what was looked for.
render::Position where(const DeskRuntime& runtime, std::string_view needle);
// The text of the cells inside `area`, clipped to the frame, rows joined by
// line breaks.
std::string text_in(const DeskRuntime& runtime, render::Rect area);
// The toast box, found by its title, shows `message`, whole, on top of
// everything else.
void check_toast_shows(const DeskRuntime& runtime, std::string_view message);
// A left press and then a left release on (column, row), each in a step of
// its own.
Result click(DeskRuntime& runtime, render::Position at);

// A copy of the frame's cells, to tell later whether the frame changed.
class Snapshot {
 public:
  explicit Snapshot(const DeskRuntime& runtime);
  bool changed(const DeskRuntime& runtime) const;

 private:
  std::vector<render::Cell> cells_;
};

std::string show_focus(std::optional<std::string_view> key);

// How a failed equality check writes a compared value.
std::string shown(std::string_view text);
std::string shown(const WindowRect& rect);
std::string shown(WindowMode mode);
std::string shown(const WindowConfig& config);
std::string shown(DeskModal modal);
std::string shown(const Viewport& viewport);
inline std::string shown(const std::string& text) { return shown(std::string_view(text)); }
inline std::string shown(const char* text) { return shown(std::string_view(text)); }
template <class T>
  requires(std::is_arithmetic_v<T>)
std::string shown(T value) {
  if constexpr (std::is_same_v<T, bool>) return value ? "true" : "false";
  else return fmt::format("{}", value);
}
inline std::string shown(render::Color color) { return fmt::format("{}", color); }
inline std::string shown(render::Position at) { return fmt::format("({}, {})", at.x, at.y); }
template <class T>
std::string shown(const std::optional<T>& value) {
  return value ? "Some(" + shown(*value) + ")" : std::string("None");
}
template <class A, class B>
std::string shown(const std::pair<A, B>& values) {
  return "(" + shown(values.first) + ", " + shown(values.second) + ")";
}
template <class T, std::size_t N>
std::string shown(const std::array<T, N>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < N; ++i) out += (i == 0 ? "" : ", ") + shown(values[i]);
  return out + "]";
}

inline void check(bool condition, std::string_view condition_text, std::string_view message = {}) {
  if (condition) return;
  panic("check failed: {}{}{}", condition_text, message.empty() ? "" : ": ", message);
}

// Fails with both values written out.
template <class L, class R>
void check_eq(const L& left, const R& right, std::string_view condition_text, std::string_view message = {}) {
  if (left == right) return;
  panic("check failed: {}{}{}\n  left: {}\n right: {}", condition_text, message.empty() ? "" : ": ", message,
        shown(left), shown(right));
}

}  // namespace vantok::playground::desk::verify

#define DESK_TRY(expr) \
  if (::vantok::playground::Result desk_try_result = (expr); !desk_try_result) return desk_try_result
