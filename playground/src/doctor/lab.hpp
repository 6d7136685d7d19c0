#pragma once
// The doctor's calibration lab: a header with the terminal's capabilities,
// one animated pattern drawn four ways side by side (braille, half block,
// quadrant, native raster) and a footer with the most relevant note.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "doctor/patterns.hpp"
#include "doctor/profile.hpp"
#include "vantok/canvas/canvas.hpp"
#include "vantok/render/application.hpp"
#include "vantok/render/chunk.hpp"

namespace vantok::playground::doctor {

std::string_view pattern_name(int pattern);

// Esc, q and Q pressed, or Ctrl+C: the lab ends.
bool is_lab_quit_key(const render::KeyEvent& key);

// Runs in the render event loop as its application.
class DoctorLab final : public render::Application {
 public:
  static constexpr std::uint16_t VIEWPORT_ROWS = 24;
  static constexpr std::uint16_t FPS = 30;
  // The shortest time between two frames: three quarters of the frame
  // period, so that a wake-up a little early still draws.
  static constexpr std::chrono::microseconds MIN_FRAME_GAP{750'000 / FPS};

  DoctorLab(TerminalProfile profile, std::optional<RasterSupport> selected);

  const TerminalProfile& profile() const { return profile_; }
  const std::optional<RasterSupport>& selected() const { return selected_; }
  int pattern() const { return pattern_; }
  float time() const { return time_; }
  bool paused() const { return paused_; }
  bool quit() const { return quit_; }
  bool switch_requested() const { return switch_; }
  std::uint16_t last_height() const { return last_height_; }

  void set_pattern(int pattern) { pattern_ = pattern; }
  void set_time(float seconds) { time_ = seconds; }
  // Kitty and Sixel were both found, so `b` may switch between them.
  bool can_switch() const;

  // The key table's effects.
  void previous_pattern() { pattern_ = (pattern_ + kPatternCount - 1) % kPatternCount; }
  void next_pattern() { pattern_ = (pattern_ + 1) % kPatternCount; }
  void toggle_pause() { paused_ = !paused_; }
  void request_quit() { quit_ = true; }
  void request_switch();
  // Applies the key table to one event; only key presses count.
  void handle(const render::Event& event);

  // Advances the animation by the time since the last update, at most 0.1 s.
  void advance(render::Instant now);

  render::RenderResult<void> dispatch_event(std::span<const render::Event> batch) override;
  // Draws at the frame rate while the patterns move: true when the picture
  // moved. Within MIN_FRAME_GAP of the last update nothing happens: the
  // terminal's answer to each Sixel fence wakes the loop between its frames.
  render::RenderResult<bool> update(render::Instant now) override;
  // A paused lab stands still: no frame timer runs for it.
  bool animating() override { return !paused_; }
  bool should_quit() override { return quit_; }
  // The viewport stays at most VIEWPORT_ROWS high, also after a resize.
  std::optional<render::Size> inline_height(std::uint16_t width, std::uint16_t height) override;

  // Selects the raster for the next run of the lab and clears the stop.
  void restart_with(std::optional<RasterSupport> selected);

  render::RenderResult<render::Size> draw(render::Chunk& chunk);

 private:
  void draw_header(render::Chunk& chunk, std::uint16_t width, std::uint16_t height) const;
  render::RenderResult<void> draw_panels(render::Chunk& chunk, std::uint16_t width, std::uint16_t height);
  void draw_raster_help(render::Chunk& chunk, const render::Rect& panel) const;
  void draw_footer(render::Chunk& chunk, std::uint16_t width, std::uint16_t height) const;

  TerminalProfile profile_;
  std::optional<render::Instant> last_instant_;
  canvas::Canvas braille_{canvas::PaintMode::Braille};
  canvas::Canvas half_block_{canvas::PaintMode::HalfBlock};
  canvas::Canvas quadrant_{canvas::PaintMode::Quadrant};
  std::array<PatternGrid, 3> unicode_grids_;  // braille, half block, quadrant
  float time_ = 0.0f;
  std::optional<RasterSupport> selected_;
  PixelPatternCache pixel_cache_;
  std::uint16_t last_height_ = 0;
  bool paused_ = false;
  bool quit_ = false;
  bool switch_ = false;
  int pattern_ = 0;
};

// The four panels' rectangles in a width x height lab whose panels show
// (at least 12 x 10).
std::array<render::Rect, 4> lab_panels(std::uint16_t width, std::uint16_t height);

// A rounded frame in `color` with a bold title on its top row; `panel` is
// chunk-local.
render::RenderResult<void> draw_panel_frame(render::Chunk& chunk, const render::Rect& panel, std::string_view title,
                                            render::Rgb color);

}  // namespace vantok::playground::doctor
