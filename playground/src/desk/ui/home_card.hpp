#pragma once
// The spatial desk page: a spaced heading, the lens as a large backdrop and,
// while the floating desk is off, the button that launches it.

#include <vantok/tui/layout/grid.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

tui::Grid desk_home_card(const DeskApp& app, const DeskPalette& palette);

}  // namespace vantok::playground::desk
