#pragma once
// Key tracking for held-key input: which keys are down and which movement keys act.

#include <compare>
#include <cstdint>
#include <set>

namespace vantok::playground::voxel {

// A key as the sandbox tracks it. Keys it has no name for are `Other`, told
// apart by their payload, so every key of the terminal stays a distinct key.
enum class KeyCode : std::uint8_t { Char, Left, Right, Up, Down, Other };

struct Key {
  KeyCode code = KeyCode::Other;
  std::uint32_t payload = 0;  // the character of a Char key

  static constexpr Key character(char32_t c) { return {KeyCode::Char, static_cast<std::uint32_t>(c)}; }
  // Character keys A to Z lower-cased: Shift+W and W are one key.
  constexpr Key normalized() const {
    if (code == KeyCode::Char && payload >= 'A' && payload <= 'Z') return {code, payload + ('a' - 'A')};
    return *this;
  }
  friend constexpr auto operator<=>(const Key&, const Key&) = default;
};

enum class KeyKind : std::uint8_t { Press, Repeat, Release };

// One key event as the tracking needs it.
struct KeyStroke {
  Key key;
  KeyKind kind = KeyKind::Press;
  bool non_shift_modifier = false;  // Control, Alt or any other modifier than Shift
};

// The movement amounts of one tick.
struct MoveAxes {
  double forward = 0.0;
  double strafe = 0.0;
  double yaw = 0.0;
  double pitch = 0.0;
  double vertical = 0.0;
};

// Arrows, W, A, S, D, C and Space.
bool is_movement_key(Key key);

struct HeldKeys {
  std::set<Key> pressed;      // down now (held-key mode), to tell a press from auto-repeat
  std::set<Key> held;         // movement keys held and honoured
  bool independent = false;   // held-key mode: the terminal reports key releases

  // Records the event; answers whether the caller should act on it.
  bool track(const KeyStroke& event, bool enabled);
  MoveAxes axes(double dt) const;

  friend bool operator==(const HeldKeys&, const HeldKeys&) = default;
};

}  // namespace vantok::playground::voxel
