/*
 * Drives a desk runtime from a script and reads back what it drew. set_up must come first, as it
 * sizes the runtime and draws the first frame that the reading functions look at. Events and clock
 * moves then go through step, which draws again and turns a draw error into the script's own. Such
 * errors are returned to the caller, whereas a failed expectation about the screen panics with a
 * report. The readers treat the frame as one row-major run of cells.
 */
#include "desk/verify/harness.hpp"

#include <algorithm>
#include <span>

#include "common/frame_text.hpp"

namespace vantok::playground::desk::verify {

render::Event key(render::KeyCode code, render::KeyModifiers modifiers) { return render::key_press(code, modifiers); }

// Coordinates are clamped to the 16-bit range, so a script may compute positions past an edge: -5
// becomes 0 and 70000 becomes 65535. The button is the left one whatever the kind.
render::Event pointer(render::MouseEventKind kind, std::int32_t column, std::int32_t row) {
  const auto cell = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 0xFFFF)); };
  return render::MouseEvent{kind, render::MouseButton::Left, cell(column), cell(row), {}};
}

render::Event paste(std::string text) { return render::PasteEvent{std::move(text)}; }

render::Event resize(std::uint16_t width, std::uint16_t height) { return render::ResizeEvent{width, height}; }

// The size is set before the first step, so the first frame already has 120 by 44 cells. With a
// null executor the builder keeps its own choice.
std::expected<DeskRuntime, Error> set_up(const tui::ManualClock& clock, const tui::ManualExecutor* executor) {
  DeskRuntime runtime = executor != nullptr
                            ? build_desk(desk_builder(desk_demo_data()).clock(clock).executor(*executor))
                            : build_desk(desk_builder(desk_demo_data()).clock(clock));
  runtime.resize(120, 44);
  if (auto first = step(runtime); !first) return std::unexpected(std::move(first.error()));
  return runtime;
}

// The events are copied into a vector because an initializer list is not the contiguous container
// object the runtime is handed here.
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

// The clock moves before each step, so that step already sees the new time. The 33 ms match
// kTickSeconds: 182 rounds move the clock by 6.006 s, the length of a flow run. A count of zero or
// less does nothing.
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

// The focus is checked before each press, so a widget that already holds it costs no step. With a
// limit of 45 rounds, the target has to be at most 44 presses away; otherwise the report names the
// focus reached.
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
  // The qualifier selects the library's function of the same name, not this wrapper.
  render::RenderResult<void> sent = tui::send_and_step(runtime, std::move(message));
  if (!sent) return std::unexpected(Error(std::move(sent.error())));
  return {};
}

std::string text(const DeskRuntime& runtime) {
  const render::Buffer& frame = runtime.frame();
  // The loop below advances by the width, so a width of zero would never end it.
  if (frame.width() == 0) panic("chunk size must be non-zero");
  const std::span<const render::Cell> cells = frame.cells();
  std::string out;
  for (std::size_t at = 0; at < cells.size(); at += frame.width()) {
    if (at != 0) out += '\n';
    out += row_text(cells.subspan(at, std::min<std::size_t>(frame.width(), cells.size() - at)));
  }
  return out;
}

// Panics when nothing is focused or the focused widget has no bounds, so callers get a usable
// rectangle without checking. The text after "check failed" states the condition that did not
// hold.
render::Rect focused_rect(const DeskRuntime& runtime) {
  const std::optional<tui::WidgetPath> path = runtime.focused_path();
  if (!path) panic("check failed: a widget holds the focus");
  const std::optional<render::Rect> rect = runtime.widget_bounds(*path);
  if (!rect) panic("check failed: the focused widget {} was drawn", show_focus(runtime.focused_key()));
  return *rect;
}

render::Color foreground(const DeskRuntime& runtime, std::uint16_t column, std::uint16_t row) {
  const render::Buffer& frame = runtime.frame();
  // The bounds check has to come before the index: a column past the right edge would otherwise
  // read a cell of the next row.
  check(column < frame.width() && row < frame.height(), "the cell lies inside the frame");
  const render::Style& style = frame.cells()[std::size_t{row} * frame.width() + column].content.style;
  check(style.colors.has_value(), "the cell's style carries colours");
  check(style.colors->foreground.has_value(), "the cell's colours carry a foreground");
  return *style.colors->foreground;
}

render::Color background(const DeskRuntime& runtime, std::uint16_t column, std::uint16_t row) {
  const render::Buffer& frame = runtime.frame();
  check(column < frame.width() && row < frame.height(), "the cell lies inside the frame");
  const std::optional<render::Color> color = frame.cells()[std::size_t{row} * frame.width() + column].content.style.background();
  check(color.has_value(), "the cell's style carries a background");
  return *color;
}

// Returns a copy, so the text stays valid after later steps redraw the frame.
std::string symbol_at(const DeskRuntime& runtime, std::uint16_t column, std::uint16_t row) {
  const render::Buffer& frame = runtime.frame();
  check(column < frame.width() && row < frame.height(), "the cell lies inside the frame");
  return std::string(frame.cells()[std::size_t{row} * frame.width() + column].content.symbol_text());
}

