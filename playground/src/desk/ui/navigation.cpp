/*
 * Offers the same pages in two forms, a column of rows and a strip of tabs. Both take ids and
 * titles from the page table, mark the entry whose id equals app.page, and answer a choice with
 * ShowPage. Neither changes the page itself; the mark moves when the app's page does.
 */
#include "desk/ui/navigation.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>
#include <vantok/tui/widgets/surface_row.hpp>

#include "desk/msg.hpp"
#include "desk/ui/lists.hpp"

namespace vantok::playground::desk {
namespace {

// A glyph per page, in the page table's order.
constexpr auto kGlyphs = std::to_array<std::string_view>({"◉", "⇄", "✧", "≡", "◇"});
// The sidebar indexes both tables with the same i, so a missing glyph would be read past the end.
// Only the count is checked here: when pages are reordered, the glyphs must be moved by hand.
static_assert(kGlyphs.size() == kPages.size(), "each page needs a glyph in kGlyphs");

tui::SurfaceRow nav_item(const DeskApp& app, const DeskPalette& palette, const Page& page, std::string_view glyph) {
  // The row hands its id back to the callback, so the lambda needs no capture and holds no
  // reference to page or app.
  return tui::SurfaceRow(std::string(page.id), fmt::format("{}  {}", glyph, page.title),
                         {palette.background, palette.raised, palette.ink, palette.accent},
                         [](std::string id) { return DeskMsg{msg::ShowPage{std::move(id)}}; })
      .selected(app.page == page.id)
      .reduced_motion(app.quiet);
}

tui::Panel studio_footer(const DeskPalette& palette) {
  return tui::Panel()
      .title("LOCAL STUDIO")
      .title_style(tui::ThemeStyle{palette.muted, std::nullopt, 0})
      .border(tui::BorderKind::Rounded)
      // One column less on the right leaves the 16 its longest line needs.
      .padding(0, 1, 0, 2)
      .gap(0)
      .style(tui::ThemeStyle{palette.ink, palette.surface, 0})
      .hover_style(tui::ThemeStyle{palette.accent, std::nullopt, 0})
      .child(spacer_line())
      .child(text_label("●  All calm", palette.accent))
      .child(text_label("No cloud needed.", palette.muted))
      .child(spacer_line())
      .child(text_label("Built on vantok", palette.muted))
      .child(text_label("Made, in motion", palette.muted));
}

}  // namespace

tui::Grid desk_sidebar(const DeskApp& app, const DeskPalette& palette) {
  tui::Container column(tui::FlexDirection::Column);
  column.gap = 1;
  column = std::move(column)
               .child(text_label("  ◈  N I M B R A", palette.accent, true))
               .child(text_label("  A space to build.", palette.muted))
               .child(spacer_line())
               .child(text_label("  WORKSPACE", palette.muted));
  // An index loop, because page and glyph belong together by position alone.
  for (std::size_t i = 0; i < kPages.size(); ++i) {
    column = std::move(column).child(nav_item(app, palette, kPages[i], kGlyphs[i]));
  }
  // The footer keeps 9 rows at the bottom, and the page rows get the height that is left.
  return tui::Grid()
      .columns("1fr")
      .rows("1fr 9")
      .gap(1)
      .padding(1, 1, 0, 0)
      .child(std::move(column))
      .child(studio_footer(palette));
}

tui::Tabs desk_nav_tabs(const DeskApp& app) {
  tui::Tabs tabs;
  // The loop keeps the returned vector alive until it ends, and auto& binds to its elements, so
  // their strings can be moved out instead of copied.
  for (auto& [id, title] : page_tab_entries()) tabs.tabs.push_back({std::move(id), std::move(title), false});
  tabs.selected = app.page;
  tabs.stable_key = "navigation";
  tabs.on_select = tui::handler<std::string>([](std::string id) { return DeskMsg{msg::ShowPage{std::move(id)}}; });
  return tabs;
}

}  // namespace vantok::playground::desk
