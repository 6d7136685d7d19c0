#pragma once
// The launcher's state and behaviour: selection, variants, pulses, the
// auto-tour, the selection transition and what the user asked for.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "launcher/card_state.hpp"
#include "launcher/catalog.hpp"
#include "launcher/launch_plan.hpp"
#include "launcher/scenes/scene_previews.hpp"
#include "vantok/canvas/canvas.hpp"
#include "vantok/render/application.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/input_event.hpp"

namespace vantok::playground::launcher {

inline constexpr std::uint8_t kNone = 255;
inline constexpr double kTourInterval = 6.5;
inline constexpr float kTransitionSeconds = 0.65f;

// Where the last frame put things, for hit tests.
struct LauncherLayout {
  std::array<render::Rect, kKindCount> cards{};
  render::Rect preview{};
  render::Rect tour_toggle{};

  // The first card containing the cell, else kNone.
  std::uint8_t card_at(std::uint16_t column, std::uint16_t row) const;
  friend bool operator==(const LauncherLayout&, const LauncherLayout&) = default;
};

bool rect_contains(const render::Rect& rect, std::uint16_t column, std::uint16_t row);

struct SelectionTransition {
  float progress = 0.0f;
  std::uint8_t from = 0;
  std::uint8_t to = kNone;  // kNone: no transition runs
  bool running() const { return to != kNone; }
};

struct LaunchRequest {
  enum class Kind : std::uint8_t { Pending, Quit, Launch };
  Kind kind = Kind::Pending;
  std::optional<LaunchPlan> plan;  // with Launch
};

// Scratch pixels and canvases of the preview panel and the header logo.
struct LauncherFrames {
  PixelBuffer scene;
  PixelBuffer outgoing;
  PixelBuffer incoming;
  PixelBuffer blend;
  PixelBuffer logo;
  canvas::Canvas preview_canvas{canvas::PaintMode::HalfBlock};
  canvas::Canvas header_canvas{canvas::PaintMode::HalfBlock};
};

// Esc, q and Q pressed, or Ctrl+C: the launcher ends.
bool is_quit_key(const render::KeyEvent& key);

class LauncherApp final : public render::Application {
 public:
  // support: 0 unconfirmed, 1 no raster graphics, 2 Sixel, 3 Kitty.
  LauncherApp(std::uint8_t support, ScenePreviews previews);

  std::uint8_t support = 0;
  LaunchRequest request;
  SelectionTransition transition;
  double time = 0.0;
  double tour_timer = 0.0;
  std::array<CardState, kKindCount> cards{};
  bool tour_on = true;
  bool preview_hover = false;
  std::uint8_t selected = 0;
  std::uint8_t hovered = kNone;
  ScenePreviews previews;
  LauncherFrames frames;
  LauncherLayout layout;
  std::uint16_t viewport_rows = 0;
  std::optional<render::Instant> last_tick;

  void handle_event(const render::Event& event, const LauncherLayout& at);
  // Steps 3 to 5 of an update by dt seconds (already clamped).
  void advance(double dt);
  void request_launch();

  void select(std::uint8_t kind);
  void pulse_selected();
  void toggle_tour();

  // The loop's contract.
  render::RenderResult<void> dispatch_event(std::span<const render::Event> batch) override;
  render::RenderResult<bool> dispatch_event_in_viewport(std::span<const render::Event> batch, render::Rect viewport) override;
  // The clock step: advances by the time since the last update (at most 0.1 s).
  render::RenderResult<bool> update(render::Instant now) override;
  bool should_quit() override { return request.kind != LaunchRequest::Kind::Pending; }
  // Draws the whole screen and keeps its layout and height for the next events.
  render::RenderResult<render::Size> draw(render::Chunk& chunk);

 private:
  void move_selection(int step);
  void change_variant(int step);
  void handle_key(const render::KeyEvent& key);
  void handle_mouse(const render::MouseEvent& mouse, const LauncherLayout& at);
  void start_transition(std::uint8_t kind);
};

}  // namespace vantok::playground::launcher
