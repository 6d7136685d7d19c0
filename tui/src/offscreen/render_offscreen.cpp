// One offscreen pass: render into a pooled surface, composite it back.

#include <chrono>

#include "vantok/tui/offscreen.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {
namespace {

using Clock = std::chrono::steady_clock;

// The surface size for `area`: its far corner, when that fits in 16 bits.
std::optional<render::Size> surface_size(const render::Rect& area) {
  const std::uint32_t w = std::uint32_t{area.x} + area.width, h = std::uint32_t{area.y} + area.height;
  if (w > 0xFFFF || h > 0xFFFF) return std::nullopt;
  return render::Size{static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
}

// A buffer smaller than asked (the buffer caps its size) cannot hold the
// area; the pass draws nothing, as with any other drawing error.
bool holds(const render::Buffer& buffer, render::Size wanted) {
  return buffer.width() >= wanted.width && buffer.height() >= wanted.height;
}

bool any_effects(std::span<const EffectLayer> layers) {
  for (const EffectLayer& l : layers) {
    if (!l.effects.empty()) return true;
  }
  return false;
}

}  // namespace

std::optional<CompositeStats> render_offscreen(render::Chunk& dest, const RenderInto& render, const Theme& theme,
                                               const OffscreenPass& pass) {
  const render::Rect area = dest.area();
  const auto size = surface_size(area);
  if (!size) return std::nullopt;
  render::Buffer surface = acquire_surface(pass.key, size->width, size->height);
  if (!holds(surface, *size)) {
    release_surface(pass.key, std::move(surface));
    return std::nullopt;
  }
  surface.set_text_metrics(theme.tab_width, theme.cjk);

  const auto render_start = pass.timing ? Clock::now() : Clock::time_point{};
  {
    auto chunk = render::Chunk(surface).from_area(area);
    if (chunk) render(*chunk);
  }
  std::optional<Duration> render_time;
  if (pass.timing) render_time = std::chrono::duration_cast<Duration>(Clock::now() - render_start);

  EffectContext ctx = EffectContext::create(1.0, area, theme, pass.aspect.value_or(theme.aspect), pass.key.value_or(0));
  ctx.frame = pass.frame_counter;
  ctx.now = pass.frame_time;
  ctx.motion = pass.motion;
  ctx.cell_budget = pass.cell_budget;
  ctx.budget_mode = pass.budget_mode;
  ctx.extra = pass.extra;

  CompositeStats stats = any_effects(pass.layers)
                             ? composite_layers(dest, surface, pass.layers, ctx, pass.backdrop, pass.timing)
                             : composite(dest, surface, {}, ctx, pass.backdrop, pass.timing);
  stats.render_time = render_time;
  release_surface(pass.key, std::move(surface));
  return stats;
}

std::optional<render::Buffer> render_offscreen_buffer(const render::Rect& area, const RenderInto& render,
                                                      const Theme& theme) {
  const auto size = surface_size(area);
  if (!size) return std::nullopt;
  render::Buffer buffer(size->width, size->height);
  if (!holds(buffer, *size)) return std::nullopt;
  buffer.set_text_metrics(theme.tab_width, theme.cjk);
  auto chunk = render::Chunk(buffer).from_area(area);
  if (chunk) render(*chunk);
  return buffer;
}

}  // namespace vantok::tui
