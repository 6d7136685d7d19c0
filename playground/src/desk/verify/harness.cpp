#include "desk/verify/harness.hpp"

#include <algorithm>
#include <span>

#include "common/frame_text.hpp"

namespace vantok::playground::desk::verify {

render::Event key(render::KeyCode code, render::KeyModifiers modifiers) { return render::key_press(code, modifiers); }

render::Event pointer(render::MouseEventKind kind, std::int32_t column, std::int32_t row) {
  const auto cell = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); };
  return render::MouseEvent{kind, render::MouseButton::Left, cell(column), cell(row), {}};
}

render::Event paste(std::string text) { return render::PasteEvent{std::move(text)}; }

render::Event resize(std::uint16_t width, std::uint16_t height) { return render::ResizeEvent{width, height}; }

std::expected<DeskRuntime, Error> set_up(const tui::ManualClock& clock, const tui::ManualExecutor* executor) {
  DeskRuntime runtime = executor != nullptr
                            ? build_desk(desk_builder(desk_demo_data()).clock(clock).executor(*executor))
                            : build_desk(desk_builder(desk_demo_data()).clock(clock));
  runtime.resize(120, 44);
  if (auto first = step(runtime); !first) return std::unexpected(std::move(first.error()));
  return runtime;
}

std::expected<tui::StepOutcome, Error> step(DeskRuntime& runtime, std::initializer_list<render::Event> events) {
  const std::vector<render::Event> batch(events);
  render::RenderResult<tui::StepOutcome> outcome = runtime.step(batch);
  if (!outcome) return std::unexpected(Error(std::move(outcome.error())));
  return *outcome;
}

Result act(DeskRuntime& runtime, std::initializer_list<render::Event> events) {
  if (auto stepped = step(runtime, events); !stepped) return std::unexpected(std::move(stepped.error()));
  return {};
}

Result advance_frames(DeskRuntime& runtime, const tui::ManualClock& clock, int count) {
  for (int i = 0; i < count; ++i) {
    clock.advance(kFrameStep);
    if (auto stepped = step(runtime); !stepped) return std::unexpected(std::move(stepped.error()));
  }
  return {};
}

std::string show_focus(std::optional<std::string_view> key) {
  return key ? fmt::format("Some(\"{}\")", *key) : std::string("None");
}

Result tab_until_focused(DeskRuntime& runtime, std::string_view wanted) {
  for (int i = 0; i < kMostTabs; ++i) {
    if (runtime.focused_key() == wanted) return {};
    if (auto stepped = step(runtime, {key(render::KeyCode::Kind::Tab)}); !stepped) {
      return std::unexpected(std::move(stepped.error()));
    }
  }
  panic("Could not focus {}, focus is {}", wanted, show_focus(runtime.focused_key()));
}

Result send_and_step(DeskRuntime& runtime, DeskMsg message) {
  render::RenderResult<void> sent = tui::send_and_step(runtime, std::move(message));
  if (!sent) return std::unexpected(Error(std::move(sent.error())));
  return {};
}

std::string text(const DeskRuntime& runtime) {
  const render::Buffer& frame = runtime.frame();
  if (frame.width() == 0) panic("chunk size must be non-zero");
  const std::span<const render::Cell> cells = frame.cells();
  std::string out;
  for (std::size_t at = 0; at < cells.size(); at += frame.width()) {
    if (at != 0) out += '\n';
    out += row_text(cells.subspan(at, std::min<std::size_t>(frame.width(), cells.size() - at)));
  }
  return out;
}

render::Rect focused_rect(const DeskRuntime& runtime) {
  const std::optional<tui::WidgetPath> path = runtime.focused_path();
  if (!path) panic("check failed: a widget holds the focus");
  const std::optional<render::Rect> rect = runtime.widget_bounds(*path);
  if (!rect) panic("check failed: the focused widget {} was drawn", show_focus(runtime.focused_key()));
  return *rect;
}

render::Color foreground(const DeskRuntime& runtime, std::uint16_t column, std::uint16_t row) {
  const render::Buffer& frame = runtime.frame();
  check(column < frame.width() && row < frame.height(), "the cell lies inside the frame");
  const render::Style& style = frame.cells()[std::size_t{row} * frame.width() + column].content.style;
  check(style.colors.has_value(), "the cell's style carries colours");
  check(style.colors->foreground.has_value(), "the cell's colours carry a foreground");
  return *style.colors->foreground;
}

Snapshot::Snapshot(const DeskRuntime& runtime) : cells_(runtime.frame().cells().begin(), runtime.frame().cells().end()) {}

bool Snapshot::changed(const DeskRuntime& runtime) const {
  return !render::Cell::slices_equal(cells_, runtime.frame().cells());
}

}  // namespace vantok::playground::desk::verify
