#pragma once
// How the voxel configures the TUI runtime that owns its world, update and
// view, for the terminal run and for the headless runs.

#include <cstdint>
#include <functional>

#include <vantok/tui/runtime/clock.hpp>
#include <vantok/tui/runtime/runtime.hpp>
#include <vantok/tui/theme.hpp>

#include "voxel/msg.hpp"
#include "voxel/world.hpp"

namespace vantok::playground::voxel {

using VoxelBuilder = tui::RuntimeBuilder<World, Msg>;
using VoxelRuntime = tui::Runtime<World, Msg>;
// Runs after each update with the world before it; tests break features here.
using UpdateSeam = std::function<void(const World& before, World& after, const Msg& message)>;

// The dark theme in the sandbox's colours.
tui::Theme voxel_theme();
// The runtime settings of the sandbox: its theme, no runtime exit key (Esc
// pauses), key releases and focus reports asked for, the frame
// subscription (only while the game is not frozen) and `map_input` as the
// input observer.
VoxelBuilder voxel_builder(World world);
// Builds the runtime with the voxel's view and update.
VoxelRuntime build_voxel(VoxelBuilder builder, UpdateSeam seam = {});
// A runtime without a terminal, on `clock`, drawing into a width x height frame.
VoxelRuntime headless_voxel(World world, const tui::ManualClock& clock, std::uint16_t width, std::uint16_t height,
                            UpdateSeam seam = {});

// One frame tick: 1/60 s.
inline constexpr tui::Duration kFrameTick{16'666'667};

}  // namespace vantok::playground::voxel
