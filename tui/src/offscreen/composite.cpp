// Compositing: walking a surface region cell by cell into the frame.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "offscreen/composite_region.hpp"
#include "vantok/tui/offscreen.hpp"

namespace vantok::tui {
namespace {

using render::Cell;
using render::Chunk;
using render::Rect;
using SteadyClock = std::chrono::steady_clock;

// One cell of the walk: the content to copy, where it lies in the source
// region, and its raster fragment.
struct WalkCell {
  // An owned copy, so visitors can move the symbol out without changing the surface.
  render::Stylized content;
  // Relative to the source region's corner, not to the surface.
  std::uint16_t col, row;
  // Borrowed from the surface; null for the blanks that replace a cut glyph.
  const render::RasterFragment* raster;
};

// A space with a colour or an attribute still shows, so only blanks without either count as
// transparent.
bool is_transparent(const render::Stylized& s) {
  const bool blank = s.symbol.is_empty() || (s.symbol.is_scalar() && s.symbol.as_scalar() == U' ');
  const bool uncoloured = !s.style.colors || (!s.style.colors->foreground && !s.style.colors->background);
  const bool plain = !s.style.attr || s.style.attr->is_empty();
  return blank && uncoloured && plain;
}

// Walks `source` of the surface row by row. A wide glyph the region cuts
// (its leading cell left of the region, or reaching past its right end)
// shows as blanks in its glyph's style in the columns inside the region,
// and the row goes on. Returns the number of continuation cells passed.
template <class Visit>
std::uint64_t walk(const render::Buffer& surface, const Rect& source, Visit&& visit) {
  std::uint64_t continuations = 0;
  // The 32-bit sum can't wrap: 65530 + 10 stays 65540 and is then cut to the surface width.
  const std::uint32_t right = std::min<std::uint32_t>(std::uint32_t{source.x} + source.width, surface.width());
  const std::uint32_t bottom = std::min<std::uint32_t>(std::uint32_t{source.y} + source.height, surface.height());
  for (std::uint32_t sy = source.y; sy < bottom; ++sy) {
    const auto row = static_cast<std::uint16_t>(sy - source.y);
    for (std::uint32_t sx = source.x; sx < right; ++sx) {
      const auto col = static_cast<std::uint16_t>(sx - source.x);
      const Cell& cell = surface.cell(static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(sy));
      if (cell.is_continuation()) {
        const std::size_t owner = cell.owner.value_or(0);
        // The owner is a linear cell index. On a surface 80 wide, owner 165 is column 5 of row 2:
        // a region starting at column 5 contains the glyph's lead, one starting at column 6 cuts
        // it and gets a blank here.
        const bool owner_inside = owner % surface.width() >= source.x && owner / surface.width() == sy;
        if (owner_inside) {
          ++continuations;
          continue;
        }
        const render::Style& style = surface.cell(owner).content.style;
        visit(WalkCell{{render::Symbol::scalar(U' '), style}, col, row, nullptr});
        continue;
      }
      // A glyph of two columns at sx 9 with right 10 would reach 11, so column 9 becomes a blank.
      // The blanks fill the rest of the row, which ends it.
      if (cell.columns > 1 && sx + cell.columns > right) {
        for (std::uint32_t k = sx; k < right; ++k) {
          visit(WalkCell{{render::Symbol::scalar(U' '), cell.content.style},
                         static_cast<std::uint16_t>(k - source.x), row, nullptr});
        }
        break;
      }
      visit(WalkCell{cell.content, col, row,
                     surface.raster_at(static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(sy))});
    }
  }
  return continuations;
}

std::int32_t round_target(double v) {
  // NaN and values outside the int32 range have no defined integer conversion, so both are dealt
  // with before the cast.
  if (std::isnan(v)) return 0;
  const double r = std::round(v);
  return static_cast<std::int32_t>(std::clamp(r, double(std::numeric_limits<std::int32_t>::min()),
                                              double(std::numeric_limits<std::int32_t>::max())));
}

// The part of an area at frame offset (ox, oy) that lies in the frame.
Rect frame_rect(std::int64_t ox, std::int64_t oy, const Rect& area, const render::Buffer& frame) {
  const std::int64_t x0 = std::max<std::int64_t>(ox, 0), y0 = std::max<std::int64_t>(oy, 0);
  const std::int64_t x1 = std::min<std::int64_t>(ox + area.width, frame.width());
  const std::int64_t y1 = std::min<std::int64_t>(oy + area.height, frame.height());
  // Returns an empty rectangle when nothing overlaps, before the narrowing casts could wrap a
  // negative width. An offset of -3 with width 10 gives columns 0 to 7.
  if (x1 <= x0 || y1 <= y0) return {};
  return {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0), static_cast<std::uint16_t>(x1 - x0),
          static_cast<std::uint16_t>(y1 - y0)};
}

// Runs the cell through `effects` at `ctx`; false when one hides it.
bool run_effects(std::span<const Effect> effects, EffectCell& cell, const EffectContext& ctx) {
  for (const Effect& e : effects) {
    apply_effect(e, cell, ctx);
    // Later effects never see a cell that an earlier one has hidden.
    if (!cell.visible) return false;
  }
  return true;
}

// The shared pass over the surface region at `source` of the destination
// area's size; `apply` runs whatever effects apply to one cell.
template <class Apply>
CompositeStats composite_with(Chunk& dest, const render::Buffer& surface, render::Position source,
                              const EffectContext& ctx, const BackdropSpec* backdrop, bool timing, Apply&& apply) {
  const auto start = timing ? SteadyClock::now() : SteadyClock::time_point{};
  CompositeStats stats;
  const Rect area = dest.area();
  // Read before the walk starts writing into the frame.
  const bool frame_had_raster = dest.buffer().has_raster_content();
  // Where the area lies in the frame buffer (a windowed chunk keeps only part).
  const std::int64_t ox = std::int64_t{area.x} - dest.window().x, oy = std::int64_t{area.y} - dest.window().y;
  std::optional<PreparedBackdrop> prepared;
  // The backdrop is prepared from the frame's contents before any cell of this pass overwrites
  // them.
  if (backdrop) prepared = prepare_backdrop(*backdrop, dest.buffer(), frame_rect(ox, oy, area, dest.buffer()), *ctx.theme);

  stats.skipped = walk(surface, {source.x, source.y, area.width, area.height}, [&](WalkCell w) {
    // With a backdrop even transparent cells go on, because the backdrop has to shade them too.
    if (!backdrop && !w.raster && is_transparent(w.content)) {
      ++stats.skipped;
      return;
    }
    // Noted before the effects run, so a raster cell that ends up hidden still marks the frame.
    if (w.raster) stats.raster = true;
    // Both coordinate pairs start at the cell's place in the area; effects move a cell by changing
    // x and y.
    EffectCell cell{w.content.style, std::move(w.content.symbol), double(w.col), double(w.row),
                    double(w.col), double(w.row), true};
    if (!apply(cell)) {
      ++stats.hidden;
      return;
    }
    const std::int32_t tx = round_target(cell.x), ty = round_target(cell.y);
    // Tested after the effects, so a cell moved out of the area is dropped instead of landing
    // beside it.
    if (tx < 0 || ty < 0 || tx >= area.width || ty >= area.height) {
      ++stats.hidden;
      return;
    }
    // The backdrop works on the final target, given in frame coordinates through ox and oy.
    if (prepared && !shade_cell(*prepared, *backdrop, cell, area, ox + tx, oy + ty, ctx)) {
      ++stats.hidden;
      return;
    }
    (void)dest.set(static_cast<std::uint16_t>(tx), static_cast<std::uint16_t>(ty),
                   render::Stylized{std::move(cell.symbol), cell.style});
    ++stats.written;
  }) + stats.skipped;

  if (stats.raster || (backdrop && frame_had_raster)) dest.buffer().mark_raster_composition();
  if (timing) stats.elapsed = std::chrono::duration_cast<Duration>(SteadyClock::now() - start);
  return stats;
}

// The layer's list as the budget allows: in full, reduced, or not at all.
std::vector<Effect> budgeted(const EffectLayer& layer, const EffectContext& ctx, std::uint64_t cells) {
  // An area of 80 by 24 has 1920 cells and exceeds a budget of 1500; exactly 1920 would still be
  // within it.
  const bool over = cells > ctx.cell_budget;
  const bool reduced = ctx.motion.reduced_motion;
  // Comes before the reduced-motion case, so mode 2 drops the effects of an over-budget layer even
  // then. Modes other than 1 and 2 ignore the budget.
  if (over && ctx.budget_mode == 2) return {};
  if (reduced || (over && ctx.budget_mode == 1)) {
    std::vector<Effect> out;
    out.reserve(layer.effects.size());
    for (const Effect& e : layer.effects) out.push_back(reduce_effect(e));
    return out;
  }
  return layer.effects;
}

}  // namespace

