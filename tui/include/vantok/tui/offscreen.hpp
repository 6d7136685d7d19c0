#pragma once
// Offscreen surfaces: separate cell buffers a widget subtree is rendered
// into before it reaches the frame, pooled per thread and keyed so that a
// widget gets its own surface back each frame; and compositing, which
// copies a surface into the frame through cell effects and a backdrop.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vantok/render/buffer.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/tui/effect.hpp"
#include "vantok/tui/time.hpp"
#include "vantok/tui/visual_engine/backdrop.hpp"
#include "vantok/tui/visual_engine/effects.hpp"

namespace vantok::tui {

struct Theme;

using SurfaceKey = std::optional<std::uint64_t>;

inline constexpr std::size_t kSurfacePoolEntries = 8;
inline constexpr std::uint64_t kSurfacePoolBytes = 8'388'608;

// What a pooled buffer keeps: 72 bytes per cell slot of its two frames and
// 64 per raster slot of its two raster layers (saturating).
std::uint64_t retained_size(const render::Buffer& buffer);

// The first pooled surface of this key and size (an unkeyed request only
// takes unkeyed ones), else a fresh, reset buffer.
render::Buffer acquire_surface(SurfaceKey key, std::uint16_t width, std::uint16_t height);
// Resets the buffer and pools it, evicting the oldest entries beyond 8
// entries or 8 MiB; a buffer larger than 8 MiB is dropped.
void release_surface(SurfaceKey key, render::Buffer buffer);

struct PooledSurface {
  SurfaceKey key;
  render::Size size;
  friend bool operator==(const PooledSurface&, const PooledSurface&) = default;
};
// This thread's pool, oldest first.
std::vector<PooledSurface> pooled_surfaces();
void clear_surface_pool();

struct CompositeStats {
  std::uint64_t written = 0;
  std::uint64_t hidden = 0;   // by an effect, by the backdrop or outside the destination
  std::uint64_t skipped = 0;  // transparent and continuation cells
  bool raster = false;        // the walked region held raster cells
  std::optional<Duration> elapsed;      // the composite, when timed
  std::optional<Duration> render_time;  // the render into the surface, when timed
};

// One effect list with its own progress.
struct EffectLayer {
  std::vector<Effect> effects;
  double progress = 1.0;
};

// Copies the surface cells under the destination chunk's area into it,
// through `effects` and the backdrop.
CompositeStats composite(render::Chunk& dest, const render::Buffer& surface, std::span<const Effect> effects,
                         const EffectContext& ctx, const BackdropSpec* backdrop, bool timing);
// The same with several layers, each at `ctx` moved to its progress; each
// list is reduced first when the region is over the context's cell budget
// or motion is reduced.
CompositeStats composite_layers(render::Chunk& dest, const render::Buffer& surface,
                                std::span<const EffectLayer> layers, const EffectContext& ctx,
                                const BackdropSpec* backdrop, bool timing);
// Copies `source` of the surface to `at` (chunk-local) without effects;
// with `transparent` blank unstyled cells leave the destination as it is.
void blit_surface(render::Chunk& dest, const render::Buffer& surface, const render::Rect& source,
                  render::Position at, bool transparent);

using RenderInto = std::function<void(render::Chunk&)>;

// How one offscreen pass is composited.
struct OffscreenPass {
  SurfaceKey key;
  std::span<const EffectLayer> layers;
  const BackdropSpec* backdrop = nullptr;
  std::uint64_t frame_counter = 0;
  Instant frame_time{};
  MotionSettings motion;
  std::optional<double> aspect;  // else the theme's
  std::uint32_t cell_budget = 2400;
  std::uint8_t budget_mode = 1;
  std::optional<std::string_view> extra;
  bool timing = false;
};

// Renders into a pooled surface over the destination's area and composites
// it back; none when the area does not fit in 16 bits.
std::optional<CompositeStats> render_offscreen(render::Chunk& dest, const RenderInto& render, const Theme& theme,
                                               const OffscreenPass& pass);
// Renders into a fresh, unpooled buffer over `area`.
std::optional<render::Buffer> render_offscreen_buffer(const render::Rect& area, const RenderInto& render,
                                                      const Theme& theme);

}  // namespace vantok::tui
