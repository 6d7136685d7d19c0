#pragma once
// The whole desk screen, rebuilt from the state on every pass: navigation,
// header, the current page in its scroll view and the status bar, the
// floating desk above them, the toast and the modal layer on top.

#include <cstdint>

#include <vantok/tui/layout/portal.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

// Above this width the sidebar shows, else the tab strip.
inline constexpr std::uint16_t kSidebarAbove = 107;
// Below this width the page keeps 78 columns and scrolls sideways.
inline constexpr std::uint16_t kNarrowPageBelow = 84;

// The current page's content; the overview for any other id.
WidgetBox page_content(const DeskApp& app, const DeskPalette& palette);

tui::PortalHost desk_view(const DeskApp& app);

}  // namespace vantok::playground::desk
