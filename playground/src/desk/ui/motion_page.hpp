#pragma once
// The motion lab: four content transitions to choose and replay on a card,
// the living orbit, and settings for reduced motion, room and floating.

#include <cstdint>

#include <vantok/tui/effect.hpp>
#include <vantok/tui/layout/grid.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

// The effect of transition `index` (0 Reveal, 1 Dissolve, 2 Sweep, 3 Type).
tui::Effect motion_effect(std::uint64_t index, const DeskPalette& palette);
// The preview's progress: 1 while quiet, else eased in and out over 1.8 s
// of motion time.
double motion_progress(const DeskApp& app);

tui::Grid motion_page(const DeskApp& app, const DeskPalette& palette);

}  // namespace vantok::playground::desk
