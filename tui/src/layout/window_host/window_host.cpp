/*
 * Stacks keyed floating windows over a base widget and tracks which one is active. Syncing
 * reconciles the stored active key and stacking order with the current entries, layout places the
 * base and then the windows from back to front, and render passes the active flag to them.
 * Presses, keys and focus changes go through one activation step that updates the state and
 * requests a new layout. Entry i belongs to child i + 1, since child 0 is the base.
 */
#include "vantok/tui/layout/window_host.hpp"

#include <algorithm>
#include <numeric>

#include "vantok/render/panic.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/child_render.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"

namespace vantok::tui {
namespace {


IdSegment segment_of(const WindowEntry& entry) { return IdSegment::key(entry.key); }

}  // namespace

std::vector<std::size_t> window_order(std::span<const WindowEntry> entries, const WindowHostState& state) {
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (entries.size() < 2) return order;
  auto position = [&](std::size_t i) -> std::optional<std::size_t> {
    const auto it = std::find(state.z_order.begin(), state.z_order.end(), entries[i].key);
    if (it == state.z_order.end()) return std::nullopt;
    return static_cast<std::size_t>(it - state.z_order.begin());
  };
  auto is_active = [&](std::size_t i) { return state.active_key && *state.active_key == entries[i].key; };
  // Sorts back to front: entries missing from z_order first, then by their position there, with
  // the active one last. Entries A, B, C with z_order C, A give B, C, A; making C active gives B,
  // A, C.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (is_active(a) != is_active(b)) return is_active(b);
    const std::optional<std::size_t> pa = position(a);
    const std::optional<std::size_t> pb = position(b);
    if (pa) return pb && *pb > *pa;
    return pb.has_value();
  });
  return order;
}

WindowHost&& WindowHost::window(FloatingWindow window) && {
  const std::optional<std::string_view> key = window.key();
  if (!key) panic("FloatingWindow in WindowHost requires a stable key");
  for (const WindowEntry& entry : entries_) {
    if (entry.key == *key) panic("Duplicate floating window key {}", *key);
  }
  // Applied here for windows added after snap(), while snap() itself updates those added before,
  // so the builder calls may come in either order.
  window.cells()->snap = snap_;
  // The key is copied before the window is moved away on the next statement, because the view may
  // point into it.
  entries_.push_back(WindowEntry{std::string(*key), window.cells(), window.min_size(), window.max_size()});
  children_.push_back(std::make_unique<FloatingWindow>(std::move(window)));
  return std::move(*this);
}

WindowHost&& WindowHost::key(std::string k) && {
  key_ = std::move(k);
  return std::move(*this);
}

WindowHost&& WindowHost::initial_active(std::string key) && {
  initial_active_ = std::move(key);
  return std::move(*this);
}

WindowHost&& WindowHost::active(std::optional<std::string> key) && {
  // Controlled with an empty key is a valid state: it demands that no window be active, unlike
  // never calling this method.
  active_prop_ = ActiveKeyProp{true, std::move(key)};
  return std::move(*this);
}

WindowHost&& WindowHost::padding(std::uint16_t top, std::uint16_t right, std::uint16_t bottom, std::uint16_t left) && {
  padding_ = Padding{top, right, bottom, left};
  return std::move(*this);
}

WindowHost&& WindowHost::snap(std::uint16_t cells) && {
  snap_ = cells;
  for (WindowEntry& entry : entries_) entry.cells->snap = cells;
  return std::move(*this);
}

void WindowHost::sync_state(SyncCtx& ctx) const {
  if (ctx.phase == SyncPhase::Unmounted) return;
  WindowHostState& state = ctx.store().state_mut<WindowHostState>(ctx.id);
  const std::optional<std::string> previous = state.active_key;
  // The initial key counts only at mount, and a controlled key overrides it right below.
  if (ctx.phase == SyncPhase::Mounted) state.active_key = initial_active_;
  if (active_prop_.controlled) {
    state.active_key = active_prop_.key;
    state.last_active_prop = active_prop_;
  } else if (state.last_active_prop.controlled) {
    // When control ends, the last controlled key is applied once and then forgotten, so later
    // activations by the user persist.
    state.active_key = state.last_active_prop.key;
    state.last_active_prop = ActiveKeyProp{};
  }
  // Keys of removed windows leave the order; new ones are appended below, on top of the existing
  // windows.
  std::erase_if(state.z_order, [&](const std::string& key) {
    return std::none_of(entries_.begin(), entries_.end(), [&](const WindowEntry& e) { return e.key == key; });
  });
  for (const WindowEntry& entry : entries_) {
    // Hands over the area from the last layout, so the entry's cells have it before the next one
    // runs.
    if (state.area) entry.cells->host_area = *state.area;
    if (std::find(state.z_order.begin(), state.z_order.end(), entry.key) == state.z_order.end()) {
      state.z_order.push_back(entry.key);
    }
  }
  if (state.active_key != previous) {
    ctx.shared.relayout = true;
    ctx.shared.changed = true;
  }
}

MeasuredSize WindowHost::measure(AvailableSize available, const LayoutCtx& ctx) const {
  const Widget& base = *children_.front();
  return base.measure(available, ctx.child(child_segment(base, 0)));
}

