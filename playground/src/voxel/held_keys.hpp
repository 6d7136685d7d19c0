#pragma once
// Key tracking for held-key input: which keys are down and which movement keys act.

#include <set>

#include <vantok/render/input_event.hpp>

namespace vantok::playground::voxel {

// The movement amounts of one tick.
struct MoveAxes {
  double forward = 0.0;
  double strafe = 0.0;
  double yaw = 0.0;
  double pitch = 0.0;
  double vertical = 0.0;
};

// Character keys A to Z lower-cased, so Shift+W and W are one key.
render::KeyCode normalized_key(render::KeyCode code);
// Arrows, W, A, S, D, C and Space.
bool is_movement_key(render::KeyCode code);

// Orders keys by kind, then payload, so they can live in a set.
struct KeyOrder {
  bool operator()(render::KeyCode a, render::KeyCode b) const {
    return a.kind() != b.kind() ? a.kind() < b.kind() : a.character() < b.character();
  }
};
using KeySet = std::set<render::KeyCode, KeyOrder>;

struct HeldKeys {
  KeySet pressed;             // down now (held-key mode), to tell a press from auto-repeat
  KeySet held;                // movement keys held and honoured
  bool independent = false;   // held-key mode: the terminal reports key releases

  // Records the event; answers whether the caller should act on it.
  bool track(const render::KeyEvent& event, bool enabled);
  MoveAxes axes(double dt) const;

  friend bool operator==(const HeldKeys&, const HeldKeys&) = default;
};

}  // namespace vantok::playground::voxel
