/*
 * Turns figures and the page table into ready widgets and entries. Both page lists walk kPages in
 * order, so a page added there turns up in the command palette and in the tabs without a change
 * here.
 */
#include "desk/ui/lists.hpp"

#include <fmt/format.h>

namespace vantok::playground::desk {

tui::AnimatedBox metric_card(bool quiet, const DeskPalette& palette, Metric metric) {
  // The title is passed without a move because the return below still needs it as the card's key.
  // Value and caption have no later use.
  tui::Panel panel = desk_panel(palette, metric.title)
                         .child(spacer_line())
                         .child(text_label(std::move(metric.value), metric.value_color, true))
                         .child(text_label(std::move(metric.caption), palette.muted));
  return desk_card(quiet, std::move(metric.title), metric.delay, std::move(panel));
}

tui::PaletteEntry explore_entry(const Page& page) {
  return tui::PaletteEntry::create(std::string(page.id), fmt::format("Explore / {}", page.title));
}

std::vector<tui::PaletteEntry> page_palette_entries() {
  std::vector<tui::PaletteEntry> entries;
  for (const Page& page : kPages) entries.push_back(explore_entry(page));
  return entries;
}

std::vector<std::pair<std::string, std::string>> page_tab_entries() {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const Page& page : kPages) entries.emplace_back(page.id, page.title);
  return entries;
}

}  // namespace vantok::playground::desk
