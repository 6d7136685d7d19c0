/*
 * Builds the grid's state from plot texts, drives it with messages and runs a headless check on
 * it. Tick sets the angle and asks for the next tick, Submit freezes the grid and requests a
 * commit, and Committed quits. The view is rebuilt from the state alone, so the angle, cell size
 * and frozen flag reach the panels only through it. The runtime must be sent one Tick after it is
 * built, or nothing ever starts to turn.
 */
#include "function_plotter/grid/grid_app.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <numbers>

#include <fmt/format.h>

#include "function_plotter/grid/grid_frame.hpp"
#include "function_plotter/plot_widgets.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/tui/widgets/label.hpp"

namespace vantok::playground::function_plotter {
namespace {

// The error text in `create` spells this limit out in words, so the two change together.
constexpr std::size_t kMaxPanels = 6;

void check(bool condition, std::string_view what) {
  if (!condition) panic("grid check failed: {}", what);
}

// The distinct pictures the frame holds.
std::vector<render::Raster> grid_frame_rasters(const render::Buffer& frame) {
  std::vector<render::Raster> rasters;
  for (std::uint16_t y = 0; y < frame.height(); ++y) {
    for (std::uint16_t x = 0; x < frame.width(); ++x) {
      const render::RasterFragment* fragment = frame.raster_at(x, y);
      if (fragment == nullptr) continue;
      // One picture covers many cells, and each cell's fragment leads back to it; comparing
      // identities keeps a single entry per picture without comparing pixels.
      const auto same = [&](const render::Raster& r) { return r.identity() == fragment->raster.identity(); };
      if (std::ranges::none_of(rasters, same)) rasters.push_back(fragment->raster);
    }
  }
  return rasters;
}

// Each panel shows its own plot: some picture on the frame is exactly that
// plot drawn at the picture's size.
void check_panels_show_their_plots(const GridState& state, const render::Buffer& frame) {
  const std::vector<render::Raster> rasters = grid_frame_rasters(frame);
  for (std::size_t i = 0; i < state.panels.size(); ++i) {
    const GridPanel& panel = state.panels[i];
    const bool shown = std::ranges::any_of(rasters, [&](const render::Raster& r) {
      // The plot is drawn again at the picture's own size and compared pixel for pixel, so
      // `state.angle` must still be the angle the frame was drawn with. A failed render counts as
      // no match.
      auto own = panel.plot->render(panel.bounds, r.width(), r.height(), state.angle);
      return own && own->pixels() == r.pixels();
    });
    if (!shown) panic("grid check failed: panel {} does not show its own plot", i + 1);
  }
}

}  // namespace

// Parses the panels in order and stops at the first one that fails. Panel numbers start at 1, so
// the second text is reported as panel 2. Too many texts are refused before any is parsed.
std::expected<GridState, std::string> GridState::create(const std::vector<std::string>& texts,
                                                        std::pair<double, double> x_range) {
  std::vector<std::string> chosen = texts;
  if (chosen.empty()) chosen.assign(GRID_PRESETS.begin(), GRID_PRESETS.end());
  if (chosen.size() > kMaxPanels) return std::unexpected(std::string("--grid accepts one to six panels"));
  GridState state;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    auto panel = parse_panel(chosen[i], i + 1, x_range.first, x_range.second);
    if (!panel) return std::unexpected(std::move(panel.error()));
    state.panels.push_back(std::move(*panel));
  }
  return state;
}

bool GridState::has_spatial_panel() const {
  for (const GridPanel& panel : panels) {
    if (panel.plot->is_spatial()) return true;
  }
  return false;
}

// The angle comes from the time since the start and not from a sum of ticks, so late ticks do not
// slow the turn. The fraction of a second is counted in nanoseconds. For example, 12.5 s gives 12
// + 0.5, times 0.6 is 7.5 rad, and less one turn about 1.217.
double rotation_angle(tui::Duration elapsed) {
  // `fmod` keeps the sign of its first argument, so a negative time would give an angle below
  // zero.
  if (elapsed < tui::Duration::zero()) elapsed = tui::Duration::zero();
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const double seconds =
      static_cast<double>(whole.count()) + static_cast<double>((elapsed - whole).count()) / 1'000'000'000.0;
  return std::fmod(seconds * kTurnRate, 2 * std::numbers::pi);
}

