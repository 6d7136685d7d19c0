#pragma once
// How a runtime ends: the reason it records, and the key that ends it.

#include <cstdint>
#include <optional>

#include "vantok/render/input_event.hpp"

namespace vantok::tui {

// The quit command and the exit key record their reason over an earlier
// one; `Shutdown` and `LoopEnded` only when none is recorded.
enum class ExitReason : std::uint8_t { QuitRequested = 0, ExitKey = 1, Shutdown = 2, LoopEnded = 3 };

class ExitKeySetting {
 public:
  enum class Kind : std::uint8_t { DefaultEscape, Code, Key, Disabled };

  // Esc without modifiers.
  static ExitKeySetting default_escape() { return ExitKeySetting(Kind::DefaultEscape, render::KeyCode::Kind::Esc, {}); }
  // A press of the code (and its payload) without modifiers.
  static ExitKeySetting code(render::KeyCode code) { return ExitKeySetting(Kind::Code, code, {}); }
  // A press of the key's code with exactly its modifiers.
  static ExitKeySetting key(render::KeyEvent key) { return ExitKeySetting(Kind::Key, key.code, key.modifiers); }
  static ExitKeySetting disabled() { return ExitKeySetting(Kind::Disabled, render::KeyCode::Kind::Null, {}); }

  Kind kind() const { return kind_; }
  // The key as a combination; none when disabled.
  std::optional<render::KeyCombination> combination() const {
    if (kind_ == Kind::Disabled) return std::nullopt;
    return render::KeyCombination{code_, modifiers_};
  }
  // Whether an (unhandled, not released) key press is the exit key.
  bool matches(const render::KeyEvent& key) const {
    return kind_ != Kind::Disabled && key.code == code_ && key.modifiers == modifiers_;
  }

 private:
  ExitKeySetting(Kind kind, render::KeyCode code, render::KeyModifiers modifiers)
      : kind_(kind), code_(code), modifiers_(modifiers) {}
  Kind kind_;
  render::KeyCode code_;
  render::KeyModifiers modifiers_;
};

}  // namespace vantok::tui
