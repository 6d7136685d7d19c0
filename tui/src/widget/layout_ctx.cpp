#include "vantok/tui/layout_ctx.hpp"

namespace vantok::tui {

LayoutCtx LayoutCtx::child(const IdSegment& segment) const {
  LayoutCtx c = *this;
  c.path.push(segment);
  auto [child_id, child_keyed] = WidgetId::descend(id, keyed_id, segment);
  c.id = std::move(child_id);
  c.keyed_id = std::move(child_keyed);
  return c;
}

}  // namespace vantok::tui
