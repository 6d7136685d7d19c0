#pragma once
// The typed face of the runtime: an app's model type and message type meet
// the type-erased `RuntimeCore` here, and nowhere else.
//
//   auto runtime = RuntimeBuilder<Model, Msg>(Model{})
//                      .clock(manual_clock)
//                      .build([](const Model& m) { return view(m); },
//                             [](Model& m, Msg msg, UpdateContext& ctx) { update(m, msg, ctx); });
//   runtime.step(events);

#include <concepts>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

#include "vantok/render/panic.hpp"
#include "vantok/tui/runtime/config.hpp"
#include "vantok/tui/runtime/run.hpp"
#include "vantok/tui/runtime/runtime_core.hpp"

namespace vantok::tui {

template <class Model, class M>
class Runtime {
 public:
  explicit Runtime(std::unique_ptr<RuntimeCore> core) : core_(std::move(core)) {}

  const Model& state() const { return *core_->state().template get<Model>(); }
  const render::Buffer& frame() const { return core_->frame(); }
  std::optional<ExitReason> exit_reason() const { return core_->exit_reason(); }
  std::optional<std::string_view> focused_key() const { return core_->focused_key(); }
  std::optional<WidgetPath> focused_path() const { return core_->focused_path(); }
  const std::optional<WidgetPath>& hovered() const { return core_->hovered(); }
  std::optional<render::Rect> widget_bounds(const WidgetPath& path) const { return core_->widget_bounds(path); }
  std::optional<Instant> next_deadline() const { return core_->next_deadline(); }
  render::RenderResult<StepOutcome> step(std::span<const render::Event> events = {}) { return core_->step(events); }
  void resize(std::uint16_t width, std::uint16_t height) { core_->resize(width, height); }
  // Posts an app message as code outside the runtime would; false once the
  // runtime is gone.
  bool post(M message) const { return core_->sender().send(std::move(message)).has_value(); }
  const MessageSender& sender() const { return core_->sender(); }

  // Runs the app in the terminal (fullscreen, or inline when built so) and
  // hands back its final model and why it ended.
  TuiResult<std::pair<Model, ExitReason>> run() && {
    TuiResult<std::unique_ptr<RuntimeCore>> done = run_in_terminal(std::move(core_));
    if (!done) return std::unexpected(std::move(done.error()));
    RuntimeCore& core = **done;
    if (!core.exit_reason()) panic("exit reason");
    return std::pair<Model, ExitReason>(std::move(*core.state_mut().template get<Model>()), *core.exit_reason());
  }

  RuntimeCore& core() { return *core_; }
  const RuntimeCore& core() const { return *core_; }

 private:
  std::unique_ptr<RuntimeCore> core_;
};

// For headless checks: delivers `message` through the runtime's channel,
// exactly as a widget or a worker job would, then runs one step without
// events. The runtime is alive, so its channel takes the message.
template <class Model, class M>
render::RenderResult<void> send_and_step(Runtime<Model, M>& runtime, std::type_identity_t<M> message) {
  if (!MessageSender(runtime.sender()).send(std::move(message))) panic("runtime alive");
  render::RenderResult<StepOutcome> stepped = runtime.step();
  if (!stepped) return std::unexpected(std::move(stepped.error()));
  return {};
}

template <class Model, class M>
class RuntimeBuilder {
 public:
  explicit RuntimeBuilder(Model state) : state_(std::move(state)) {}

