/*
 * Builds the start page and works out its two live figures, the momentum count and the number of
 * flows. The cards are built afresh from the app on each call, and their buttons answer with
 * messages. Time enters twice: uptime drives the count's climb, and clock drives the signal strip.
 * A running flow changes the run button and the loop card together, since both look at the same
 * app.
 */
#include "desk/ui/overview_page.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <vantok/tui/easing.hpp>
#include <vantok/tui/widgets/button.hpp>
#include <vantok/tui/widgets/checkbox.hpp>

#include "desk/msg.hpp"
#include "desk/ui/flows_page.hpp"
#include "desk/ui/lists.hpp"
#include "desk/ui/scenes.hpp"

namespace vantok::playground::desk {
namespace {

// Where the climb ends, before completed runs are added. It is a double because it is scaled by
// the eased fraction.
constexpr double kMomentum = 1284;

tui::Container hero(const DeskApp& app, const DeskPalette& palette) {
  tui::Container actions(tui::FlexDirection::Row);
  actions.gap = 2;
  tui::Container column(tui::FlexDirection::Column);
  column.gap = 1;
  column.padding = {1, 0, 0, 0};
  // The run button is the one the flows page declares, so its label and disabled state agree in
  // both places. The other button names its page by id, and "desk" must match an id in the page
  // table.
  return std::move(column)
      .child(text_label("Y O U R   Q U I E T   C O R N E R", palette.accent))
      .child(text_label("Less noise. More possibility.", palette.ink, true))
      .child(fixed_label("A living space, inside your terminal.\nSmall details. A little momentum.", palette.muted))
      .child(std::move(actions)
                 .child(flow_run_button(app))
                 .child(tui::Button("Open spatial desk").key("explore").variant(tui::ButtonVariant::Outline).on_click([] {
                   return DeskMsg{msg::ShowPage{"desk"}};
                 })));
}

tui::Container orbit_column(const DeskApp& app, const DeskPalette& palette) {
  // Canvas and caption need 9 + 1 = 10 rows and fit the 12 that the welcome panel has inside its
  // frame.
  return tui::Container(tui::FlexDirection::Column)
      .child(orbit_canvas(app, palette).size(tui::SizeSpec{1.0F, std::nullopt, 9, 1, 9}))
      .child(text_label("MOVE TO BEND  ·  CLICK TO RIPPLE", palette.muted)
                 .align(tui::HAlign::Center)
                 .size(tui::SizeSpec{1.0F, std::nullopt, std::nullopt, 0, 1}));
}

tui::Grid metrics(const DeskApp& app, const DeskPalette& palette) {
  const bool quiet = app.quiet;
  // The braces fill Metric by position: title, value, caption, colour, delay. Titles double as
  // card keys, so they must differ. The delays of 80, 140 and 200 ms follow the welcome card's 0
  // and lead on to 240 and 300 in the row below, so the cards start in reading order.
  return tui::Grid()
      .columns("1fr 1fr 1fr")
      .rows("1fr")
      .gap(1)
      .child(metric_card(quiet, palette,
                         {"01 / MOMENTUM", fmt::format("{}", momentum_count(app)), "+12.8%  this week", palette.accent,
                          Millis{80}}))
      .child(metric_card(quiet, palette,
                         {"02 / FLOWS", flow_count(app), "Room for your routines", palette.calm, Millis{140}}))
      .child(metric_card(quiet, palette,
                         {"03 / FOCUS", "98.6%", "Less friction, more flow", palette.curious, Millis{200}}));
}

tui::AnimatedBox signal_card(const DeskApp& app, const DeskPalette& palette) {
  tui::Container title = tui::Container(tui::FlexDirection::Row)
                                   .child(text_label("Finding a steady rhythm", palette.ink, true))
                                   .child(growing_spacer())
                                   .child(text_label("●  SIMULATED", palette.accent));
  // The values come from the clock and the palette alone. No flow data enters the strip, which is
  // why the title row calls it simulated.
  auto strip = tui::WorldCanvas(SignalDraw{signal_values(app.clock, palette)})
                         .key("signal-canvas")
                         .size(tui::SizeSpec{1.0F, std::nullopt, 7, 1, 7})
                         .paint_mode(canvas::PaintMode::Braille);
  // Two growing spacers share the free width and spread the labels to start, middle and end. The
  // labels are fixed text and do not move with the clock.
  tui::Container axis = tui::Container(tui::FlexDirection::Row)
                            .child(text_label("00:00", palette.muted))
                            .child(growing_spacer())
                            .child(text_label("00:30", palette.muted))
                            .child(growing_spacer())
                            .child(text_label("NOW", palette.muted));
  return desk_card(app.quiet, "signal", Millis{240},
                   desk_panel(palette, "  SIGNAL / last 60 moments").child(std::move(title)).child(std::move(strip)).child(std::move(axis)));
}

tui::AnimatedBox loop_card(const DeskApp& app, const DeskPalette& palette) {
  // One flag picks the message, the gauge value and the gauge label, so they cannot disagree. When
  // idle the gauge is given 1.0 and app.progress is not read, so a value left from an earlier run
  // does not show.
  const bool running = app.running.has_value();
  tui::Panel panel =
      desk_panel(palette, "  IN THE LOOP")
          .child(spacer_line())
          .child(text_label(running ? "◌  A flow is taking shape" : "✓  All clear. Keep creating.", palette.accent))
          .child(spacer_line())
          .child(tui::Gauge(running ? app.progress : 1.0, 24).label(running ? "Working locally" : "Workspace ready"))
          .child(spacer_line())
          .child(text_label(fmt::format("{} session runs completed", app.completed), palette.muted))
          .child(spacer_line())
          .child(tui::Button("View all flows  →").key("view-flows").variant(tui::ButtonVariant::Outline).on_click([] {
            return DeskMsg{msg::ShowPage{"flows"}};
          }));
  return desk_card(app.quiet, "activity", Millis{300}, std::move(panel));
}

}  // namespace

std::uint32_t momentum_count(const DeskApp& app) {
  double count = kMomentum;
  // While quiet the count skips the climb and starts at its end: with 3 completed runs the card
  // shows 1284 + 3 = 1287 from the first frame.
  if (!app.quiet) {
    // The cap holds the fraction at 1 once the climb is over, however long the app runs.
    const double t = std::min(app.uptime / kMomentumSeconds, 1.0);
    count = tui::Easing::ease_out().apply(t) * kMomentum;
  }
  // The fraction is dropped, so 963.7 shows as 963. The clamp comes before the cast because
  // converting a double outside the target's range is undefined behaviour. Every 32-bit value fits
  // a double exactly, so the upper bound is not rounded.
  const double clamped = std::clamp(std::trunc(count), 0.0, double{std::numeric_limits<std::uint32_t>::max()});
  // Unsigned addition, as the count is shown.
  return static_cast<std::uint32_t>(clamped) + app.completed;
}

// Pads but never cuts: 3 flows give "03", 12 give "12" and 120 give "120".
std::string flow_count(const DeskApp& app) { return fmt::format("{:02}", app.flows.size()); }

tui::Grid overview_page(const DeskApp& app, const DeskPalette& palette) {
  tui::Grid welcome =
      tui::Grid().columns("1.25fr 1fr").rows("1fr").gap(1).child(hero(app, palette)).child(orbit_column(app, palette));
  // A metric card needs 5 of the middle row's 6 lines: the frame's 2, a spacer, the value and the
  // caption.
  return tui::Grid()
      .columns("1fr")
      .rows("14 6 13")
      .gap(1)
      .child(desk_card(app.quiet, "welcome", Millis{0}, desk_panel(palette, "  HELLO, EXPLORER").child(std::move(welcome))))
      .child(metrics(app, palette))
      .child(tui::Grid()
                 .columns("1.5fr 1fr")
                 .rows("1fr")
                 .gap(1)
                 .child(signal_card(app, palette))
                 .child(loop_card(app, palette)));
}

}  // namespace vantok::playground::desk
