#pragma once
// The flows page: a searchable, sortable table of the flows, an inspector
// that simulates a run step by step, and the recent activity.

#include <cstdint>
#include <vector>

#include <vantok/tui/layout/grid.hpp>
#include <vantok/tui/widgets/button.hpp>
#include <vantok/tui/widgets/collections/data_table.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

// The running flow, else the selected one, else the first.
const Flow& inspected_flow(const DeskApp& app);
// Steps done of four: floor(progress × 4) during a run, 4 when idle.
std::uint32_t steps_done(const DeskApp& app);

std::vector<tui::TableRow> flow_table_rows(const std::vector<Flow>& flows);
// "Run flow  >", or "Running..." and disabled during a run.
tui::Button flow_run_button(const DeskApp& app);
tui::Container flow_inspector(const DeskApp& app, const DeskPalette& palette);
tui::Grid flows_page(const DeskApp& app, const DeskPalette& palette);

}  // namespace vantok::playground::desk
