// Construction, accessors, theme refresh, shutdown and teardown.

#include "vantok/tui/runtime/runtime_core.hpp"

#include <utility>

#include "vantok/render/panic.hpp"
#include "vantok/tui/runtime/core/tree_walk.hpp"

namespace vantok::tui {

RuntimeCore::RuntimeCore(RuntimeConfig config, AnyBox state, ViewFn view, UpdateFn update)
    : config_(std::move(config)),
      state_(std::move(state)),
      view_(std::move(view)),
      update_(std::move(update)),
      wake_(render::WakeHandle::create()),
      channel_(open_channel(wake_)),
      work_(config_.clock, config_.executor,
            [this](std::uint64_t task, std::uint32_t generation) {
              // The job's ports own their senders only: nothing of the
              // runtime, so a job that outlives it finds the channel closed.
              const MessageSender emit = channel_.sender.for_task(TaskOrigin{task, generation});
              // Each port holds a sender of its own, so the two callbacks can be moved and
              // destroyed independently.
              const MessageSender report = emit;
              return core::JobPorts{
                  [emit](Message m) { emit.send_runtime(RuntimeMessage{RuntimeMessage::App{std::move(m)}}); },
                  [report](TaskDone done) { report.send_runtime(RuntimeMessage{done}); }};
            },
            core::WorkHooks{[wake = wake_] { wake.wake(); }, [this] { shutdown(); }}),
      created_at_(config_.clock->now()) {
  for (auto& [callback, period] : config_.intervals) {
    // The first run is due one full period after creation, not at once: a period of 250 ms gives
    // created_at_ plus 250 ms.
    work_.intervals.push_back(core::Interval{std::move(callback), period, add_duration(created_at_, period)});
  }
  config_.intervals.clear();
  work_.frame_subscribers = std::move(config_.frame_subscriptions);
  // The gates read the initial state, so frames and intervals can be switched off before the first
  // step.
  refresh_gates();
}

RuntimeCore::Channel RuntimeCore::open_channel(const render::WakeHandle& wake) {
  auto [sender, receiver] = render::make_channel<RuntimeMessage>();
  return Channel{MessageSender(std::move(sender), wake), std::move(receiver)};
}

// Between mark_stale() and the next rebuild the mounted tree sits in stale_root_, so that one is
// unmounted when root_ is empty. The hooks run before the stores are cleared because they are
// handed that state. After shutdown() both pointers are empty and only the task tokens are left to
// cancel, which publishes no status.
RuntimeCore::~RuntimeCore() {
  WidgetBox tree = root_ ? std::move(root_) : std::move(stale_root_);
  if (tree) {
    core::unmount_tree(*tree, shared_);
    shared_.store.clear();
    shared_.mounted_types.clear();
  }
  work_.tasks.cancel_all_tokens();
}

const AnyBox& RuntimeCore::state() const {
  if (!state_.has_value()) panic("runtime state");
  return state_;
}

AnyBox& RuntimeCore::state_mut() {
  if (!state_.has_value()) panic("runtime state");
  return state_;
}

const Widget& RuntimeCore::root() const {
  if (!root_) panic("mounted tree");
  return *root_;
}

std::optional<std::string_view> RuntimeCore::focused_key() const {
  const std::optional<WidgetId>& focused = focus_.focused();
  if (!focused) return std::nullopt;
  // The root's id has no segments, so last() has nothing to give and the key comes from the widget
  // itself. While the tree is stale there is no root_ to ask, and the result is none.
  if (focused->is_root()) return root_ ? root_->key() : std::nullopt;
  const IdSegment* last = focused->last();
  if (!last->is_key()) return std::nullopt;
  return last->as_key();
}

std::optional<WidgetPath> RuntimeCore::focused_path() const {
  const std::optional<WidgetId>& focused = focus_.focused();
  if (!focused) return std::nullopt;
  const WidgetPath* path = focus_.registry().path_of(*focused);
  if (!path) return std::nullopt;
  return *path;
}

std::optional<render::Rect> RuntimeCore::widget_bounds(const WidgetPath& path) const {
  auto table = drawn_rects_.borrow();
  const auto it = table->find(path);
  // A widget drawn with no width or no height counts as having no bounds, just like one absent
  // from the last frame.
  if (it == table->end() || it->second.width == 0 || it->second.height == 0) return std::nullopt;
  return it->second;
}

void RuntimeCore::resize(std::uint16_t width, std::uint16_t height) {
  frame_ = render::Buffer(width, height);
  needs_draw_ = true;
}

void RuntimeCore::refresh_theme() {
  if (!config_.theme_provider) return;
  Theme candidate = config_.theme_provider(state());
  // An equal theme returns early and keeps the layout cache. A new one must drop it, since
  // measuring is given the theme and cached sizes may rest on the old one.
  if (candidate == config_.theme) return;
  config_.theme = std::move(candidate);
  layout_cache_.clear();
  shared_.changed = true;
}

// Ends the run: quit is set first, so later steps return at once, then the tree is unmounted while
// its state still exists, and only then are state, layers and animations dropped. It is also the
// hook given to the work set. A second call finds no tree and so does not unmount twice.
void RuntimeCore::shutdown() {
  work_.quit = true;
  work_.record_exit(ExitReason::Shutdown, false);
  WidgetBox tree = root_ ? std::move(root_) : std::move(stale_root_);
  if (tree) {
    core::unmount_tree(*tree, shared_);
    shared_.store.clear();
    shared_.mounted_types.clear();
  }
  tree.reset();
  stale_root_.reset();
  layers_.clear();
  animations_.borrow_mut()->clear();
  focus_.blur();
  captured_.reset();
  captured_bounds_.reset();
  shared_.pointer.reset();
  shared_.hovered.reset();
  next_animation_wake_.reset();
  work_.stop();
}

}  // namespace vantok::tui
