#pragma once
// The widget contract: the one interface through which the framework talks
// to every piece of user interface.
//
// A widget is a description, rebuilt from the app's model on every rebuild;
// every operation is const. What must survive a rebuild lives outside the
// widget (the widget store, the animation store, the shared frame state),
// keyed by the widget's identity. Widgets are owned as `WidgetBox`.
//
// The contract is not generic over the app's message type: handlers push
// type-erased `Message`s (see message.hpp), so one compiled copy of every
// widget serves all apps.

#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vantok/render/chunk.hpp"
#include "vantok/render/input_event.hpp"
#include "vantok/tui/focus_policy.hpp"
#include "vantok/tui/layout_node.hpp"
#include "vantok/tui/shared_state.hpp"
#include "vantok/tui/size.hpp"
#include "vantok/tui/timeline.hpp"
#include "vantok/tui/transition_spec.hpp"
#include "vantok/tui/type_id.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

using render::Chunk;
using render::Event;

// The contexts of the other operations; each is specified with the services
// it offers.
class RenderCtx;
class EventCtx;
class LayoutCtx;
class TransitionCtx;

class Widget;
using WidgetBox = std::unique_ptr<Widget>;

enum class SyncPhase : std::uint8_t { Mounted = 0, Resynced = 1, Unmounted = 2 };

// The context of `Widget::sync_state`, the lifecycle hook.
struct SyncCtx {
  WidgetPath path;
  WidgetId id;
  SharedState& shared;
  SyncPhase phase;

  WidgetStore& store() const { return shared.store; }
  // Asks the runtime to take the pointer capture away from this widget (or
  // one below it) with `reason`; replaces a request still pending.
  void request_capture_loss(CaptureLostReason reason) const;
};

class Widget {
 public:
  virtual ~Widget() = default;

  // The concrete type's identity (see `WidgetOf` for the usual answer).
  virtual TypeId type_id() const = 0;
  virtual void sync_state(SyncCtx& ctx) const;
  virtual void render(Chunk& chunk, const RenderCtx& ctx) const;
  virtual LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const;
  virtual void handle_event(const Event& event, EventCtx& ctx) const;
  // Default: a focus-lost event through `handle_event`; the reason is dropped.
  virtual void capture_lost(CaptureLostReason reason, EventCtx& ctx) const;
  virtual bool retains_capture() const;
  virtual void focus_gained(EventCtx& ctx) const;
  // True when a transition was started or re-targeted.
  virtual bool update_transitions(TransitionCtx& ctx) const;
  virtual const WidgetTimelines* timeline() const;
  virtual std::optional<TransitionSpec> layout_transition() const;
  virtual const SharedTransition* shared_transition() const;
  virtual BoundsMode bounds_mode() const;
  virtual SizeSpec size_spec() const;
  virtual SizeHint size_hint() const;
  virtual SizeHint size_hint_in(const LayoutCtx& ctx) const;
  virtual MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const;
  virtual FocusPolicy focus_policy() const;
  virtual bool is_modal() const;
  // Laid out, rendered, focus-registered and routed to.
  virtual std::span<const WidgetBox> children() const;
  // Kept mounted (state, identity, lifecycle) but not laid out, rendered or
  // focus-registered; their positions continue after `children`.
  virtual std::span<const WidgetBox> retained_children() const;
  virtual std::optional<std::string_view> key() const;
  virtual std::optional<std::string_view> resource_scope() const;
};

// Base of concrete widgets: answers `type_id` with the type's identity.
template <class Self>
class WidgetOf : public Widget {
 public:
  TypeId type_id() const override { return tui::type_id<Self>(); }
};

// A widget moved into a fresh box (a box is taken as it is): what the
// `child` builders of the containers append.
template <class W>
WidgetBox box_widget(W widget) {
  if constexpr (std::is_same_v<W, WidgetBox>) {
    return widget;
  } else {
    static_assert(std::is_base_of_v<Widget, W>, "a child must be a widget");
    return std::make_unique<W>(std::move(widget));
  }
}

// The segment under which a child is reached: its key, else its position.
IdSegment child_segment(const Widget& child, std::size_t position);

// Owns one boxed widget and forwards every operation to it, so that a boxed
// widget can stand where a concrete widget type is expected.
class BoxedWidget final : public Widget {
 public:
  explicit BoxedWidget(WidgetBox inner) : inner_(std::move(inner)) {}
  static WidgetBox create(WidgetBox inner) { return std::make_unique<BoxedWidget>(std::move(inner)); }
  const Widget& inner() const { return *inner_; }

  TypeId type_id() const override { return inner_->type_id(); }
  void sync_state(SyncCtx& ctx) const override { inner_->sync_state(ctx); }
  void render(Chunk& chunk, const RenderCtx& ctx) const override { inner_->render(chunk, ctx); }
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override { return inner_->layout(area, ctx); }
  void handle_event(const Event& event, EventCtx& ctx) const override { inner_->handle_event(event, ctx); }
  void capture_lost(CaptureLostReason reason, EventCtx& ctx) const override { inner_->capture_lost(reason, ctx); }
  bool retains_capture() const override { return inner_->retains_capture(); }
  void focus_gained(EventCtx& ctx) const override { inner_->focus_gained(ctx); }
  bool update_transitions(TransitionCtx& ctx) const override { return inner_->update_transitions(ctx); }
  const WidgetTimelines* timeline() const override { return inner_->timeline(); }
  std::optional<TransitionSpec> layout_transition() const override { return inner_->layout_transition(); }
  const SharedTransition* shared_transition() const override { return inner_->shared_transition(); }
  BoundsMode bounds_mode() const override { return inner_->bounds_mode(); }
  SizeSpec size_spec() const override { return inner_->size_spec(); }
  SizeHint size_hint() const override { return inner_->size_hint(); }
  SizeHint size_hint_in(const LayoutCtx& ctx) const override { return inner_->size_hint_in(ctx); }
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override {
    return inner_->measure(available, ctx);
  }
  FocusPolicy focus_policy() const override { return inner_->focus_policy(); }
  bool is_modal() const override { return inner_->is_modal(); }
  std::span<const WidgetBox> children() const override { return inner_->children(); }
  std::span<const WidgetBox> retained_children() const override { return inner_->retained_children(); }
  std::optional<std::string_view> key() const override { return inner_->key(); }
  std::optional<std::string_view> resource_scope() const override { return inner_->resource_scope(); }

 private:
  WidgetBox inner_;
};

}  // namespace vantok::tui