CompositeStats composite(Chunk& dest, const render::Buffer& surface, std::span<const Effect> effects,
                         const EffectContext& ctx, const BackdropSpec* backdrop, bool timing) {
  // Reads the surface at the destination's own coordinates and runs the effects in full, without a
  // budget.
  return composite_with(dest, surface, {dest.area().x, dest.area().y}, ctx, backdrop, timing,
                        [&](EffectCell& cell) { return run_effects(effects, cell, ctx); });
}

CompositeStats composite_layers(Chunk& dest, const render::Buffer& surface, std::span<const EffectLayer> layers,
                                const EffectContext& ctx, const BackdropSpec* backdrop, bool timing) {
  return composite_region(dest, surface, {dest.area().x, dest.area().y}, layers, ctx, backdrop, timing);
}

CompositeStats composite_region(Chunk& dest, const render::Buffer& surface, render::Position source,
                                std::span<const EffectLayer> layers, const EffectContext& ctx,
                                const BackdropSpec* backdrop, bool timing) {
  struct Prepared {
    std::vector<Effect> effects;
    EffectContext ctx;
  };
  // Widened before multiplying, since two 16-bit sizes can exceed an int.
  const std::uint64_t cells = std::uint64_t{dest.area().width} * dest.area().height;
  std::vector<Prepared> prepared;
  prepared.reserve(layers.size());
  for (const EffectLayer& layer : layers) {
    // Each layer runs at its own progress. Its context and effect list are worked out once here,
    // not for every cell.
    const EffectContext layer_ctx = ctx.at(layer.progress);
    prepared.push_back({budgeted(layer, layer_ctx, cells), layer_ctx});
  }
  return composite_with(dest, surface, source, ctx, backdrop, timing, [&](EffectCell& cell) {
    // Layers run in order on the same cell, each seeing the result of those before it, and the
    // first to hide it ends the run.
    for (const Prepared& p : prepared) {
      if (!run_effects(p.effects, cell, p.ctx)) return false;
    }
    return true;
  });
}

void blit_surface(Chunk& dest, const render::Buffer& surface, const Rect& source, render::Position at,
                  bool transparent) {
  walk(surface, source, [&](WalkCell w) {
    if (transparent && !w.raster && is_transparent(w.content)) return;
    const std::uint32_t tx = std::uint32_t{at.x} + w.col, ty = std::uint32_t{at.y} + w.row;
    // Targets past the 16-bit range are dropped, as the casts below would wrap them to the
    // opposite edge.
    if (tx > 0xFFFF || ty > 0xFFFF) return;
    if (w.raster) {
      (void)dest.set_raster(static_cast<std::uint16_t>(tx), static_cast<std::uint16_t>(ty), *w.raster);
    } else {
      (void)dest.set(static_cast<std::uint16_t>(tx), static_cast<std::uint16_t>(ty), std::move(w.content));
    }
  });
  // Looks at the whole surface, so the frame is marked even if the copied region holds no raster
  // cell.
  if (surface.has_raster_content() || surface.raster_layer().composition) dest.buffer().mark_raster_composition();
}

}  // namespace vantok::tui
