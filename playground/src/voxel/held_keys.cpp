/*
 * Turns key events into a set of held movement keys, and that set into the movement of one tick.
 * In held-key mode track() adds a key on its press and removes it on its release, and axes() reads
 * what is held. In legacy mode nothing is added to the sets, and the caller acts on each event
 * that track() lets through.
 */
#include "voxel/held_keys.hpp"

#include <algorithm>
#include <cmath>

namespace vantok::playground::voxel {
namespace {

using render::KeyCode;

constexpr double kWalkSpeed = 6.0;
constexpr double kTurnSpeed = 2.7;
constexpr double kTiltSpeed = 2.25;
constexpr double kFlySpeed = 6.0;

}  // namespace

KeyCode normalized_key(KeyCode code) {
  if (code.is(KeyCode::Kind::Char) && code.character() >= U'A' && code.character() <= U'Z') {
    return KeyCode::character(code.character() - U'A' + U'a');
  }
  return code;
}

// Expects a normalized key: an upper-case W is not recognised.
bool is_movement_key(KeyCode code) {
  switch (code.kind()) {
    case KeyCode::Kind::Left:
    case KeyCode::Kind::Right:
    case KeyCode::Kind::Up:
    case KeyCode::Kind::Down:
      return true;
    case KeyCode::Kind::Char:
      switch (code.character()) {
        case U'a': case U'c': case U'd': case U's': case U'w': case U' ':
          return true;
        default:
          return false;
      }
    default:
      return false;
  }
}

bool HeldKeys::track(const render::KeyEvent& event, bool enabled) {
  // By the key pressed, not the character it gave: Shift+/ goes down as `?`
  // and may come up as `/`.
  const KeyCode key = normalized_key(event.base_key());
  // Handled before the modifiers and enabled are looked at, so a key cannot stay held because its
  // release came with Ctrl or during a pause.
  if (event.kind == render::KeyEventKind::Release) {
    pressed.erase(key);
    held.erase(key);
    return false;
  }
  // Legacy mode lets repeats of movement keys through, as they are its only sign that a key is
  // still down.
  if (independent) {
    // Without a release in between, a second press is the terminal repeating.
    if (event.kind == render::KeyEventKind::Repeat || !pressed.insert(key).second) return false;
  } else if (event.kind == render::KeyEventKind::Repeat && !is_movement_key(key)) {
    return false;
  }
  if ((event.modifiers.bits & ~render::KeyModifiers::SHIFT) != 0) return false;
  // A key pressed while enabled is false is in pressed but not in held, so it has to be released
  // and pressed again before it moves the player.
  if (!enabled || !independent) return true;
  if (is_movement_key(key)) held.insert(key);
  return true;
}

MoveAxes HeldKeys::axes(double dt) const {
  const auto down = [this](KeyCode key) { return held.contains(key) ? 1.0 : 0.0; };
  const double f = down(KeyCode::character(U'w')) - down(KeyCode::character(U's'));
  const double r = down(KeyCode::character(U'd')) - down(KeyCode::character(U'a'));
  // Diagonal walking is as fast as straight walking.
  const double n = std::max(std::hypot(f, r), 1.0);
  return {
      .forward = f / n * kWalkSpeed * dt,
      .strafe = r / n * kWalkSpeed * dt,
      .yaw = (down(KeyCode::Kind::Right) - down(KeyCode::Kind::Left)) * kTurnSpeed * dt,
      .pitch = (down(KeyCode::Kind::Up) - down(KeyCode::Kind::Down)) * kTiltSpeed * dt,
      .vertical = (down(KeyCode::character(U' ')) - down(KeyCode::character(U'c'))) * kFlySpeed * dt,
  };
}

}  // namespace vantok::playground::voxel
