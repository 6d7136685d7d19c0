#pragma once
// The context of `Widget::layout`, `Widget::size_hint_in` and
// `Widget::measure`, and the runtime setting every context carries.

#include <array>
#include <cstdint>
#include <utility>

#include "vantok/tui/shared_state.hpp"
#include "vantok/tui/time.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

struct Theme;

// The runtime's 8-byte context setting: carried by every context, never
// interpreted by them. Default: a 32-bit all-ones value and two set flags.
struct ContextSetting {
  std::array<std::uint8_t, 8> bytes{0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0, 0};
  friend bool operator==(const ContextSetting&, const ContextSetting&) = default;
};

class LayoutCtx {
 public:
  WidgetPath path;
  WidgetId id;
  WidgetId keyed_id;
  Instant frame_time;
  ContextSetting context_setting;
  SharedState* shared = nullptr;
  const Theme* theme = nullptr;  // text metrics for measuring text
  std::uint64_t frame_counter = 0;

  // The context of the child reached through `segment`.
  LayoutCtx child(const IdSegment& segment) const;
};

namespace detail {
// Moves a context's path, id and keyed id one step down to a child.
// In place, as `WidgetId::descend` says: an index continues the id, a key
// continues the keyed id, which the id then becomes as well.
template <class Ctx>
void step_into(Ctx& ctx, const IdSegment& segment) {
  if (segment.is_index()) {
    ctx.id.push(segment);
  } else {
    ctx.keyed_id.push(segment);
    ctx.id = ctx.keyed_id;
  }
  ctx.path.push(segment);
}

// Runs `body` with the context stepped into a child and steps back out
// after: a walk changes one context in place instead of copying its chains
// per child.
template <class Ctx, class Body>
void step_through(Ctx& ctx, const IdSegment& segment, Body&& body) {
  if (segment.is_index()) {
    step_into(ctx, segment);
    body();
    ctx.id.pop();
  } else {
    // A key makes the id the keyed id: the id is kept to come back to.
    WidgetId saved_id = std::move(ctx.id);
    step_into(ctx, segment);
    body();
    ctx.keyed_id.pop();
    ctx.id = std::move(saved_id);
  }
  ctx.path.pop();
}
}  // namespace detail

}  // namespace vantok::tui
