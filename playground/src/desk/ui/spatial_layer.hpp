#pragma once
// The floating spatial desk over the workspace: a window host holding the
// lens and signal windows, and the dock while the desk is enabled.

#include <vantok/tui/layout/overlay.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

tui::Overlay spatial_desk_layer(WidgetBox workspace, const DeskApp& app, const DeskPalette& palette);

}  // namespace vantok::playground::desk
