#pragma once
// The runtime's key-binding layer: bindings triggered by one key or by a
// sequence of keys (a chord such as Ctrl+K, S), optionally limited to the
// subtree of one widget, each producing one app message when it fires.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vantok/render/input_event.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/time.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

using render::KeyEvent;

struct KeyBinding {
  std::string name;
  std::string description;
  std::optional<std::string> group;
  std::vector<KeyEvent> keys;                    // any one fires the binding
  std::vector<std::vector<KeyEvent>> sequences;  // typed in order
  std::optional<WidgetId> scope;                 // active while focus is this widget or inside it
  bool enabled = true;
  std::function<Message()> handler;

  // A binding whose handler returns an app message of any type.
  template <class F>
  static KeyBinding create(std::string name, std::string description, F handler) {
    KeyBinding b;
    b.name = std::move(name);
    b.description = std::move(description);
    b.handler = [h = std::move(handler)] { return Message::of(h()); };
    return b;
  }
  KeyBinding&& key(KeyEvent k) && {
    keys.push_back(k);
    return std::move(*this);
  }
  KeyBinding&& sequence(std::vector<KeyEvent> s) && {
    sequences.push_back(std::move(s));
    return std::move(*this);
  }
  KeyBinding&& scoped(WidgetId id) && {
    scope = std::move(id);
    return std::move(*this);
  }
  KeyBinding&& disabled() && {
    enabled = false;
    return std::move(*this);
  }
};

// Two keys match when the pressed one is not a release and code and
// modifiers are equal; kind and lock state do not count.
bool keys_match(const KeyEvent& pressed, const KeyEvent& trigger);

class ShellOutcome {
 public:
  enum class Kind : std::uint8_t { Unhandled, Pending, Message };

  static ShellOutcome unhandled() { return ShellOutcome(Kind::Unhandled, {}); }
  static ShellOutcome pending() { return ShellOutcome(Kind::Pending, {}); }
  static ShellOutcome fired(Message message) { return ShellOutcome(Kind::Message, std::move(message)); }

  Kind kind() const { return kind_; }
  Message& message() { return message_; }

 private:
  ShellOutcome(Kind kind, Message message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  Message message_;
};

class Shell {
 public:
  explicit Shell(Duration timeout) : timeout_(timeout) {}

  Shell&& bind(KeyBinding binding) && {
    bindings_.push_back(std::move(binding));
    return std::move(*this);
  }
  void add(KeyBinding binding) { bindings_.push_back(std::move(binding)); }

  // Offers one key. `modal` is the innermost open modal trap.
  ShellOutcome handle_key(const KeyEvent& key, const std::optional<WidgetId>& focused,
                          const std::optional<WidgetId>& modal, Instant now);
  void clear_pending();
  // After a rebuild: drops a pending sequence that focus has moved away
  // from (its owner is not the focused widget).
  void reset_on_path_change(const std::optional<WidgetId>& focused);
  bool is_pending() const { return !pending_.empty(); }

 private:
  std::vector<const KeyBinding*> active_bindings(const std::optional<WidgetId>& focused,
                                                 const std::optional<WidgetId>& modal) const;
  // One walk over the active bindings with the keys typed so far.
  std::optional<ShellOutcome> match(const std::vector<const KeyBinding*>& active, Instant now);

  std::vector<KeyBinding> bindings_;
  std::vector<KeyEvent> pending_;
  std::optional<WidgetId> pending_scope_;
  Duration timeout_;
  std::optional<Instant> deadline_;
};

}  // namespace vantok::tui
