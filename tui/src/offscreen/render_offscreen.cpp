// One offscreen pass: render into a pooled surface, composite it back.

#include <chrono>

#include "offscreen/composite_region.hpp"
#include "vantok/tui/offscreen.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The far corner of `area`, when it fits in 16 bits.
std::optional<render::Size> far_corner(const render::Rect& area) {
  const std::uint32_t w = std::uint32_t{area.x} + area.width, h = std::uint32_t{area.y} + area.height;
  if (w > 0xFFFF || h > 0xFFFF) return std::nullopt;
  return render::Size{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
}

// A buffer smaller than asked (the buffer caps its size) cannot hold the
// area; the pass draws nothing, as with any other drawing error.
bool holds(const render::Buffer& buffer, render::Size wanted) {
  return buffer.width() >= wanted.width && buffer.height() >= wanted.height;
}

}  // namespace

std::optional<CompositeStats> render_offscreen(render::Chunk& dest, const RenderInto& render, const Theme& theme,
                                               const OffscreenPass& pass) {
  const render::Rect area = dest.area();
  const auto corner = far_corner(area);
  if (!corner) return std::nullopt;
  // The surface holds the area alone, not everything up to its far corner:
  // a box far down a long canvas costs what it shows.
  render::Buffer surface = acquire_surface(pass.key, area.width, area.height);
  if (!holds(surface, area.size())) {
    release_surface(pass.key, std::move(surface));
    return std::nullopt;
  }
  surface.set_text_metrics(theme.tab_width, theme.cjk);

  const auto render_start = pass.timing ? SteadyClock::now() : SteadyClock::time_point{};
  {
    // The child still draws at its own coordinates.
    const render::Chunk canvas = render::Chunk::windowed(surface, *corner, {area.x, area.y});
    if (auto chunk = canvas.from_area(area)) render(*chunk);
  }
  std::optional<Duration> render_time;
  if (pass.timing) render_time = std::chrono::duration_cast<Duration>(SteadyClock::now() - render_start);

  EffectContext ctx = EffectContext::create(1.0, area, theme, pass.aspect.value_or(theme.aspect), pass.key.value_or(0));
  ctx.frame = pass.frame_counter;
  ctx.now = pass.frame_time;
  ctx.motion = pass.motion;
  ctx.cell_budget = pass.cell_budget;
  ctx.budget_mode = pass.budget_mode;
  ctx.extra = pass.extra;

  // Layers without effects leave every cell as it is: the plain copy.
  CompositeStats stats = composite_region(dest, surface, {0, 0}, pass.layers, ctx, pass.backdrop, pass.timing);
  stats.render_time = render_time;
  release_surface(pass.key, std::move(surface));
  return stats;
}

std::optional<render::Buffer> render_offscreen_buffer(const render::Rect& area, const RenderInto& render,
                                                      const Theme& theme) {
  const auto size = far_corner(area);
  if (!size) return std::nullopt;
  render::Buffer buffer(size->width, size->height);
  if (!holds(buffer, *size)) return std::nullopt;
  buffer.set_text_metrics(theme.tab_width, theme.cjk);
  auto chunk = render::Chunk(buffer).from_area(area);
  if (chunk) render(*chunk);
  return buffer;
}

}  // namespace vantok::tui
