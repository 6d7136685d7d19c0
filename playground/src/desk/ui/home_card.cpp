/*
 * Builds the launch page as a single column of heading, lens canvas and launch row. The builders
 * only read the app. The button hands back a ToggleDesk message instead of switching the desk
 * itself, and app.desk.enabled decides whether the button is there on the next build.
 */
#include "desk/ui/home_card.hpp"

#include <vantok/tui/widgets/button.hpp>

#include "desk/msg.hpp"
#include "desk/ui/scenes.hpp"

namespace vantok::playground::desk {
namespace {

WidgetBox launch_row(const DeskApp& app, const DeskPalette& palette) {
  // An empty spacer stands in for the row, so the grid still gets its third child for the third
  // track.
  if (app.desk.enabled) return tui::box_widget(tui::Spacer(tui::SizeSpec{}));
  tui::Container row(tui::FlexDirection::Row);
  row.gap = 2;
  return tui::box_widget(
      std::move(row)
          .child(tui::Button("Launch floating desk  ↗")
                     .key("launch-desk")
                     .variant(tui::ButtonVariant::Primary)
                     .focusable(true)
                     .on_click([] { return DeskMsg{msg::Desk{desktop_msg::ToggleDesk{}}}; }))
          .child(text_label("F5 anywhere · click the field to send a pulse", palette.muted)));
}

}  // namespace

tui::Grid desk_home_card(const DeskApp& app, const DeskPalette& palette) {
  tui::Container heading(tui::FlexDirection::Column);
  heading.gap = 1;
  // The heading fills its 5 rows exactly: three one-line labels plus two gaps of 1.
  return tui::Grid()
      .columns("1fr")
      .rows("5 1fr 3")
      .gap(0)
      .child(std::move(heading)
                 .child(text_label("S P A T I A L   D E S K", palette.accent))
                 .child(text_label("A little freedom. Another dimension.", palette.ink, true))
                 .child(text_label("Drag a title. Stretch a corner. Make room for possibility.", palette.muted)))
      .child(lens_canvas(app, palette, true).key("desk-backdrop"))
      .child(launch_row(app, palette));
}

}  // namespace vantok::playground::desk
