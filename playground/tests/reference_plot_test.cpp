// Reference frames of the function plotter: the notebook (`draw`) after a
// committed plot and the grid (`draw --grid`) with its default panels, each
// at two sizes, their cells and their pictures reduced.

#include <chrono>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vantok/tui/runtime/clock.hpp>

#include "function_plotter/grid/grid_app.hpp"
#include "function_plotter/notebook/notebook_app.hpp"
#include "reference_check.hpp"

namespace vantok::playground::function_plotter {
namespace {

using playground::reference::encode_cells;
using playground::reference::encode_rasters;
using playground::reference::expect_reference;
using playground::reference::FrameSize;
using playground::reference::size_name;

constexpr FrameSize kPlotSizes[] = {{80, 24}, {100, 32}};
const GraphicsSetting kPlotGraphics = render::RasterSupport::kitty(render::CellPixels{8, 16});

class ReferencePlot : public ::testing::TestWithParam<FrameSize> {};

// "sin(x)" committed, "x^2" typed and previewed a second later.
TEST_P(ReferencePlot, Notebook) {
  tui::ManualClock clock;
  NotebookRuntime runtime =
      start_notebook(notebook_builder(*NotebookState::create(std::nullopt, {-10, 10}), kPlotGraphics).clock(clock));
  runtime.resize(GetParam().width, GetParam().height);
  ASSERT_TRUE(runtime.step().has_value());
  const std::vector<render::Event> commit{render::PasteEvent{"sin(x)"},
                                         render::KeyEvent{render::KeyCode::Kind::Enter, {}, render::KeyEventKind::Press, {}}};
  ASSERT_TRUE(runtime.step(commit).has_value());
  // The picture's cells go out blank; the commit follows, then its message.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(runtime.step().has_value());
  const std::vector<render::Event> typed{render::PasteEvent{"x^2"}};
  ASSERT_TRUE(runtime.step(typed).has_value());
  clock.advance(std::chrono::seconds(1));
  ASSERT_TRUE(runtime.step().has_value());
  expect_reference(fmt::format("plot-notebook-{}", size_name(GetParam())),
                   encode_cells(runtime.frame()) + encode_rasters(runtime.frame(), 8, 16, 48, 16));
}

TEST_P(ReferencePlot, Grid) {
  GridRuntime runtime = build_grid_runtime(*GridState::create({}, {-10, 10}), kPlotGraphics);
  runtime.resize(GetParam().width, GetParam().height);
  ASSERT_TRUE(runtime.step().has_value());
  expect_reference(fmt::format("plot-grid-{}", size_name(GetParam())),
                   encode_cells(runtime.frame()) + encode_rasters(runtime.frame(), 8, 16, 64, 32));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReferencePlot, ::testing::ValuesIn(kPlotSizes),
                         [](const auto& info) { return size_name(info.param); });

}  // namespace
}  // namespace vantok::playground::function_plotter
