#pragma once
// The keys that end a run: Ctrl+C always, the event loop's exit key and the
// application's own. One typed while a probe waits for a terminal that has
// not answered ends the wait at once: the person wants out, not the reply.

#include <optional>

#include "vantok/render/input_event.hpp"

namespace vantok::render {

struct QuitKeys {
  using Test = bool (*)(const KeyEvent&);

  std::optional<KeyCombination> exit_key;
  // The application's own test of a key press; none: it has no quit key of
  // its own.
  Test application = nullptr;

  // A press (or repeat) that ends the run; releases and modifier keys,
  // which the keyboard protocol sends around a key, never do.
  bool matches(const KeyEvent& key) const;
  friend bool operator==(const QuitKeys&, const QuitKeys&) = default;
};

}  // namespace vantok::render