// Searches one row at a time, so text that wraps onto a second row is not found. The search works
// on bytes while the result is a column, hence the table that maps one to the other.
std::optional<render::Position> find_text(const DeskRuntime& runtime, std::string_view needle) {
  const render::Buffer& frame = runtime.frame();
  const std::span<const render::Cell> cells = frame.cells();
  for (std::uint16_t row = 0; row < frame.height(); ++row) {
    // The row's text, and the column each of its bytes was drawn in.
    std::string line;
    std::vector<std::uint16_t> columns;
    for (std::uint16_t column = 0; column < frame.width(); ++column) {
      const render::Cell& cell = cells[std::size_t{row} * frame.width() + column];
      // A cell owned by another adds no text of its own; appending it would break up needles that
      // contain a symbol spanning several cells.
      if (cell.owner) continue;
      cell.content.symbol.append_to(line);
      // Gives every byte just appended the current column. A three-byte check mark in column 3
      // followed by a letter in column 4 yields 3, 3, 3, 4, so a match on the letter at byte 3
      // reports column 4.
      columns.resize(line.size(), column);
    }
    const std::size_t at = line.find(needle);
    if (at != std::string::npos) return render::Position{columns[at], row};
  }
  return std::nullopt;
}

render::Position where(const DeskRuntime& runtime, std::string_view needle) {
  const std::optional<render::Position> at = find_text(runtime, needle);
  // The report includes the whole frame, so a failure shows what was on screen instead.
  if (!at) panic("check failed: the frame shows \"{}\"\n{}", needle, text(runtime));
  return *at;
}

std::string text_in(const DeskRuntime& runtime, render::Rect area) {
  const render::Buffer& frame = runtime.frame();
  const std::span<const render::Cell> cells = frame.cells();
  std::string out;
  // Clipping to the frame keeps the slice within its row: an area starting at column 110 with
  // width 48 gives 10 columns of a 120-column frame. An area beyond the right edge gives empty
  // rows, still separated by line breaks.
  const std::uint16_t right = std::min(area.right(), frame.width());
  const std::uint16_t bottom = std::min(area.bottom(), frame.height());
  for (std::uint16_t row = area.y; row < bottom; ++row) {
    if (row != area.y) out += '\n';
    if (area.x < right) out += row_text(cells.subspan(std::size_t{row} * frame.width() + area.x, right - area.x));
  }
  return out;
}

// Works back from the title to the box and searches the three rows between its borders. These are
// joined by line breaks, so the message has to stand on a single row to be found.
void check_toast_shows(const DeskRuntime& runtime, std::string_view message) {
  constexpr std::string_view kTitle = "A LITTLE UPDATE";
  // The title follows the box's corner, a rule, a space and the check mark.
  constexpr std::uint16_t kTitleOffset = 7;
  constexpr std::uint16_t kBoxWidth = 48;
  const std::optional<render::Position> title = find_text(runtime, kTitle);
  check(title.has_value(), "the frame shows the toast's title", "The toast must be drawn on top");
  // A title at column 76 puts the box's left edge at 69. The comparison stops the unsigned result
  // from wrapping when the title stands closer to the edge than the offset.
  const auto left = static_cast<std::uint16_t>(title->x > kTitleOffset ? title->x - kTitleOffset : 0);
  const std::string body = text_in(runtime, {left, static_cast<std::uint16_t>(title->y + 1), kBoxWidth, 3});
  check(body.find(message) != std::string::npos, fmt::format("the toast shows \"{}\"", message),
        fmt::format("The toast must be drawn on top; it shows\n{}", body));
}

// Two steps, so a frame is drawn between press and release. If the first step fails, its error is
// returned and no release is sent.
Result click(DeskRuntime& runtime, render::Position at) {
  DESK_TRY(act(runtime, {pointer(render::MouseEventKind::Press, at.x, at.y)}));
  return act(runtime, {pointer(render::MouseEventKind::Release, at.x, at.y)});
}

// The quotes make empty text and outer spaces visible in a report.
std::string shown(std::string_view text) { return fmt::format("\"{}\"", text); }

std::string shown(const WindowRect& rect) {
  return fmt::format("{{x {}, y {}, {} × {}}}", rect.x, rect.y, rect.width, rect.height);
}

std::string shown(WindowMode mode) { return std::string(tui::to_string(mode)); }

std::string shown(const WindowConfig& config) {
  return fmt::format("{{{}, {}, {}}}", shown(config.rect), shown(config.visibility), config.open ? "open" : "closed");
}

// Any value other than Commands is written as NewFlow, so a further modal needs its own case here.
std::string shown(DeskModal modal) { return modal == DeskModal::Commands ? "Commands" : "NewFlow"; }

std::string shown(const Viewport& viewport) { return fmt::format("{} × {}", viewport.width, viewport.height); }

// Copies the cells, since later steps redraw the runtime's frame and a view of it would compare
// the frame with itself.
Snapshot::Snapshot(const DeskRuntime& runtime) : cells_(runtime.frame().cells().begin(), runtime.frame().cells().end()) {}

bool Snapshot::changed(const DeskRuntime& runtime) const {
  return !render::Cell::slices_equal(cells_, runtime.frame().cells());
}

}  // namespace vantok::playground::desk::verify
