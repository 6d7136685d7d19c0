#pragma once
// The interactive clockwork: the machine, its camera and controls, and the
// frame drawing shared by the terminal run and the terminal-free exports.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "clockwork/machine.hpp"
#include "clockwork/raster.hpp"
#include "vantok/canvas/canvas.hpp"
#include "vantok/render/application.hpp"
#include "vantok/render/chunk.hpp"

namespace vantok::playground::clockwork {

inline constexpr float kMinPitch = 0.12f;
inline constexpr float kMaxPitch = 1.15f;
inline constexpr float kMinDistance = 5.8f;
inline constexpr float kMaxDistance = 13.0f;

// "MAGNETIC PULSE", "EXPLODED VIEW", "ASSEMBLING", "UNDOCKING" or "ALIVE".
std::string_view phase_label(const Machine& machine);

class ClockworkDemo final : public render::Application {
 public:
  ClockworkDemo() = default;

  Machine machine;
  MachineRaster raster;
  std::optional<render::Instant> last_frame;
  canvas::Canvas canvas{canvas::PaintMode::HalfBlock};
  float yaw = 0.62f;
  float pitch = 0.38f;
  float distance = 9.8f;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> drag_anchor;
  bool sway = true;
  bool paused = false;
  bool clean = false;
  bool quit = false;
  // Dots lit by brightness, without colours, for a terminal told to write none.
  bool monochrome = false;

  // Switches the paint mode (half blocks or braille) and starts a fresh
  // canvas in it.
  void set_paint_mode(canvas::PaintMode mode);
  // Form `form` (0..2) from its first assembly, cycling off.
  void select_form(std::size_t form);

  // Applies the key and mouse tables to the batch in order.
  void handle_input(std::span<const render::Event> batch);

  // The status bar's text for the current state, fitted to `width` columns:
  // key hints drop whole from the end, then the state's own parts.
  std::string status_text(std::size_t width = std::string::npos) const;

  render::RenderResult<void> dispatch_event(std::span<const render::Event> batch) override;
  // Advances the machine by the time since the last update (at most 0.1 s).
  // True when the picture may have moved: on the first call and whenever
  // the machine runs. A paused picture changes only through input, which
  // the event loop draws for by itself: a paused machine costs no frames.
  render::RenderResult<bool> update(render::Instant now) override;
  // A paused machine stands still: no frame timer runs for it.
  bool animating() override { return !paused; }
  bool should_quit() override { return quit; }
  render::RenderResult<render::Size> draw(render::Chunk& chunk);

 private:
  void handle_key(const render::KeyEvent& key);
  void handle_mouse(const render::MouseEvent& mouse);
  // Sway off, the change applied, pitch kept in range.
  template <class Change>
  void orbit(Change change);
  void plot_raster(std::uint16_t width, std::uint16_t rows);
};

}  // namespace vantok::playground::clockwork
