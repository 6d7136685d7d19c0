/*
 * Provides the trees and the app plumbing that headless runtime tests share. Builder calls fill in
 * a node and pass it on as an rvalue, so a whole tree can be written as one expression, after
 * which the runtime uses it through const widget methods that write to a borrowed log. The number
 * a counting node shows is kept in the runtime's state and not in the node, which lets a test see
 * whether state outlives a rebuild. `ScriptedApp` holds the clock, executor, log and queued
 * commands, and `step` runs one turn.
 */
#pragma once
// Small widgets for runtime tests: a configurable node that logs its
// lifecycle hooks, and a second type to test type changes.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantok/tui/child_render.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/test_support/frame_rows.hpp"
#include "vantok/test_support/test_events.hpp"
#include "test_support.hpp"
#include <gtest/gtest.h>

namespace vantok::tui::testing {

using namespace test_support;

using HookLog = std::vector<std::string>;

// `Self` is the deriving class, so chained calls keep the concrete type and `child` stores exactly
// that type. Tests that change a widget's type depend on this.
template <class Self>
class NodeOf : public WidgetOf<Self> {
 public:
  // The log is borrowed and must outlive the node. With a null log the hooks record nothing.
  explicit NodeOf(std::string name, HookLog* log = nullptr) : name_(std::move(name)), log_(log) {}

  // Changes this object and returns a reference to it, not a copy. An empty string is still a key
  // and differs from having none.
  Self&& key(std::string k) && {
    key_ = std::move(k);
    return std::move(self());
  }
  Self&& scope(std::string s) && {
    scope_ = std::move(s);
    return std::move(self());
  }
  // Without this call `timeline()` returns null, so the node has no exit animation to play.
  Self&& exit(Timeline t) && {
    timelines_.exit = std::move(t);
    return std::move(self());
  }
  Self&& focusable(bool on = true) && {
    policy_ = on ? FocusPolicy::focusable() : FocusPolicy::none();
    return std::move(self());
  }
  // Answers events; the default handles nothing.
  Self&& on_event(std::function<void(const render::Event&, EventCtx&)> f) && {
    on_event_ = std::move(f);
    return std::move(self());
  }
  Self&& on_capture_lost(std::function<void(CaptureLostReason, EventCtx&)> f) && {
    on_capture_lost_ = std::move(f);
    return std::move(self());
  }
  // Shows a stored counter ("name=3") that a '+' key on the target raises.
  Self&& counting() && {
    counting_ = true;
    return std::move(self());
  }
  // Asks for this many rows when measured (an inline viewport's height).
  Self&& height(std::uint16_t rows) && {
    rows_ = rows;
    return std::move(self());
  }
  Self&& modal() && {
    modal_ = true;
    return std::move(self());
  }
  template <class W>
  Self&& child(W w) && {
    children_.push_back(std::make_unique<W>(std::move(w)));
    return std::move(self());
  }
  template <class W>
  Self&& retained(W w) && {
    retained_.push_back(std::make_unique<W>(std::move(w)));
    return std::move(self());
  }

