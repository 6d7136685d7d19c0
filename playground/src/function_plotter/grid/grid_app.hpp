#pragma once
// The grid app: one to six independent plots side by side in the inline
// viewport; 3D panels turn until Enter or F5 freezes and commits the grid.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "function_plotter/plot/grid_panel.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "vantok/tui/runtime/runtime.hpp"

namespace vantok::playground::function_plotter {

inline constexpr std::array<std::string_view, 4> GRID_PRESETS{
    "surface(sin(x)*cos(y), -pi, pi, -pi, pi)",
    "param3(cos(t), sin(t), t/4, 0, 6*pi)",
    "param3((2+cos(3*t))*cos(2*t), (2+cos(3*t))*sin(2*t), sin(3*t), 0, 2*pi)",
    "polar(2*cos(5*theta), 0, 2*pi)",
};
inline constexpr std::string_view kGridRotationTimer = "grid-rotation";
inline constexpr double kTurnRate = 0.6;  // radians per second
inline constexpr tui::Duration kRotationTick = std::chrono::milliseconds(50);

enum class GridMessage : std::uint8_t { Tick = 0, Submit = 1, Committed = 2 };

struct GridState {
  std::vector<GridPanel> panels;
  std::optional<tui::Instant> rotation_start;
  double angle = 0;
  std::uint16_t cell_width = 8;
  std::uint16_t cell_height = 16;
  bool frozen = false;

  // No texts: the four presets. Errors name the panel.
  static std::expected<GridState, std::string> create(const std::vector<std::string>& texts,
                                                      std::pair<double, double> x_range);
  bool has_spatial_panel() const;
};

// The graphics a terminal run uses; none for headless checks.
using GraphicsSetting = std::optional<render::RasterSupport>;
using GridRuntime = tui::Runtime<GridState, GridMessage>;

// The turn after `elapsed` at 0.6 rad/s, in [0, 2π).
double rotation_angle(tui::Duration elapsed);
void update_grid(GridState& state, GridMessage message, tui::UpdateContext& context);
tui::WidgetBox view_grid(const GridState& state);
GridRuntime build_grid_runtime(GridState state, GraphicsSetting graphics);
// The headless check; prints its verdict on success.
Result verify_grid(GridState state);

}  // namespace vantok::playground::function_plotter
