#pragma once
// The two ways to the five pages: the sidebar of wide terminals and the tab
// strip of narrow ones.

#include <vantok/tui/layout/grid.hpp>
#include <vantok/tui/widgets/navigation/tabs.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

// Brand, the five page rows and the "LOCAL STUDIO" footer.
tui::Grid desk_sidebar(const DeskApp& app, const DeskPalette& palette);
// Keyed "navigation"; the current page selected.
tui::Tabs desk_nav_tabs(const DeskApp& app);

}  // namespace vantok::playground::desk
