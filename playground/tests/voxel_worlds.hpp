#pragma once
// Small hand-built worlds, and the keys that move in them, for the voxel tests.

#include <cstdint>

#include "vantok/render/input_event.hpp"
#include "voxel/world.hpp"

namespace vantok::playground::voxel::testing {

inline const render::KeyCode W = render::KeyCode::character(U'w');
inline const render::KeyCode D = render::KeyCode::character(U'd');
inline const render::KeyCode E = render::KeyCode::character(U'e');
inline const render::KeyCode Space = render::KeyCode::character(U' ');

inline render::KeyEvent press(render::KeyCode code, std::uint8_t modifiers = render::KeyModifiers::NONE) {
  return render::key_press(code, render::KeyModifiers{modifiers});
}

// Stone up to and including layer `top`, Air above; the player stands in the
// middle on the ground, looking along +z, walking, in legacy input mode.
inline World flat_world(std::int32_t top = 5) {
  World world;
  for (std::int32_t y = 0; y <= top; ++y) {
    for (std::int32_t z = 0; z < BlockGrid::kDepth; ++z) {
      for (std::int32_t x = 0; x < BlockGrid::kWidth; ++x) world.set(x, y, z, Block::Stone);
    }
  }
  world.player = {32.5, top + 1.0, 32.5};
  return world;
}

// A grid with nothing in it, the player floating in the middle.
inline World empty_world() {
  World world;
  world.player = {32.5, 10.0, 32.5};
  return world;
}

}  // namespace vantok::playground::voxel::testing
