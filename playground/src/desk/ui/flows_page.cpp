/*
 * Builds the flows page from DeskApp on each call and keeps no state of its own. The filter, the
 * table and the buttons send messages back, and the next view shows what desk_update made of them.
 * The table and the inspector are linked through the selected id, except that a running flow takes
 * over the inspector. Progress is turned into finished steps by steps_done, which drives the marks
 * in the step list.
 */
#include "desk/ui/flows_page.hpp"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>

#include <fmt/format.h>
#include <vantok/tui/drawing.hpp>
#include <vantok/tui/widgets/checkbox.hpp>
#include <vantok/tui/widgets/content_viewer.hpp>
#include <vantok/tui/widgets/controls/text_input.hpp>

#include "desk/msg.hpp"
#include "desk/update.hpp"

namespace vantok::playground::desk {
namespace {

// The count is tied to the 4 in steps_done, which scales progress by it and returns it for an idle
// desk; change them together.
constexpr std::array<std::string_view, 4> kSteps{"Collect the little things", "Find a clearer shape",
                                                 "Bring it all together", "Leave something useful"};

tui::TableColumn column(std::string title, std::string key, std::uint16_t width, tui::ColumnAlign align) {
  tui::TableColumn c = tui::TableColumn::create(std::move(title));
  c.name = std::move(key);
  c.width = width;
  c.align = align;
  return c;
}

tui::DataTable flows_table(const DeskApp& app) {
  tui::DataTable table;
  table.columns = {column("Flow", "name", 24, tui::ColumnAlign::Left),
                   column("Trigger", "trigger", 13, tui::ColumnAlign::Left),
                   column("Runs", "runs", 5, tui::ColumnAlign::Right)};
  // All flows are handed over unfiltered and unsorted; the table gets the filter text and sort
  // order as settings.
  table.rows = flow_table_rows(app.flows);
  table.filter = app.filter;
  // This has to match the key of a column above, not its title.
  table.sort_column = "name";
  table.sort_descending = app.sort_desc;
  table.active = std::optional<std::string>(app.selected);
  table.empty_text = "Nothing here yet. Try another search.";
  table.height = 12;
  table.border = std::nullopt;
  // The widget is made anew for every view, so a fixed key gives it an identity from one view to
  // the next.
  table.stable_key = "flows-table";
  const auto select = [](std::string id) { return DeskMsg{msg::SelectFlow{std::move(id)}}; };
  // Highlighting and activating send the same message, so moving through the rows already updates
  // the inspector without Enter.
  table.on_highlight = tui::handler<std::string>(select);
  table.on_activate = tui::handler<std::string>(select);
  return table;
}

tui::Container filter_row(const DeskApp& app) {
  tui::TextInput input(app.filter);
  input.placeholder = "Filter flows...";
  input.stable_key = "flow-filter";
  input.on_change = tui::handler<std::string>([](std::string text) { return DeskMsg{msg::SetFilter{std::move(text)}}; });
  tui::Container row(tui::FlexDirection::Row);
  row.gap = 1;
  // The button's label shows the order in force, not the one a click would bring: "Z ↓ A" while
  // descending.
  return std::move(row).child(std::move(input)).child(
      tui::Button(app.sort_desc ? "Z ↓ A" : "A ↑ Z").key("sort").variant(tui::ButtonVariant::Secondary).on_click([] {
        return DeskMsg{msg::ToggleSort{}};
      }));
}

tui::LogView activity_log(const DeskApp& app) {
  std::vector<tui::LogEntry> lines;
  lines.reserve(app.activity.size());
  for (const ActivityEntry& entry : app.activity) lines.push_back({entry.text, entry.tone});
  return tui::LogView(std::move(lines), 6).key("flow-log").inks(desk_log_inks(app.theme));
}

}  // namespace

const Flow& inspected_flow(const DeskApp& app) {
  // A running flow is shown even when another row is selected. An id that matches no flow falls
  // back to the first one, which relies on the list never being empty.
  const Flow* flow = find_flow(app.flows, app.running.value_or(app.selected));
  return flow != nullptr ? *flow : app.flows.front();
}

std::uint32_t steps_done(const DeskApp& app) {
  // With nothing running all four steps count as done, so an idle inspector shows four check marks
  // whatever progress holds.
  if (!app.running) return 4;
  // Rounds down, so a step counts only once it is complete: progress 0.6 gives 2.4 and so 2, and
  // 1.0 gives 4.
  const double steps = std::floor(app.progress * 4);
  if (!(steps > 0)) return 0;  // negative or not a number
  // The cap comes before the cast because converting a double beyond the target's range is
  // undefined behaviour.
  return steps >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                            : static_cast<std::uint32_t>(steps);
}

std::vector<tui::TableRow> flow_table_rows(const std::vector<Flow>& flows) {
  std::vector<tui::TableRow> rows;
  rows.reserve(flows.size());
  // The id identifies the row and is not shown; the cells must follow the column order of
  // flows_table, which is name, trigger, runs.
  for (const Flow& flow : flows) rows.push_back({flow.id, {flow.name, flow.trigger, fmt::format("{}", flow.runs)}, false});
  return rows;
}

tui::Button flow_run_button(const DeskApp& app) {
  // The button is disabled while a flow runs, so it can't ask for a second run on top of the
  // first.
  const bool running = app.running.has_value();
  return tui::Button(running ? "Running..." : "Run flow  >")
      .key("run")
      .variant(tui::ButtonVariant::Primary)
      .focusable(true)
      .disabled(running)
      .on_click([] { return DeskMsg{msg::RunFlow{}}; });
}

tui::Container flow_inspector(const DeskApp& app, const DeskPalette& palette) {
  const std::uint32_t done = steps_done(app);
  tui::Container column(tui::FlexDirection::Column);
  // Here child is called on an rvalue, so the container is moved through the chain and has to be
  // assigned back before it is used again.
  column = std::move(column)
               .child(text_label(inspected_flow(app).name, palette.ink, true))
               .child(text_label("A complete local simulation", palette.muted))
               .child(spacer_line());
  for (std::uint32_t k = 0; k < kSteps.size(); ++k) {
    // Steps before done are checked, the one at done is in progress and the rest wait. With done
    // at 2, steps 01 and 02 get "✓", 03 gets "◌" and 04 gets "·". With done at 4 no step is in
    // progress.
    const std::string_view mark = k < done ? "✓" : k == done ? "◌" : "·";
    column = std::move(column).child(
        text_label(fmt::format("{}  {:02}  {}", mark, k + 1, kSteps[k]), k <= done ? palette.accent : palette.muted));
  }
  return std::move(column)
      .child(spacer_line())
      .child(tui::Gauge(app.progress, 24).label(app.running ? "In progress" : "Ready when you are"))
      .child(spacer_line())
      .child(flow_run_button(app));
}

tui::Grid flows_page(const DeskApp& app, const DeskPalette& palette) {
  // Passed to every card along with its time, so the reduced-motion setting reaches all three.
  const bool quiet = app.quiet;
  tui::Panel flows = desk_panel(palette, "  YOUR FLOWS")
                         .child(filter_row(app))
                         .child(spacer_line())
                         .child(flows_table(app))
                         .child(text_label("↑ ↓ inspect  ·  Enter select", palette.muted));
  // The rows have fixed heights: 4 + 21 + 8 and two gaps of 1 make 35 lines. The middle row is
  // split 1.3 to 1, which gives the table about 57 percent of the width.
  return tui::Grid()
      .columns("1fr")
      .rows("4 21 8")
      .gap(1)
      .child(page_heading(palette, "Good things, on repeat.", "Find a flow, give it a nudge, and watch it come together."))
      .child(tui::Grid()
                 .columns("1.3fr 1fr")
                 .rows("1fr")
                 .gap(1)
                 .child(desk_card(quiet, "flows", Millis{0}, std::move(flows)))
                 .child(desk_card(quiet, "journey", Millis{100},
                                  desk_panel(palette, "  THE JOURNEY").child(flow_inspector(app, palette)))))
      .child(desk_card(quiet, "log", Millis{180}, desk_panel(palette, "  RECENT ACTIVITY").child(activity_log(app))));
}

}  // namespace vantok::playground::desk
