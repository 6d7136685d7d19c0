#pragma once
// The notebook: an inline read-evaluate-commit loop. A draft previews half
// a second after the last edit; Enter or F5 commits the cell (input, then
// the plot or the error) into the terminal's scrollback. ":grid" composes
// up to six panels committed together; Up and Down recall inputs.
//
// A picture covers its cells without replacing their text, and the terminal
// keeps that text under it (a selection or copy shows it). So a committed
// cell with a picture is drawn once with blank cells where the picture goes,
// and committed with the picture in the frame after.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "function_plotter/grid/grid_app.hpp"
#include "function_plotter/plot/grid_panel.hpp"
#include "vantok/tui/runtime/runtime.hpp"

namespace vantok::playground::function_plotter {

inline constexpr std::size_t kHistoryLimit = 24;
inline constexpr std::size_t kNotebookPanels = 6;
inline constexpr tui::Duration kPreviewDelay = std::chrono::milliseconds(500);
inline constexpr std::string_view kPreviewTimer = "preview";
inline constexpr std::string_view kPreviewRotationTimer = "preview-rotation";
// Fires once the frame with the blanked picture is drawn.
inline constexpr std::string_view kClearedTimer = "cleared";

struct NotebookMessage {
  enum class Kind : std::uint8_t {
    DraftChanged, Add, Submit, PreviewDue, RotationTick, Committed, HistoryPrevious, HistoryNext, Cleared,
  };
  Kind kind;
  std::string text;            // DraftChanged
  std::uint64_t generation = 0;  // PreviewDue, RotationTick

  static NotebookMessage of(Kind kind) { return {kind, {}, 0}; }
  static NotebookMessage draft_changed(std::string text) { return {Kind::DraftChanged, std::move(text), 0}; }
  static NotebookMessage timer(Kind kind, std::uint64_t generation) { return {kind, {}, generation}; }
};

struct NotebookState {
  std::optional<std::size_t> history_cursor;
  std::vector<GridPanel> panels;
  std::string draft;
  std::vector<std::string> history;
  std::string saved_draft;
  std::optional<std::string> status;
  std::optional<std::string> input_error;
  std::optional<std::string> saved_input_error;
  std::optional<tui::Instant> rotation_start;
  double rotation_base_angle = 0;
  std::uint64_t prompt_number = 1;
  std::pair<double, double> x_range{-10.0, 10.0};
  PlotBounds preview_bounds;
  std::shared_ptr<const Plot> preview;
  double angle = 0;
  std::uint64_t generation = 0;
  std::uint16_t cell_width = 8;
  std::uint16_t cell_height = 16;
  bool grid_mode = false;
  bool has_initial = false;
  bool frozen = false;
  bool clearing = false;  // frozen, the picture's cells drawn blank before the commit

  // Refuses an initial expression over 4096 bytes.
  static std::expected<NotebookState, std::string> create(std::optional<std::string> initial,
                                                          std::pair<double, double> x_range);
};

using NotebookRuntime = tui::Runtime<NotebookState, NotebookMessage>;
using NotebookBuilder = tui::RuntimeBuilder<NotebookState, NotebookMessage>;

void update_notebook(NotebookState& state, NotebookMessage message, tui::UpdateContext& context);
// The notebook's tree without the key routing.
tui::WidgetBox view_notebook(const NotebookState& state);
// The runtime's root: the tree inside `NotebookKeys`.
tui::WidgetBox notebook_view_closure(const NotebookState& state);
// A grid frame of titled `PlotPanel`s without a key callback.
tui::WidgetBox build_plot_panels(const std::vector<GridPanel>& panels, std::uint16_t cell_width,
                                 std::uint16_t cell_height, double angle, bool submitted, bool blank = false);
tui::Theme notebook_theme();
// The configured builder (a test may still change its clock), and the
// runtime it builds with the initial `Add` queued when there is an initial
// expression.
NotebookBuilder notebook_builder(NotebookState state, GraphicsSetting graphics);
NotebookRuntime start_notebook(NotebookBuilder builder);
NotebookRuntime build_notebook_runtime(NotebookState state, GraphicsSetting graphics);
// The headless check; prints its verdict on success.
Result verify_notebook_repl(NotebookState state);

}  // namespace vantok::playground::function_plotter
