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
template <class Ctx>
void step_into(Ctx& ctx, const IdSegment& segment) {
  auto [id, keyed_id] = WidgetId::descend(ctx.id, ctx.keyed_id, segment);
  ctx.path.push(segment);
  ctx.id = std::move(id);
  ctx.keyed_id = std::move(keyed_id);
}
}  // namespace detail

}  // namespace vantok::tui
