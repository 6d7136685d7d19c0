#pragma once
// The frame's recorded geometry: the visible rectangle of every drawn widget
// (the bounds table) and the hit regions in drawing order, a later region
// lying above an earlier one.

#include <unordered_map>
#include <vector>

#include "vantok/render/geometry.hpp"
#include "vantok/tui/borrow.hpp"
#include "vantok/tui/flat_table.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

struct HitRegion {
  WidgetPath path;
  render::Rect rect;
  friend bool operator==(const HitRegion&, const HitRegion&) = default;
};

using BoundsTable = BorrowCell<FlatMap<WidgetPath, render::Rect>>;
using HitRegionList = BorrowCell<std::vector<HitRegion>>;

}  // namespace vantok::tui
