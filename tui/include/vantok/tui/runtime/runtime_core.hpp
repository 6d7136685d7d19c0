#pragma once
// The runtime of one TUI app, compiled once for every app: it owns the
// model (type-erased), the mounted widget tree with its shared state, focus,
// capture and animations, the message channel and inbox, timers and worker
// tasks, and the frame it draws. The typed `Runtime<Model, M>` (runtime.hpp)
// is a thin facade over it.
//
// Driven headless through `step`, or by the render event loop through
// `dispatch_event`, `process_messages`, `draw` and `complete_commit`.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "vantok/render/buffer.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/render/error.hpp"
#include "vantok/render/input_event.hpp"
#include "vantok/render/wake.hpp"
#include "vantok/tui/animation_store.hpp"
#include "vantok/tui/borrow.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/focus_manager.hpp"
#include "vantok/tui/hit_region.hpp"
#include "vantok/tui/layout_cache.hpp"
#include "vantok/tui/message_sender.hpp"
#include "vantok/tui/runtime/config.hpp"
#include "vantok/tui/runtime/core/focus_shape.hpp"
#include "vantok/tui/runtime/core/route.hpp"
#include "vantok/tui/runtime/core/tree_walk.hpp"
#include "vantok/tui/runtime/core/work.hpp"
#include "vantok/tui/shared_state.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

using ViewFn = std::function<WidgetBox(const AnyBox& model)>;
using UpdateFn = std::function<void(AnyBox& model, Message message, UpdateContext& context)>;

// The result of one headless step.
struct StepOutcome {
  // When to step again: now while work is left over; none when quitting.
  std::optional<Instant> deadline;
  bool drawn = false;
  bool committed = false;
  bool should_quit = false;
};

namespace core {

struct ExitEntry {
  WidgetPath path;
  render::Rect rect;
};

// A replaced tree kept on screen while departed widgets play their exit
// timeline, with the state and animations those widgets took along.
struct Layer {
  std::unique_ptr<SharedState> shared;
  std::vector<ExitEntry> exiting;
  AnimationStore animations;
  WidgetBox root;
};

}  // namespace core

class RuntimeCore {
 public:
  RuntimeCore(RuntimeConfig config, AnyBox state, ViewFn view, UpdateFn update);
  RuntimeCore(const RuntimeCore&) = delete;
  RuntimeCore& operator=(const RuntimeCore&) = delete;
  // Teardown: unmounts the tree, releases widget state, cancels every task.
  ~RuntimeCore();

  // The model; stops with "runtime state" while it is taken out.
  const AnyBox& state() const;
  AnyBox& state_mut();
  const render::Buffer& frame() const { return frame_; }
  std::optional<ExitReason> exit_reason() const { return work_.exit_reason; }
  bool should_quit() const { return work_.quit; }
  // The focused widget's own key (the root's key when the root is focused).
  std::optional<std::string_view> focused_key() const;
  // Read-only views of the last draw, for headless checks: the focused
  // widget's path, the widget under the remembered pointer, and where a
  // widget was drawn (none when the last draw did not draw it).
  std::optional<WidgetPath> focused_path() const;
  const std::optional<WidgetPath>& hovered() const { return shared_.hovered; }
  std::optional<render::Rect> widget_bounds(const WidgetPath& path) const;
  // The layouts kept between frames and how often draws found them there.
  const LayoutCache& layout_cache() const { return layout_cache_; }
  // A sender for messages from outside the runtime (other threads too).
  const MessageSender& sender() const { return channel_.sender; }
  const render::WakeHandle& wake_handle() const { return wake_; }
  const RuntimeConfig& config() const { return config_; }
  const SharedClock& clock() const { return config_.clock; }
  bool has_pending_commit() const { return work_.pending_commit.has_value(); }

  // Headless driving: dispatches the events one by one with a message pass
  // after each, draws into `frame` when something changed.
  render::RenderResult<StepOutcome> step(std::span<const render::Event> events);
  void resize(std::uint16_t width, std::uint16_t height);

  std::optional<Instant> next_deadline() const;
  render::Size draw(render::Chunk& chunk);
  void dispatch_event(std::span<const render::Event> events);
  // The event loop's one report of what the entered terminal delivers; goes
  // to the input observer, whose message waits in the inbox.
  void report_input_capabilities(render::InputCapabilities capabilities);
  bool dispatch_event_in_viewport(std::span<const render::Event> events, const render::Rect& viewport);
  bool process_messages();
  void complete_commit() { work_.complete_commit(); }
  std::optional<render::Size> inline_height(std::uint16_t width, std::uint16_t height);
  // The rows the mounted root asks for at `width`, at most `limit`.
  std::uint16_t inline_rows(std::uint16_t width, std::uint16_t limit);

