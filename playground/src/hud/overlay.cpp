/*
 * Places the HUD box on the terminal, steps its runtime and appends the bytes that draw it to the
 * session's output string. A tick passes the panel's queued events to the runtime, computes the
 * position, erases the box if it has to move, and paints when the cells changed or a repaint is
 * owed. panel_.visible and panel_.rect record what is on screen and redraw_ what is owed;
 * next_deadline reads this state to decide when the next tick is due.
 */
#include "hud/overlay.hpp"

#include <iterator>
#include <utility>

#include "vantok/render/cell_output.hpp"
#include "vantok/render/terminal_writer.hpp"

namespace vantok::playground::hud {
namespace {

using overlay::PanelPlacement;

// The app's pointer is somewhere it has no widget: its hover ends.
render::MouseEvent pointer_leave(render::Size size) {
  // Cells run from 0 to size - 1, so for a 46 x 16 box the point (46, 16) lies just outside it.
  return render::MouseEvent{render::MouseEventKind::Move, render::MouseButton::Left, size.width, size.height, {}};
}

}  // namespace

PanelPlacement::Kind placement_of(HudAnchor anchor) {
  switch (anchor) {
    case HudAnchor::TopLeft: return PanelPlacement::TopLeft;
    case HudAnchor::TopRight: return PanelPlacement::TopRight;
    case HudAnchor::BottomLeft: return PanelPlacement::BottomLeft;
    case HudAnchor::BottomRight: return PanelPlacement::BottomRight;
    case HudAnchor::Count: break;
  }
  return PanelPlacement::TopRight;
}

HudOverlay::HudOverlay(HudRuntime runtime, HudAnchor anchor) : runtime_(std::move(runtime)) {
  panel_.placement = {placement_of(anchor), 0, 0};
  // The first deadline asks for a tick at once.
  panel_.moved = true;
}

void HudOverlay::erase(const overlay::OverlayFrame& frame, std::string& out) {
  // Uses the rectangle last painted, so this must run before panel_.rect takes a new position.
  // Callers set redraw_ themselves if the box is to come back.
  frame.repaint_area(panel_.rect, out);
  panel_.visible = false;
}

void HudOverlay::clear(const overlay::OverlayFrame& frame, std::string& out) {
  // Saved before erase and redraw_ change them, so that clear_dropped can restore both if the
  // bytes never reach the terminal.
  visible_before_clear_ = panel_.visible;
  redraw_before_clear_ = redraw_;
  if (panel_.visible) erase(frame, out);
  redraw_ = true;
}

std::optional<render::Rect> HudOverlay::drawn_area() const {
  if (!panel_.visible) return std::nullopt;
  return panel_.rect;
}

void HudOverlay::clear_dropped() {
  panel_.visible = visible_before_clear_;
  redraw_ = redraw_before_clear_;
}

void HudOverlay::reset_pointer() {
  panel_.dragging = false;
  if (panel_.hovered) {
    panel_.hovered = false;
    panel_.events.emplace_back(pointer_leave(size_));
  }
}

// The child's alternate screen replaces the whole screen: nothing to erase.
void HudOverlay::hide() {
  panel_.visible = false;
  // Emptied before reset_pointer, which may queue a leave event; the other way round that event
  // would be lost and the widget would stay hovered when the box returns.
  panel_.events.clear();
  reset_pointer();
  redraw_ = true;
  hidden_ = true;
}

void HudOverlay::on_output(std::string_view, const overlay::OverlayFrame& frame) {
  if (!hide_on_alternate_) return;
  if (!frame.alternate) {
    // Nothing is drawn here: hide left redraw_ set, so next_deadline asks for a tick at once.
    hidden_ = false;
  } else if (!hidden_) {
    hide();
  }
}

std::optional<render::Rect> HudOverlay::layout(std::uint16_t cols, std::uint16_t rows) const {
  // Summed in 32 bits so that a large margin cannot wrap. On 80 columns the span is 46 + 1 = 47
  // and max_x is 33: the box covers columns 33 to 78 and column 79 stays free.
  const std::uint32_t span_x = std::uint32_t{size_.width} + margin_.x;
  const std::uint32_t span_y = std::uint32_t{size_.height} + margin_.y;
  if (size_.width == 0 || size_.height == 0 || span_x > cols || span_y > rows) return std::nullopt;
  const auto max_x = static_cast<std::uint16_t>(cols - span_x);
  const auto max_y = static_cast<std::uint16_t>(rows - span_y);
  // The margin yields when space is tight: on 47 columns max_x is 0, so a left-hand box starts at
  // column 0.
  const std::uint16_t near_x = std::min(margin_.x, max_x);
  const std::uint16_t near_y = std::min(margin_.y, max_y);
  render::Rect at{0, 0, size_.width, size_.height};
  switch (panel_.placement.kind) {
    case PanelPlacement::TopLeft: at.x = near_x, at.y = near_y; break;
    case PanelPlacement::TopRight: at.x = max_x, at.y = near_y; break;
    case PanelPlacement::BottomLeft: at.x = near_x, at.y = max_y; break;
    case PanelPlacement::BottomRight: at.x = max_x, at.y = max_y; break;
    // A dragged position is clamped only in the result; the placement keeps its value, so the box
    // moves back when the terminal grows.
    default: at.x = std::min(panel_.placement.x, max_x), at.y = std::min(panel_.placement.y, max_y); break;
  }
  return at;
}

std::expected<void, IoError> HudOverlay::tick(const overlay::OverlayFrame& frame, std::string& out) {
  if (hide_on_alternate_ && frame.alternate) {
    if (!hidden_) hide();
    return {};
  }
  hidden_ = false;

  // Takes the queue and leaves it empty, so each event reaches the runtime once, even if the step
  // fails.
  std::vector<render::Event> events = std::exchange(panel_.events, {});
  render::RenderResult<tui::StepOutcome> stepped = runtime_.step(events);
  if (!stepped) return std::unexpected(std::move(stepped.error()).into_io_error());
  panel_.moved = false;

  const std::optional<render::Rect> at = layout(frame.cols, frame.rows);
  // Without this, a box too large for the terminal would keep redraw_ set and next_deadline would
  // ask for a tick at once, over and over.
  fits_ = at.has_value();
  if (!at) {
    if (panel_.visible) {
      erase(frame, out);
      redraw_ = true;
    }
    return {};
  }
  if (!panel_.visible || panel_.rect != *at) {
    if (panel_.visible) erase(frame, out);
    redraw_ = true;
  }

  const std::span<const render::Cell> cells = runtime_.frame().cells();
  // A step may draw the same cells again; comparing with the last painted frame avoids writing
  // them twice.
  const bool unchanged = !stepped->drawn || render::Cell::slices_equal(cells, painted_);
  if (unchanged && !redraw_) return {};
  painted_.assign(cells.begin(), cells.end());
  write_frame(*at, out);
  panel_.visible = true;
  panel_.rect = *at;
  redraw_ = false;
  return {};
}

void HudOverlay::write_frame(const render::Rect& at, std::string& out) const {
  const render::Buffer& buffer = runtime_.frame();
  const bool colors = render::colors_enabled();
  render::TerminalWriter writer(out);
  for (std::uint16_t i = 0; i < buffer.height(); ++i) {
    render::command::move_to(out, at.x, static_cast<std::uint16_t>(at.y + i));
    out += render::command::SGR_RESET;
    render::SgrState state;
    render::Style previous;
    for (std::uint16_t x = 0; x < buffer.width(); ++x) {
      const render::Cell& cell = buffer.cell(x, i);
      // The wide symbol to the left already covers this column; writing here would push the rest
      // of the row to the right.
      if (cell.is_continuation()) continue;
      if (cell.content.style != previous) {
        out += render::command::SGR_RESET;
        // The tracked state must be reset along with the terminal, or write_cell would work from
        // attributes that are no longer set.
        state = {};
        previous = cell.content.style;
      }
      if (cell.content.symbol.is_empty() || cell.content.width() == 0) {
        // A symbol without width would not move the cursor, so a space keeps the columns aligned
        // and covers what was there.
        out += ' ';
      } else {
        render::write_cell(state, cell.content, writer, colors);
      }
    }
    // Keeps the last cell's style from leaking into text written after the row.
    out += render::command::SGR_RESET;
  }
}

std::optional<render::Instant> HudOverlay::next_deadline(render::Instant now) {
  // Ticks do nothing on the alternate screen, so none is requested; queued events wait until it
  // ends.
  if (hidden_) return std::nullopt;
  // A repaint owed (back from the alternate screen, the box erased for
  // output) is drawn at once, not at some later step.
  if (panel_.moved || !panel_.events.empty() || (redraw_ && fits_)) return now;
  return runtime_.next_deadline();
}

}  // namespace vantok::playground::hud
