/*
 * Derives a child's layout context by stepping a copy into its segment.
 */
#include "vantok/tui/layout_ctx.hpp"

namespace vantok::tui {

LayoutCtx LayoutCtx::child(const IdSegment& segment) const {
  LayoutCtx c = *this;
  detail::step_into(c, segment);
  return c;
}

}  // namespace vantok::tui
