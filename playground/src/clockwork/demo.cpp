/*
 * Turns key and mouse events into camera and machine changes, advances the machine by clock time,
 * and draws each frame as canvas dots with a status row below. Input runs from dispatch_event
 * through handle_input to the key and mouse handlers, which only change fields. Time enters
 * through update, and draw later reads the same fields, so the parts work together through the
 * object's state rather than by calling each other.
 */
#include "clockwork/demo.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include <fmt/format.h>

#include <vantok/tui/whole_pieces.hpp>

#include "common/monochrome_dot.hpp"

namespace vantok::playground::clockwork {
namespace {

constexpr float kOrbitYaw = 0.14f;
constexpr float kOrbitPitch = 0.08f;
constexpr float kZoom = 0.4f;
constexpr float kDragYaw = 0.018f;
constexpr float kDragPitch = 0.025f;
// Caps one step, so that a 2 s gap between updates moves the machine by 0.1 s instead of making it
// jump.
constexpr double kMaxFrameSeconds = 0.1;

const render::Style kStatusStyle = render::Style{}.fg(render::Color::rgb(177, 181, 172)).bg(render::Color::rgb(6, 8, 12));

// Clamped to 0..1 (NaN as 0) and rounded to a byte.
std::uint8_t channel_byte(float sum, float count) {
  const float average = sum / count;
  // A NaN fails the comparison and becomes 0, so lround never receives it. A sum of 3.0 over 4
  // samples gives 0.75, which is 191.25 and rounds to 191.
  const float v = average > 0.0f ? std::min(average, 1.0f) : 0.0f;
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

}  // namespace

// The first match wins: a pulse hides the exploded view, which in turn hides the cycle. At cycle
// 16 the answer is UNDOCKING with auto cycling on and ALIVE with it off. The headless journey
// searches the status bar for these words, so they must change together.
std::string_view phase_label(const Machine& machine) {
  if (machine.pulse_amount > 0.1f) return "MAGNETIC PULSE";
  if (machine.exploded) return "EXPLODED VIEW";
  if (machine.cycle < 4.5) return "ASSEMBLING";
  if (machine.cycle > 14.5 && machine.auto_cycle) return "UNDOCKING";
  return "ALIVE";
}

void ClockworkDemo::set_paint_mode(canvas::PaintMode mode) { canvas = canvas::Canvas(mode); }

// The index is stored unchecked, so callers must pass 0 to 2. Only the cycle restarts: the
// machine's time and exploded flag stay as they were.
void ClockworkDemo::select_form(std::size_t form) {
  machine.form = form;
  machine.cycle = 0.0;
  machine.auto_cycle = false;
}

// Sway goes off first because plot_raster adds it on top of yaw, and the view would otherwise keep
// drifting away from where the user turned it.
template <class Change>
void ClockworkDemo::orbit(Change change) {
  sway = false;
  change();
  pitch = std::clamp(pitch, kMinPitch, kMaxPitch);
}

void ClockworkDemo::handle_key(const render::KeyEvent& key) {
  // Without this, a terminal that also reports key releases would toggle pause twice for one
  // stroke.
  if (key.kind != render::KeyEventKind::Press) return;
  using Kind = render::KeyCode::Kind;
  switch (key.code.kind()) {
    case Kind::Left: return orbit([&] { yaw -= kOrbitYaw; });
    case Kind::Right: return orbit([&] { yaw += kOrbitYaw; });
    case Kind::Up: return orbit([&] { pitch += kOrbitPitch; });
    case Kind::Down: return orbit([&] { pitch -= kOrbitPitch; });
    case Kind::Esc: quit = true; return;
    case Kind::Char: break;
    default: return;
  }
  switch (key.code.character()) {
    case U' ':
    case U'p': paused = !paused; break;
    case U'+':
    case U'=': distance = std::max(distance - kZoom, kMinDistance); break;
    case U'-': distance = std::min(distance + kZoom, kMaxDistance); break;
    case U'a':
      machine.auto_cycle = !machine.auto_cycle;
      // A cycle of 16 resumes at 10, short of the 14.5 mark, so switching auto on does not go
      // straight into undocking. Smaller values are kept.
      if (machine.auto_cycle) machine.cycle = std::min(machine.cycle, 10.0);
      break;
    case U'b':
      set_paint_mode(canvas.mode() == canvas::PaintMode::HalfBlock ? canvas::PaintMode::Braille
                                                                    : canvas::PaintMode::HalfBlock);
      break;
    case U'c':
      // In raw mode Ctrl+C arrives as a key rather than as a signal, so it has to quit here. A
      // plain c does nothing.
      if (key.modifiers.contains(render::KeyModifiers::CONTROL)) quit = true;
      break;
    case U'h': clean = !clean; break;
    case U'k': machine.pulse(); break;
    case U'o': sway = !sway; break;
    case U'q': quit = true; break;
    case U'x': machine.exploded = !machine.exploded; break;
    case U'1':
    case U'2':
    // The case labels keep the result in range: '1' gives 0 and '3' gives 2.
    case U'3': select_form(key.code.character() - U'1'); break;
    default: break;
  }
}

void ClockworkDemo::handle_mouse(const render::MouseEvent& mouse) {
  using Kind = render::MouseEventKind;
  const bool left = mouse.button == render::MouseButton::Left;
  switch (mouse.kind) {
    case Kind::Press:
      if (left) drag_anchor = std::pair{mouse.column, mouse.row};
      if (mouse.button == render::MouseButton::Right) machine.pulse();
      break;
    case Kind::Release:
      if (left) drag_anchor.reset();
      break;
    case Kind::Drag:
      if (!left) break;
      // A drag with no anchor, such as the first one after focus was lost, only sets the anchor
      // and moves nothing. With one, 10 columns to the right add 0.18 to yaw.
      if (drag_anchor) {
        const auto [column, row] = *drag_anchor;
        sway = false;
        yaw += static_cast<float>(int{mouse.column} - int{column}) * kDragYaw;
        pitch = std::clamp(pitch + static_cast<float>(int{mouse.row} - int{row}) * kDragPitch, kMinPitch, kMaxPitch);
      }
      // The anchor follows the pointer, so each event adds only its own movement and not the whole
      // drag again.
      drag_anchor = std::pair{mouse.column, mouse.row};
      break;
    case Kind::ScrollDown: distance = std::min(distance + kZoom, kMaxDistance); break;
    case Kind::ScrollUp: distance = std::max(distance - kZoom, kMinDistance); break;
    default: break;
  }
}

void ClockworkDemo::handle_input(std::span<const render::Event> batch) {
  for (const render::Event& event : batch) {
    if (const auto* key = std::get_if<render::KeyEvent>(&event)) {
      handle_key(*key);
    } else if (const auto* mouse = std::get_if<render::MouseEvent>(&event)) {
      handle_mouse(*mouse);
    } else if (std::holds_alternative<render::FocusLost>(event)) {
      // The button may be released while another window has the focus, so the old anchor is
      // dropped to keep the next drag from jumping.
      drag_anchor.reset();
    }
  }
}

render::RenderResult<bool> ClockworkDemo::update(render::Instant now) {
  const bool first = !last_frame;
  if (last_frame && !paused) {
    const std::chrono::duration<double> elapsed = now - *last_frame;
    machine.advance(std::min(elapsed.count(), kMaxFrameSeconds));
  }
  // Recorded while paused as well, so that time already seen by a paused update is not added on
  // resuming.
  last_frame = now;
  return first || !paused;
}

std::string ClockworkDemo::status_text(std::size_t width) const {
  static constexpr std::string_view kKeys = "q quit  1-3 form  k pulse  x explode  a auto  drag orbit  SPACE pause";
  const std::string state = fmt::format(" CLOCKWORK / {} / {}{}", form_name(machine.form), phase_label(machine),
                                        paused ? " / PAUSED" : "");
  const render::text::Metrics metrics;
  const std::size_t state_width = render::text::display_width(state);
  constexpr std::string_view kBar = " | ";
  // Leaving here also keeps the unsigned subtraction below from wrapping. With a 40-column state
  // in 80 columns, 37 remain for the hints, enough for those up to "x explode", which end at
  // column 36.
  if (state_width + kBar.size() >= width) return std::string(tui::text::whole_pieces(state, " / ", width, metrics));
  const std::string_view keys = tui::text::whole_pieces(kKeys, "  ", width - state_width - kBar.size(), metrics);
  return keys.empty() ? state : fmt::format("{}{}{}", state, kBar, keys);
}

render::RenderResult<void> ClockworkDemo::dispatch_event(std::span<const render::Event> batch) {
  handle_input(batch);
  return {};
}

void ClockworkDemo::plot_raster(std::uint16_t width, std::uint16_t rows) {
  const bool braille = canvas.mode() == canvas::PaintMode::Braille;
  // Half blocks average 2 x 2 samples per dot, while braille has finer dots and takes one sample
  // each. Both need the same raster: 80 x 23 cells give 160 x 92 samples in either mode.
  const std::size_t k = braille ? 1 : 2;
  const std::size_t dots_x = std::size_t{width} * (braille ? 2 : 1);
  const std::size_t dots_y = std::size_t{rows} * (braille ? 4 : 2);
  // Computed from the machine's time and never stored in yaw, so pausing holds the sway still and
  // switching it off returns to the user's own angle.
  const float sway_yaw = sway ? yaw + 0.28f * std::sin(0.15f * static_cast<float>(machine.time)) : yaw;
  rasterize_machine(raster, k * dots_x, k * dots_y, machine, {sway_yaw, pitch, distance});

  canvas.clear();
  canvas.fixed_bounds = true;
  // Bounds count cells, while the points plotted below count dots. Both sizes must be at least 1,
  // which draw ensures.
  canvas.set_bounds(0, width - 1, 0, rows - 1);
  const float count = static_cast<float>(k * k);
  for (std::size_t r = 0; r < dots_y; ++r) {
    for (std::size_t c = 0; c < dots_x; ++c) {
      RgbF sum;
      for (std::size_t dy = 0; dy < k; ++dy) {
        // First sample of this dot's block: with k = 2, dot (5, 3) and dy = 1 start at column 10
        // of raster row 7.
        const RgbF* row = &raster.colour[(k * r + dy) * raster.width + k * c];
        for (std::size_t dx = 0; dx < k; ++dx) {
          sum.r += row[dx].r;
          sum.g += row[dx].g;
          sum.b += row[dx].b;
        }
      }
      const auto x = static_cast<std::int32_t>(c);
      // Flips the rows: with 46 dot rows, raster row 0 is plotted at y = 45.
      const auto y = static_cast<std::int32_t>(dots_y - 1 - r);
      if (monochrome) {
        if (monochrome_dot_lit(sum.r / count, sum.g / count, sum.b / count, c, r)) canvas.plot_int(x, y);
        continue;
      }
      canvas.plot_int(x, y,
                      render::Color::rgb(channel_byte(sum.r, count), channel_byte(sum.g, count), channel_byte(sum.b, count)));
    }
  }
}

render::RenderResult<render::Size> ClockworkDemo::draw(render::Chunk& chunk) {
  const std::uint16_t width = chunk.area().width;
  const std::uint16_t height = chunk.area().height;
  // Must come before the subtraction below, where a height of 0 less the status row would wrap to
  // 65535.
  if (width == 0 || height == 0) return render::Size{width, height};
  const std::uint16_t status_rows = clean ? 0 : 1;
  const std::uint16_t rows = height - status_rows;
  // A chunk one row high with the status bar on has no room for the picture and shows the bar
  // alone.
  if (rows > 0) {
    plot_raster(width, rows);
    auto area = chunk.shrink(0, status_rows, 0, 0);
    if (!area) return std::unexpected(area.error());
    if (auto drawn = canvas.render(*area); !drawn) return std::unexpected(drawn.error());
  }
  if (!clean) {
    const std::uint16_t last = height - 1;
    // The text may be shorter than the row, so the whole width is first filled with styled spaces.
    if (auto blank = chunk.set_string(0, last, std::string(width, ' '), kStatusStyle); !blank) return std::unexpected(blank.error());
    if (auto text = chunk.set_string(0, last, status_text(width), kStatusStyle); !text) return std::unexpected(text.error());
  }
  return render::Size{width, height};
}

}  // namespace vantok::playground::clockwork
