#pragma once
// Flex layout of a container's children through the layout engine: each
// child's size hint becomes a flex item, the engine's boxes become cell
// rectangles. Used by the flex containers, panels and dialogs.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "vantok/tui/layout/engine.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/layout_engine_error.hpp"
#include "vantok/tui/size.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

using layout::engine::AlignItems;
using layout::engine::FlexDirection;
using layout::engine::JustifyContent;

// The item a child with hint `hint` becomes in a row or column container
// whose cross-axis alignment is `align`.
layout::engine::ItemStyle flex_leaf_style(const SizeHint& hint, bool row, std::optional<AlignItems> align);

// The engine's error as the framework reports it.
LayoutEngineError to_layout_engine_error(const layout::engine::LayoutError& error);

// One rectangle per child, in order, inside `content`. An engine error is
// logged and returned.
std::expected<std::vector<Rect>, LayoutEngineError> layout_flex_children(
    std::span<const WidgetBox> children, const Rect& content, FlexDirection direction, std::uint16_t gap,
    std::optional<AlignItems> align, std::optional<JustifyContent> justify, const LayoutCtx& ctx);

// The children stacked in a column reaching down to the clip's bottom edge,
// each as wide as `area` and cut to `clip`. An engine error falls back to a
// direct stack of the children's content heights.
std::vector<ChildPlacement> layout_column_children(std::span<const WidgetBox> children, const Rect& area,
                                                   const Rect& clip, std::uint16_t gap, const LayoutCtx& ctx);

// Child i gets rects[i] ∩ inner when that is not empty.
std::vector<ChildPlacement> flex_placements(std::span<const Rect> rects, const Rect& inner);

}  // namespace vantok::tui
