#pragma once
// What a runtime is built from besides the app's model, view and update:
// theme, time and thread services, providers, static commands, key
// bindings, periodic and per-frame callbacks, motion and terminal settings.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantok/render/input_event.hpp"
#include "vantok/render/quit_keys.hpp"
#include "vantok/render/raster_presenter.hpp"
#include "vantok/tui/animation.hpp"
#include "vantok/tui/any_box.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/runtime/clock.hpp"
#include "vantok/tui/runtime/core/work.hpp"
#include "vantok/tui/runtime/executor.hpp"
#include "vantok/tui/runtime/runtime_input.hpp"
#include "vantok/tui/runtime/exit.hpp"
#include "vantok/tui/runtime/subscription.hpp"
#include "vantok/tui/shell.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {

// A static command: a key that, while enabled, asks its handler for a
// message.
struct Command {
  std::string id;
  std::string title;
  std::optional<std::string> description;
  render::KeyEvent key;
  std::function<std::optional<Message>(const render::KeyEvent&)> handler;
  bool enabled = true;
};

// The graphics the terminal run asks the event loop for; none leaves the
// event loop's default.
using RasterSetting = std::optional<render::RasterRequest>;

// Key bindings are looked up by key code (with its payload); modifiers do
// not count.
struct KeyCodeLess {
  bool operator()(const render::KeyCode& a, const render::KeyCode& b) const {
    if (a.kind() != b.kind()) return a.kind() < b.kind();
    return a.character() < b.character();
  }
};
using KeyBindingMap = std::map<render::KeyCode, std::function<Message()>, KeyCodeLess>;

// The model-dependent hooks get the model type-erased; the typed builder
// unwraps it.
using ThemeProvider = std::function<Theme(const AnyBox&)>;
using SubscriptionProvider = std::function<SubscriptionTree(const AnyBox&)>;
using ShellProvider = std::function<std::optional<Shell>(const AnyBox&)>;
using InputObserver = std::function<std::optional<Message>(const RuntimeInput&)>;
using ModelGate = std::function<bool(const AnyBox&)>;

struct RuntimeConfig {
  std::optional<Shell> shell;
  Theme theme = Theme::dark();
  std::vector<Command> commands;
  std::vector<std::pair<std::function<Message()>, Duration>> intervals;
  std::vector<core::FrameSubscriber> frame_subscriptions;
  // Frame subscribers and intervals run only while their gate holds for the
  // model; none: always.
  ModelGate frame_gate;
  ModelGate interval_gate;
  MotionSettings motion;
  ContextSetting context_flags;
  KeyBindingMap key_bindings;
  SharedClock clock = std::make_shared<SystemClock>();
  SharedExecutor executor = std::make_shared<ThreadExecutor>();
  ThemeProvider theme_provider;
  SubscriptionProvider subscription_provider;
  InputObserver input_observer;
  ShellProvider shell_provider;
  ExitKeySetting exit_key = ExitKeySetting::default_escape();
  // The application's quit keys beside the exit key (see RuntimeBuilder).
  render::QuitKeys::Test quit_key = nullptr;
  RasterSetting raster;
  bool inline_mode = false;
  std::uint16_t max_inline_height = 50;
  bool key_releases = false;
  bool focus_events = false;
  bool mouse_capture = true;
  bool append_newline = false;
};

}  // namespace vantok::tui
