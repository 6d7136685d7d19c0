#pragma once
// The whole state of one voxel game: one plain value, cheap to copy because
// the block grid is shared copy-on-write.

#include <cstdint>
#include <optional>
#include <string>

#include "voxel/block_grid.hpp"
#include "voxel/held_keys.hpp"
#include "voxel/ray_hit.hpp"
#include "voxel/vec3.hpp"

namespace vantok::playground::voxel {

// Legacy-mode walk impulse still to be played out.
struct MoveInput {
  double forward = 0.0;
  double strafe = 0.0;
  friend bool operator==(const MoveInput&, const MoveInput&) = default;
};

// Legacy-mode look impulse still to be played out, radians.
struct LookInput {
  double yaw = 0.0;
  double pitch = 0.0;
  friend bool operator==(const LookInput&, const LookInput&) = default;
};

struct World {
  static constexpr double kHalfWidth = 0.27;  // of the player's box, in x and z
  static constexpr double kBoxHeight = 1.79;
  static constexpr double kEyeHeight = 1.62;
  static constexpr double kReach = 6.0;
  static constexpr double kStatusSeconds = 2.5;

  std::string status;
  HeldKeys keys;
  bool focused = true;
  BlockGrid blocks;
  MoveInput move_input;
  LookInput look_input;
  double vertical_input = 0.0;  // fly up/down, -1 to 1
  Vec3 player;                  // feet
  double yaw = 0.0;             // 0 looks along +z; never wrapped
  double pitch = 0.0;           // -1.45 to 1.45
  double vertical_velocity = 0.0;
  std::size_t selected_slot = 0;  // 0 to 7
  double elapsed = 0.0;           // game seconds of applied frame ticks
  double status_timer = 0.0;
  double action_flash = 0.0;  // 1.0 on an edit, decays by 4 per second
  std::uint32_t mined = 0;
  std::uint32_t placed = 0;
  bool flying = false;
  bool night = false;
  bool paused = false;
  bool help = false;

  // The one world of the sandbox, the same on every call.
  static World generate();

  Block get(std::int32_t x, std::int32_t y, std::int32_t z) const { return blocks.get(x, y, z); }
  void set(std::int32_t x, std::int32_t y, std::int32_t z, Block block) { blocks.set(x, y, z, block); }

  std::optional<RayHit> raycast(Vec3 origin, Vec3 direction, double max_distance, bool stop_at_water) const;
  // Whether the player's box fits with its feet at `feet`.
  bool free(Vec3 feet) const;

  Vec3 eye() const { return player + Vec3{0.0, kEyeHeight, 0.0}; }
  // Unit vector of the view for the current yaw and pitch.
  Vec3 view_direction() const;
  // Paused, in the guide or unfocused: the game does not advance.
  bool frozen() const { return paused || help || !focused; }

  void set_status(std::string text);
  void clear_input();

  // The operations below do nothing while the game is frozen.
  void tick(double dt);
  void add_move(double forward, double strafe);
  void add_look(double yaw, double pitch);
  void turn_by(double dyaw, double dpitch);
  void jump();
  void mine();
  void place();
  // Back to the spawn pose in flight, keeping the builds.
  void respawn();

 private:
  bool standing() const;
  // Moves the player by `delta` when the box fits there; answers whether it did.
  bool try_move(Vec3 delta);
  void walk_axis(Vec3 delta);
  void sub_step(double dx, double dz, double dy_fly, double step_time);
};

}  // namespace vantok::playground::voxel
