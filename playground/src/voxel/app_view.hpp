#pragma once
// The voxel app's view: the first-person view over the whole screen and,
// while paused or in the field guide, the guide panel centred above it.

#include <vantok/tui/widget.hpp>

#include "voxel/world.hpp"

namespace vantok::playground::voxel {

tui::WidgetBox voxel_view(const World& world);

}  // namespace vantok::playground::voxel
