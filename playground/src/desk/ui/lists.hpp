#pragma once
// Builders used in several places: the overview's figure cards and the page
// table as command-palette entries and as navigation entries.

#include <string>
#include <utility>
#include <vector>

#include <vantok/tui/widgets/animated_box.hpp>
#include <vantok/tui/widgets/navigation/command_palette.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

struct Metric {
  std::string title;  // also the card's key
  std::string value;
  std::string caption;
  tui::TuiColor value_color;
  Millis delay{0};
};

tui::AnimatedBox metric_card(bool quiet, const DeskPalette& palette, Metric metric);

// "Explore / {title}" under the page's id.
tui::PaletteEntry explore_entry(const Page& page);
std::vector<tui::PaletteEntry> page_palette_entries();
// (id, title) of the five pages, in table order.
std::vector<std::pair<std::string, std::string>> page_tab_entries();

}  // namespace vantok::playground::desk
