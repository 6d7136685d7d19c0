#pragma once
// The start page: a hero with the orbit, three figure cards, the signal
// strip and a card about flow runs.

#include <cstdint>
#include <string>

#include <vantok/tui/layout/grid.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

// 0 → 1284 eased out over the first 1.4 s of uptime (at once while quiet),
// plus the completed runs.
std::uint32_t momentum_count(const DeskApp& app);
// The number of flows in at least two digits.
std::string flow_count(const DeskApp& app);

tui::Grid overview_page(const DeskApp& app, const DeskPalette& palette);

}  // namespace vantok::playground::desk