  void refresh_theme();
  void rebuild(bool resync);
  void validate_capture();
  void shutdown();
  // Records the reason the event loop ended the run, unless one is recorded.
  void record_loop_end() { work_.record_exit(ExitReason::LoopEnded, false); }

 private:
  struct Handled {
    std::optional<FocusRequest> focus_request;
    bool handled = false;
    bool stop = false;
  };
  using HandlerCall = std::function<void(const Widget&, EventCtx&)>;

  // Routing and handler calls.
  Handled call_handler(const core::RouteFrame& frame, const HandlerCall& call, EventPhase phase, bool already_handled,
                       Instant now);
  bool dispatch_to_path(const WidgetPath& target, CaptureLostReason reason, Instant now);
  void dispatch_to_focus(Instant now);
  void apply_focus_request(const std::optional<FocusRequest>& request);
  std::vector<render::Rect> ancestor_bounds(const WidgetPath& path) const;
  std::optional<WidgetPath> hit_test() const;
  std::optional<WidgetPath> mouse_target(const render::Event& event) const;
  void dispatch_one(render::Event event);
  // Hands the input to the app's input observer, when one is installed.
  void observe(const RuntimeInput& input);
  void route_event(const render::Event& event, Instant now);
  void handle_unhandled_key(const render::KeyEvent& key, Instant now);
  void process_capture_requests(Instant now);
  void prepare_tree();
  // Settles focus on `root`; the registry is rebuilt only when its shape changed.
  void sync_focus(const Widget& root);

  // Rebuild helpers.
  void mark_stale();
  void retire_tree(WidgetBox old_root, const Widget& next, const core::IdentityMap& identities, core::IdSet& departing);
  void reconcile_subscriptions();
  // Frame subscribers and intervals on or off as their gates say for the model.
  void refresh_gates();
  void prune_animations();
  Instant frame_time();

  // Message pass.
  void receive_channel();
  void deliver(Message message, UpdateContext& context);
  std::tuple<bool, bool, bool> broadcast_transitions(Instant t);

  // Drawing.
  void prune_layers(Instant t);
  void draw_layers(const RenderCtx& root_ctx, render::Chunk& chunk, Instant t);
  void update_hover_after_draw();
  void draw_frame();
  void complete_step_commit(StepOutcome& outcome);

  const Widget& root() const;
  EventCtx event_ctx(const core::RouteFrame& frame, EventPhase phase, bool already_handled, Instant now,
                     std::vector<Message>& messages) const;

  RuntimeConfig config_;
  AnyBox state_;
  ViewFn view_;
  UpdateFn update_;

  struct Channel {
    MessageSender sender;
    AppChannelReceiver receiver;
  };
  static Channel open_channel(const render::WakeHandle& wake);

  render::WakeHandle wake_;
  Channel channel_;
  core::Work work_;

  WidgetBox root_;
  WidgetBox stale_root_;
  SharedState shared_;
  FocusManager focus_;
  core::FocusShape focus_shape_;
  core::MountPass mount_pass_;
  core::IdentityMap identities_;
  std::uint64_t tree_version_ = 0;
  BorrowCell<AnimationStore> animations_;
  LayoutCache layout_cache_;
  std::vector<core::Layer> layers_;
  HitRegionList hit_regions_;
  std::vector<core::RouteFrame> route_scratch_;
  BoundsTable drawn_rects_;
  std::optional<WidgetPath> captured_;
  std::optional<std::vector<render::Rect>> captured_bounds_;

  Instant created_at_;
  std::uint64_t frame_count_ = 0;
  std::optional<Instant> next_animation_wake_;
  std::uint64_t draw_count_ = 0;

  std::optional<render::Rect> viewport_;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> last_viewport_origin_;

  // Headless part.
  render::Buffer frame_{80, 24};
  // Queued events from `next_event_` on; the storage is kept between steps.
  std::vector<render::Event> pending_events_;
  std::size_t next_event_ = 0;
  bool events_pending() const { return next_event_ < pending_events_.size(); }
  bool needs_draw_ = true;
  bool commit_completed_ = false;
};

}  // namespace vantok::tui