LayoutNode WindowHost::layout(const Rect& a, const LayoutCtx& ctx) const {
  // Padding narrows only the windows' space; the base still gets the full area.
  const Rect inner{cells::add(a.x, padding_.left), cells::add(a.y, padding_.top),
                   cells::sub(a.width, std::uint32_t{padding_.left} + padding_.right),
                   cells::sub(a.height, std::uint32_t{padding_.top} + padding_.bottom)};
  WidgetStore* store = ctx.shared != nullptr ? &ctx.shared->store : nullptr;
  // Looks the state up first, so layout never asks for mutable state that doesn't exist yet.
  // Without state, windows keep their entry order.
  WindowHostState* state = store != nullptr && store->find<WindowHostState>(ctx.id) != nullptr
                               ? &store->state_mut<WindowHostState>(ctx.id)
                               : nullptr;
  if (state != nullptr) state->area = inner;

  LayoutNode node;
  node.placements.push_back({0, a});
  std::vector<std::size_t> order(entries_.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  if (state != nullptr) order = window_order(entries_, *state);
  for (std::size_t i : order) {
    const WindowEntry& entry = entries_[i];
    entry.cells->host_area = inner;
    const WidgetId id = WidgetId::descend(ctx.id, ctx.keyed_id, segment_of(entry)).id;
    const FloatingWindowState* window = store != nullptr ? store->find<FloatingWindowState>(id) : nullptr;
    // A window without state of its own, or a hidden one, gets no placement and so isn't drawn.
    if (window == nullptr || window->mode == WindowMode::Hidden) continue;
    const WindowRect c = window->rect.clamp_into(inner.width, inner.height, entry.min_size.width, entry.min_size.height,
                                                 entry.max_size.width, entry.max_size.height);
    entry.cells->compact = c.width < 3 || c.height < 5;
    // Collapsed windows keep three rows, or fewer if the clamped height is smaller. Compactness is
    // judged on the full height: a collapsed 40 by 10 window is placed as 40 by 3 but isn't
    // compact.
    const std::uint16_t height = window->mode == WindowMode::Collapsed && c.height > 2 ? 3 : c.height;
    node.placements.push_back({i + 1, Rect{cells::add(inner.x, static_cast<std::uint32_t>(c.x)),
                                           cells::add(inner.y, static_cast<std::uint32_t>(c.y)), c.width, height}});
  }
  return node;
}

void WindowHost::render(Chunk& chunk, const RenderCtx& ctx) const {
  const WindowHostState* state = ctx.shared->store.find<WindowHostState>(ctx.id);
  for (const WindowEntry& entry : entries_) {
    // The flag must be set before the children draw, as they read it through the shared cells.
    entry.cells->active = state != nullptr && state->active_key && *state->active_key == entry.key;
  }
  render_children(ctx, chunk, *this);
}

void WindowHost::handle_event(const Event& event, EventCtx& ctx) const {
  // Acts before bubbling, so a child that consumes the event on its way up can't prevent
  // activation.
  if (ctx.phase == EventPhase::Bubbling) return;
  if (const auto* mouse = std::get_if<render::MouseEvent>(&event)) {
    if (mouse->kind == render::MouseEventKind::Press && mouse->button == render::MouseButton::Left) {
      activate(ctx.shared->event_target, std::nullopt, ctx);
    }
  } else if (std::holds_alternative<render::KeyEvent>(event) || std::holds_alternative<render::FocusGained>(event)) {
    activate(std::nullopt, ctx.focused ? std::optional(*ctx.focused) : std::nullopt, ctx);
  }
}

void WindowHost::focus_gained(EventCtx& ctx) const { handle_event(render::FocusGained{}, ctx); }

void WindowHost::activate(const std::optional<WidgetPath>& target, const std::optional<WidgetId>& focused,
                          EventCtx& ctx) const {
  // Stays empty if the target or focus lies in no window, so a press on the base deactivates the
  // current one.
  std::optional<std::string> candidate;
  for (const WindowEntry& entry : entries_) {
    const bool inside =
        target    ? target->starts_with(ctx.path.with_segment(segment_of(entry)))
        : focused ? focused->starts_with(WidgetId::descend(ctx.id, ctx.keyed_id, segment_of(entry)).id)
                  : false;
    if (inside) {
      candidate = entry.key;
      break;
    }
  }
  WindowHostState& state = ctx.state_mut<WindowHostState>();
  // Repeated presses in the active window cause neither a relayout nor a message.
  if (candidate == state.active_key) return;
  // Changes even a controlled key; the next sync puts the controlled value back.
  state.active_key = candidate;
  if (candidate) {
    // Moving the key to the end keeps the window in front after it loses activity. Deactivation
    // leaves the order alone.
    std::erase(state.z_order, *candidate);
    state.z_order.push_back(*candidate);
  }
  ctx.shared->relayout = true;
  ctx.shared->changed = true;
  if (on_activate_) {
    // The callback also runs with an empty key when the active window is deactivated.
    if (Message message = on_activate_(candidate); message.has_value()) ctx.messages->push_back(std::move(message));
  }
}

}  // namespace vantok::tui
