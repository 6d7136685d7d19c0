#pragma once
// The child context of an animated box, shared by its two kinds.

#include <optional>

#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/widgets/animated_box.hpp"

namespace vantok::tui {

// The child's context, hit-clipped to the box's bounds, with the child's
// area and hit region registered.
RenderCtx box_child_ctx(const BoxMotion& m, const Chunk& child_chunk, const RenderCtx& ctx,
                        const std::optional<Rect>& bounds);

}  // namespace vantok::tui
