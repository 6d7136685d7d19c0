#pragma once
// Background fills the framework can leave out: a cell drawn over with a
// style that hides what a fill would have left in it.

#include "vantok/render/style.hpp"

namespace vantok::tui::widgets {

// True when drawing with `over` on a cell gives the same style whether or
// not a fill with `fill` came first, whatever the cell held before: every
// part `fill` sets, `over` sets too.
inline bool hides_fill(const render::Style& over, const render::Style& fill) {
  // Two cells to compare on: a blank one and one with every part set.
  render::Style full;
  full.colors = render::ColorPair{render::Color::rgb(1, 2, 3), render::Color::rgb(4, 5, 6)};
  full.attr = render::Attributes(render::Attribute::Fraktur);
  const render::Style blank;
  return over.merged_over(fill.merged_over(blank)) == over.merged_over(blank) &&
         over.merged_over(fill.merged_over(full)) == over.merged_over(full);
}

}  // namespace vantok::tui::widgets
