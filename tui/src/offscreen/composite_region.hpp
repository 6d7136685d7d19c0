#pragma once
// Compositing from a surface that holds only the destination's area.

#include <span>

#include "vantok/render/chunk.hpp"
#include "vantok/tui/offscreen.hpp"

namespace vantok::tui {

// `composite_layers`, reading the region of the destination area's size
// whose top-left cell is `source` in the surface.
CompositeStats composite_region(render::Chunk& dest, const render::Buffer& surface, render::Position source,
                                std::span<const EffectLayer> layers, const EffectContext& ctx,
                                const BackdropSpec* backdrop, bool timing);

}  // namespace vantok::tui