void update_grid(GridState& state, GridMessage message, tui::UpdateContext& context) {
  switch (message) {
    case GridMessage::Tick:
      // Returning without a new timer ends the chain of ticks: a flat grid stops after its first
      // Tick, and a Tick still queued after Submit cannot move the frozen picture.
      if (state.frozen || !state.has_spatial_panel()) return;
      // The clock starts at the first Tick handled, not when the state is created, so the turn
      // begins at angle 0.
      if (!state.rotation_start) state.rotation_start = context.now;
      state.angle = rotation_angle(context.now - *state.rotation_start);
      context.command(tui::RuntimeCommand::timer(std::string(kGridRotationTimer), kRotationTick, GridMessage::Tick));
      return;
    case GridMessage::Submit:
      // A second Enter must not request a second commit.
      if (state.frozen) return;
      state.frozen = true;
      context.command(tui::RuntimeCommand::cancel_timer(std::string(kGridRotationTimer)));
      // Quitting waits for the Committed message that this request carries.
      context.command(tui::RuntimeCommand::commit(GridMessage::Committed));
      return;
    case GridMessage::Committed:
      context.command(tui::RuntimeCommand::quit());
      return;
  }
}

// Children go in as pairs, title then plot; `grid_placements` relies on even indices being titles
// and odd ones plots.
tui::WidgetBox view_grid(const GridState& state) {
  std::vector<tui::WidgetBox> children;
  for (std::size_t i = 0; i < state.panels.size(); ++i) {
    const GridPanel& panel = state.panels[i];
    children.push_back(tui::box_widget(
        tui::Label(fmt::format("Panel {} · {}", i + 1, panel.plot->is_spatial() ? "3D" : "2D"))));
    children.push_back(tui::box_widget(
        PlotPanel(PlotView{panel.plot, panel.bounds, state.angle, state.cell_width, state.cell_height})));
  }
  GridFrame<GridMessage>::KeyCallback submit = [](const render::KeyEvent&, tui::EventCtx&) {
    return GridMessage::Submit;
  };
  return tui::box_widget(GridFrame<GridMessage>(std::move(children), std::move(submit), state.frozen));
}

GridRuntime build_grid_runtime(GridState state, GraphicsSetting graphics) {
  if (graphics) {
    // The cell size has to be set before the state moves into the builder. Without graphics the
    // defaults of 8 × 16 stay.
    state.cell_width = graphics->cell_pixels.width;
    state.cell_height = graphics->cell_pixels.height;
  }
  auto builder = tui::RuntimeBuilder<GridState, GridMessage>(std::move(state))
                     .inline_mode(true)
                     .mouse_capture(false)
                     .exit_key(tui::ExitKeySetting::code(render::KeyCode::Kind::Esc))
                     .frame_interval(std::chrono::milliseconds(16))
                     .animation_speed(1.0)
                     .animations_enabled(false)
                     .fixed_step(false);
  // A new builder, never assigned to itself: the setters hand back the builder they were called on.
  auto configured = graphics ? std::move(builder).raster(render::RasterRequest::inline_session(*graphics))
                             : std::move(builder);
  GridRuntime runtime = std::move(configured).build(view_grid, update_grid);
  // The first link of the tick chain; each later Tick is requested by the one before it.
  if (!runtime.sender().send(GridMessage::Tick)) panic("runtime is alive");
  return runtime;
}

// Three steps: the first draws the panels, the second handles Submit and commits, the third lets
// the Committed message through. Runtime errors are returned, while a failed check panics.
Result verify_grid(GridState state) {
  GridRuntime runtime = build_grid_runtime(std::move(state), std::nullopt);
  runtime.resize(100, 32);
  auto first = runtime.step();
  if (!first) return std::unexpected(Error(std::move(first.error())));
  check(runtime.frame().has_raster_content(), "the panels are drawn as raster graphics");
  // Done before the next step, since a Tick handled there could change the angle the comparison
  // uses.
  check_panels_show_their_plots(runtime.state(), runtime.frame());
  if (!runtime.sender().send(GridMessage::Submit)) return std::unexpected(Error::message("the grid runtime is gone"));
  auto submitted = runtime.step();
  if (!submitted) return std::unexpected(Error(std::move(submitted.error())));
  check(submitted->committed, "Enter commits the frame");
  check(runtime.state().frozen, "the submitted grid is frozen");
  auto last = runtime.step();
  if (!last) return std::unexpected(Error(std::move(last.error())));
  fmt::print("Grid passed: independent panels, raster preview and frozen commit\n");
  std::fflush(stdout);
  return {};
}

}  // namespace vantok::playground::function_plotter