  // A fixed theme; a theme provider installed earlier is dropped.
  RuntimeBuilder&& theme(Theme theme) && {
    config_.theme = std::move(theme);
    config_.theme_provider = nullptr;
    return std::move(*this);
  }
  template <class F>
  RuntimeBuilder&& theme_provider(F provider) && {
    config_.theme_provider = [f = std::move(provider)](const AnyBox& m) { return f(*m.get<Model>()); };
    return std::move(*this);
  }
  template <std::derived_from<Clock> C>
  RuntimeBuilder&& clock(C clock) && {
    config_.clock = std::make_shared<C>(std::move(clock));
    return std::move(*this);
  }
  template <std::derived_from<Executor> E>
  RuntimeBuilder&& executor(E executor) && {
    config_.executor = std::make_shared<E>(std::move(executor));
    return std::move(*this);
  }
  // Sees every dispatched event and the terminal's input capabilities; may
  // answer with a message.
  template <class F>
  RuntimeBuilder&& input_observer(F observer) && {
    config_.input_observer = [f = std::move(observer)](const RuntimeInput& input) -> std::optional<Message> {
      std::optional<M> message = f(input);
      return message ? std::optional(Message::of(std::move(*message))) : std::nullopt;
    };
    return std::move(*this);
  }
  // A static command; its handler answers a key with an optional message.
  template <class F>
  RuntimeBuilder&& command(std::string id, std::string title, render::KeyEvent key, F handler) && {
    config_.commands.push_back(Command{std::move(id), std::move(title), std::nullopt, key,
                                       [f = std::move(handler)](const render::KeyEvent& k) -> std::optional<Message> {
                                         std::optional<M> message = f(k);
                                         return message ? std::optional(Message::of(std::move(*message)))
                                                        : std::nullopt;
                                       },
                                       true});
    return std::move(*this);
  }
  // Replaces a handler bound to the same key code.
  template <class F>
  RuntimeBuilder&& bind_key(render::KeyCode code, F handler) && {
    config_.key_bindings.insert_or_assign(code, [f = std::move(handler)] { return Message::of(f()); });
    return std::move(*this);
  }
  // A periodic message, first due one period after the runtime is built. A
  // period of zero would never move past now; it stops the program.
  template <class F>
  RuntimeBuilder&& every(Duration period, F callback) && {
    if (period <= Duration::zero()) panic("interval period must be positive, got {}ns", period.count());
    config_.intervals.emplace_back([f = std::move(callback)] { return Message::of(f()); }, period);
    return std::move(*this);
  }
  template <class F>
  RuntimeBuilder&& on_frame(F callback) && {
    config_.frame_subscriptions.push_back([f = std::move(callback)](const FrameTime& t) { return Message::of(f(t)); });
    return std::move(*this);
  }
  // The frame subscriptions run only while `gate(model)` holds: a model that
  // stands still (a paused game) gets no frames and no wake-ups for them.
  template <class F>
  RuntimeBuilder&& frames_while(F gate) && {
    config_.frame_gate = [f = std::move(gate)](const AnyBox& m) { return f(*m.get<Model>()); };
    return std::move(*this);
  }
  // The intervals run only while `gate(model)` holds: a model with nothing
  // to advance (a still picture, no spinner) gets no ticks and no wake-ups
  // for them. Back on, each is next due one period later.
  template <class F>
  RuntimeBuilder&& intervals_while(F gate) && {
    config_.interval_gate = [f = std::move(gate)](const AnyBox& m) { return f(*m.get<Model>()); };
    return std::move(*this);
  }
  template <class F>
  RuntimeBuilder&& subscription_provider(F provider) && {
    config_.subscription_provider = [f = std::move(provider)](const AnyBox& m) { return f(*m.get<Model>()); };
    return std::move(*this);
  }
  RuntimeBuilder&& shell(Shell shell) && {
    config_.shell = std::move(shell);
    return std::move(*this);
  }
  template <class F>
  RuntimeBuilder&& shell_provider(F provider) && {
    config_.shell_provider = [f = std::move(provider)](const AnyBox& m) -> std::optional<Shell> {
      return f(*m.get<Model>());
    };
    return std::move(*this);
  }
  RuntimeBuilder&& exit_key(ExitKeySetting setting) && { return set(config_.exit_key, setting); }
  // The application's own test of the keys it quits on: one typed while the
  // start waits for the terminal ends the wait at once.
  RuntimeBuilder&& quit_key(render::QuitKeys::Test test) && { return set(config_.quit_key, test); }
  RuntimeBuilder&& raster(RasterSetting setting) && { return set(config_.raster, setting); }
  RuntimeBuilder&& inline_mode(bool on) && { return set(config_.inline_mode, on); }
  RuntimeBuilder&& key_releases(bool on) && { return set(config_.key_releases, on); }
  RuntimeBuilder&& focus_events(bool on) && { return set(config_.focus_events, on); }
  RuntimeBuilder&& mouse_capture(bool on) && { return set(config_.mouse_capture, on); }
  RuntimeBuilder&& append_newline(bool on) && { return set(config_.append_newline, on); }
  RuntimeBuilder&& frame_interval(Duration d) && { return set(config_.motion.frame_interval, d); }
  RuntimeBuilder&& animation_speed(double s) && { return set(config_.motion.speed, s); }
  RuntimeBuilder&& animations_enabled(bool on) && { return set(config_.motion.enabled, on); }
  RuntimeBuilder&& reduced_motion(bool on) && { return set(config_.motion.reduced_motion, on); }
  RuntimeBuilder&& fixed_step(bool on) && { return set(config_.motion.fixed_step, on); }
  RuntimeBuilder&& context_flags(ContextSetting flags) && { return set(config_.context_flags, flags); }

  // `view`: const Model& → WidgetBox; `update`: (Model&, M, UpdateContext&).
  template <class View, class Update>
  Runtime<Model, M> build(View view, Update update) && {
    ViewFn erased_view = [v = std::move(view)](const AnyBox& m) -> WidgetBox { return v(*m.get<Model>()); };
    UpdateFn erased_update = [u = std::move(update)](AnyBox& m, Message message, UpdateContext& context) {
      u(*m.get<Model>(), std::move(message).template take<M>(), context);
    };
    return Runtime<Model, M>(std::make_unique<RuntimeCore>(std::move(config_), AnyBox::of(std::move(state_)),
                                                           std::move(erased_view), std::move(erased_update)));
  }

 private:
  template <class T, class V>
  RuntimeBuilder&& set(T& field, V value) {
    field = std::move(value);
    return std::move(*this);
  }
  Model state_;
  RuntimeConfig config_;
};

}  // namespace vantok::tui
