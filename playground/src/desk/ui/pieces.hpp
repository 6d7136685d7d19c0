#pragma once
// What every desk page shares: the page title, the header row, the page
// heading, the spacer line, the page panel and the animated card.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <vantok/tui/layout/grid.hpp>
#include <vantok/tui/timeline.hpp>
#include <vantok/tui/widget.hpp>
#include <vantok/tui/widgets/animated_box.hpp>
#include <vantok/tui/widgets/container.hpp>
#include <vantok/tui/widgets/label.hpp>
#include <vantok/tui/widgets/panel.hpp>
#include <vantok/tui/widgets/spacer.hpp>

#include "desk/state.hpp"
#include "desk/ui/palette.hpp"

namespace vantok::playground::desk {

using tui::WidgetBox;
using Millis = std::chrono::milliseconds;

// The title of page `id`; "Overview" for an id that is not a page.
std::string_view page_title(std::string_view id);

// "  studio  /  {title}", then the float, commands, palette and new-flow
// buttons at the right edge; three rows high.
tui::Container desk_header(const DeskApp& app, const DeskPalette& palette);

// A bold headline in ink over a line in muted.
tui::Container page_heading(const DeskPalette& palette, std::string headline, std::string line);

// One blank row in a column.
tui::Spacer spacer_line();
// Takes the free space along its container's axis.
tui::Spacer growing_spacer();

// A label in `color`, sized from its text.
tui::Label text_label(std::string text, tui::TuiColor color, bool bold = false);
// A label of fixed size: its widest line (tabs as 4 columns) × its lines.
tui::Label fixed_label(std::string text, tui::TuiColor color);

// A word-wrapped label two rows high, its text's width preferred.
tui::Label wrapped_label(std::string text, tui::TuiColor color);

// The panel every page uses: rounded, ink on surface, accent border.
tui::Panel desk_panel(const DeskPalette& palette, std::string title);

// The desk's entrance: 550 ms of cubic-bezier(.22, 1, .36, 1) after `delay`;
// both 0 while quiet.
tui::Timeline entrance(bool quiet, Millis delay);
// `panel` entering after `delay`; the same timeline is its exit, so a card
// that leaves the tree goes on being drawn until it has run.
tui::AnimatedBox desk_card(bool quiet, std::string key, Millis delay, tui::Panel panel);

}  // namespace vantok::playground::desk
