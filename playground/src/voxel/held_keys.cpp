#include "voxel/held_keys.hpp"

#include <algorithm>
#include <cmath>

namespace vantok::playground::voxel {
namespace {

constexpr double kWalkSpeed = 6.0;
constexpr double kTurnSpeed = 2.7;
constexpr double kTiltSpeed = 2.25;
constexpr double kFlySpeed = 6.0;

}  // namespace

bool is_movement_key(Key key) {
  switch (key.code) {
    case KeyCode::Left:
    case KeyCode::Right:
    case KeyCode::Up:
    case KeyCode::Down:
      return true;
    case KeyCode::Char:
      switch (key.payload) {
        case 'a': case 'c': case 'd': case 's': case 'w': case ' ':
          return true;
        default:
          return false;
      }
    case KeyCode::Other:
      return false;
  }
  return false;
}

bool HeldKeys::track(const KeyStroke& event, bool enabled) {
  const Key key = event.key.normalized();
  if (event.kind == KeyKind::Release) {
    pressed.erase(key);
    held.erase(key);
    return false;
  }
  if (independent) {
    // Without a release in between, a second press is the terminal repeating.
    if (event.kind == KeyKind::Repeat || !pressed.insert(key).second) return false;
  } else if (event.kind == KeyKind::Repeat && !is_movement_key(key)) {
    return false;
  }
  if (event.non_shift_modifier) return false;
  if (!enabled || !independent) return true;
  if (is_movement_key(key)) held.insert(key);
  return true;
}

MoveAxes HeldKeys::axes(double dt) const {
  const auto down = [this](Key key) { return held.contains(key) ? 1.0 : 0.0; };
  const double f = down(Key::character('w')) - down(Key::character('s'));
  const double r = down(Key::character('d')) - down(Key::character('a'));
  // Diagonal walking is as fast as straight walking.
  const double n = std::max(std::hypot(f, r), 1.0);
  return {
      .forward = f / n * kWalkSpeed * dt,
      .strafe = r / n * kWalkSpeed * dt,
      .yaw = (down({KeyCode::Right}) - down({KeyCode::Left})) * kTurnSpeed * dt,
      .pitch = (down({KeyCode::Up}) - down({KeyCode::Down})) * kTiltSpeed * dt,
      .vertical = (down(Key::character(' ')) - down(Key::character('c'))) * kFlySpeed * dt,
  };
}

}  // namespace vantok::playground::voxel