  void sync_state(SyncCtx& ctx) const override {
    // Indexed by the numeric value of the phase, so the order here must match the enum.
    static constexpr const char* kPhases[] = {"mount", "resync", "unmount"};
    if (log_) log_->push_back(std::string(kPhases[static_cast<int>(ctx.phase)]) + " " + name_);
  }
  // The widget writes its name on its first row; child i starts i + 1 rows
  // below and reaches the bottom (later children draw over earlier ones).
  LayoutNode layout(const Rect& area, const LayoutCtx&) const override {
    LayoutNode node;
    // Stops once no row is left. In an area 3 rows high, child 0 gets 2 rows from row 1, child 1
    // gets 1 row from row 2, and child 2 is not placed.
    for (std::size_t i = 0; i < children_.size() && i + 1 < area.height; ++i) {
      const auto top = static_cast<std::uint16_t>(i + 1);
      node.placements.push_back(ChildPlacement{
          i, Rect{area.x, static_cast<std::uint16_t>(area.y + top), area.width,
                  static_cast<std::uint16_t>(area.height - top)}});
    }
    return node;
  }
  void render(render::Chunk& chunk, const RenderCtx& ctx) const override {
    // Reads the count from the state stored for this widget, which is what carries it from one
    // rebuilt tree to the next.
    std::string text = counting_ ? name_ + "=" + std::to_string(ctx.template state<int>()) : name_;
    if (ctx.is_hovered()) text += "*";
    (void)chunk.set_string(0, 0, text, {});
    render_children(ctx, chunk, *this);
  }
  void handle_event(const render::Event& event, EventCtx& ctx) const override {
    // Logged before the callback runs, so the log shows the event's route even where nothing
    // handles it.
    if (log_) log_->push_back(std::string("event ") + kPhaseNames[static_cast<int>(ctx.phase)] + " " + name_);
    if (on_event_) on_event_(event, ctx);
    const auto* key = std::get_if<render::KeyEvent>(&event);
    // Counts in the target phase alone, so a counting ancestor does not count the same key on its
    // way down or up. This runs after the callback, whatever that did.
    if (counting_ && key && key->code == render::KeyCode::character('+') && ctx.phase == EventPhase::Target) {
      ++ctx.template state_mut<int>();
      ctx.handled = true;
    }
  }
  void capture_lost(CaptureLostReason reason, EventCtx& ctx) const override {
    if (log_) log_->push_back("lost " + std::to_string(static_cast<int>(reason)) + " " + name_);
    if (on_capture_lost_) on_capture_lost_(reason, ctx);
  }
  void focus_gained(EventCtx&) const override {
    if (log_) log_->push_back("focus " + name_);
  }
  FocusPolicy focus_policy() const override { return policy_; }
  bool is_modal() const override { return modal_; }
  SizeSpec size_spec() const override {
    // A requested height of 0 still counts as set. Without a request the node fills the space it
    // is given.
    return rows_ ? SizeSpec{std::nullopt, std::nullopt, rows_, 0, *rows_} : SizeSpec::fill();
  }
  const WidgetTimelines* timeline() const override { return timelines_.exit ? &timelines_ : nullptr; }
  std::span<const WidgetBox> children() const override { return children_; }
  std::span<const WidgetBox> retained_children() const override { return retained_; }
  std::optional<std::string_view> key() const override {
    // The view points into `key_`, so it is valid as long as the node lives and is not changed.
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }
  std::optional<std::string_view> resource_scope() const override {
    return scope_ ? std::optional<std::string_view>(*scope_) : std::nullopt;
  }

 private:
  // Indexed by the numeric value of the event phase, so the order must match that enum.
  static constexpr const char* kPhaseNames[] = {"down", "target", "bubble"};
  Self& self() { return static_cast<Self&>(*this); }
  std::string name_;
  HookLog* log_;
  std::optional<std::string> key_;
  std::optional<std::string> scope_;
  WidgetTimelines timelines_;
  FocusPolicy policy_ = FocusPolicy::none();
  std::function<void(const render::Event&, EventCtx&)> on_event_;
  std::function<void(CaptureLostReason, EventCtx&)> on_capture_lost_;
  bool modal_ = false;
  bool counting_ = false;
  std::optional<std::uint16_t> rows_;
  std::vector<WidgetBox> children_;
  std::vector<WidgetBox> retained_;
};

// Behaves the same as `OtherNode`. The two exist so that one identity can be held by different
// types.
class Node final : public NodeOf<Node> {
  using NodeOf::NodeOf;
};
class OtherNode final : public NodeOf<OtherNode> {
  using NodeOf::NodeOf;
};


// A toy app for headless scripts over a model with a `seen` list: the update
// lets `apply` change the model, records the message and hands over the
// commands the test queued for it.
template <class Model>
struct ScriptedApp {
  // Advancing this clock moves the time of the runtimes built from `builder()`.
  ManualClock clock;
  ManualExecutor executor;
  HookLog log;
  // Waits here until an update runs. Queuing a command does not wake the runtime.
  std::vector<RuntimeCommand> queued;

  RuntimeBuilder<Model, std::string> builder(Model model = {}) {
    return RuntimeBuilder<Model, std::string>(std::move(model)).clock(clock).executor(executor);
  }
  template <class View, class Apply>
  Runtime<Model, std::string> build_with(RuntimeBuilder<Model, std::string> b, View view, Apply apply) {
    // Captures `this`, so the app must outlive the runtime and must not move.
    return std::move(b).build(std::move(view), [this, apply](Model& m, std::string msg, UpdateContext& ctx) {
      apply(m, msg);
      // Has to follow `apply`, because the text is moved away here.
      m.seen.push_back(std::move(msg));
      for (RuntimeCommand& c : queued) ctx.command(std::move(c));
      // The loop leaves moved-from commands behind, and without the clear the next message would
      // issue those again.
      queued.clear();
    });
  }
};

// Scripting helpers for headless runs.
template <class R>
StepOutcome step(R& runtime, std::vector<render::Event> events = {}) {
  auto outcome = runtime.step(events);
  EXPECT_TRUE(outcome.has_value());
  // A failed step is reported without ending the test, and the caller gets a default outcome to go
  // on with.
  return outcome.value_or(StepOutcome{});
}

}  // namespace vantok::tui::testing
