#pragma once
// The aquarium as an inline application: the sea rendered at two pixels per
// dot, averaged into a half-block canvas, until the user quits.

#include <optional>
#include <span>

#include "jellyfish/sea.hpp"
#include "vantok/canvas/canvas.hpp"
#include "vantok/render/application.hpp"
#include "vantok/render/chunk.hpp"

namespace vantok::playground::jellyfish {

// A press of Esc or 'q' (any modifiers) or Ctrl+C.
bool is_quit_key(const render::KeyEvent& key);
bool is_quit_key(const render::Event& event);

class JellyfishApp final : public render::Application {
 public:
  JellyfishApp() = default;

  SeaRaster sea;
  std::optional<render::Instant> last_frame;
  canvas::Canvas canvas{canvas::PaintMode::HalfBlock};
  double time = 0.0;  // scene seconds
  bool quit = false;
  // Dots lit by brightness, without colours, for a terminal told to write none.
  bool monochrome = false;

  render::RenderResult<void> dispatch_event(std::span<const render::Event> batch) override;
  // Advances scene time by the time since the last update, at most 0.1 s.
  // Every turn draws: the sea moves.
  render::RenderResult<bool> update(render::Instant now) override;
  bool should_quit() override { return quit; }
  render::RenderResult<render::Size> draw(render::Chunk& chunk);
};

}  // namespace vantok::playground::jellyfish
