// The `function-plotter` subcommand: export, help, headless checks, and the
// grid and notebook apps in the terminal.

#include "function_plotter/entry.hpp"

#include <chrono>
#include <cstdio>
#include <string_view>

#include <fmt/format.h>

#include "doctor/probe.hpp"
#include "function_plotter/export.hpp"
#include "function_plotter/grid/grid_app.hpp"
#include "function_plotter/help_text.hpp"
#include "function_plotter/notebook/notebook_app.hpp"
#include "function_plotter/options.hpp"
#include "common/terminal.hpp"

namespace vantok::playground::function_plotter {
namespace {

constexpr std::pair<double, double> kDefaultXRange{-10.0, 10.0};
constexpr std::size_t kMaxGridExpressions = 6;
// As long as the pet waits for the terminal's answers.
constexpr std::chrono::milliseconds kBackendProbeTimeout{500};

Result message(std::string text) { return std::unexpected(Error::message(std::move(text))); }

Result run_headless(const PlotterOptions& o, std::pair<double, double> x_range) {
  if (o.grid) {
    auto state = GridState::create(o.expressions, x_range);
    if (!state) return message(std::move(state.error()));
    return verify_grid(std::move(*state));
  }
  auto state = NotebookState::create(o.initial_expression, x_range);
  if (!state) return message(std::move(state.error()));
  return verify_notebook_repl(std::move(*state));
}

constexpr std::string_view kChooseBackend = "select --backend kitty or --backend sixel for a verified terminal";

// The protocol the terminal answers for: Kitty first, then Sixel when its
// device attributes advertise it. A terminal that answers for neither, or
// not at all, is refused in words, as is one whose answer the probe could
// not read.
std::expected<render::RasterBackend, Error> probed_backend() {
  // Both apps run inline: their start's cursor question goes along. Both
  // end on Esc.
  const render::StartQueries start{
      .cursor_position = true,
      .quit_keys = {.exit_key = render::KeyCombination{render::KeyCode::Kind::Esc, {}}, .application = nullptr}};
  const auto kind = render::RasterCapabilities::probe_protocol(
      render::RasterBackend::Auto, doctor::probe_deadline(kBackendProbeTimeout), start);
  if (kind) {
    return *kind == render::RasterSupport::Kind::Kitty ? render::RasterBackend::Kitty : render::RasterBackend::Sixel;
  }
  const IoError::Kind why = kind.error().kind();
  if (why == IoError::Kind::Unsupported || why == IoError::Kind::TimedOut) {
    return std::unexpected(Error::message(std::string(kChooseBackend)));
  }
  return std::unexpected(
      Error::message(fmt::format("the terminal's graphics could not be probed ({}); {}", kind.error(), kChooseBackend)));
}

// The graphics the terminal run uses: the protocol given, or the one the
// terminal answers for, and the resolved cell size.
std::expected<render::RasterSupport, Error> terminal_graphics(const PlotterOptions& o) {
  render::RasterBackend backend = o.backend.value_or(render::RasterBackend::Auto);
  if (backend == render::RasterBackend::Auto) {
    auto probed = probed_backend();
    if (!probed) return std::unexpected(std::move(probed.error()));
    backend = *probed;
  }
  std::optional<render::CellPixels> given;
  if (o.cell_pixels) given = render::CellPixels{o.cell_pixels->first, o.cell_pixels->second};
  auto cell = render::CellPixels::resolve(given);
  if (!cell) return std::unexpected(Error::message(cell.error().message()));
  return backend == render::RasterBackend::Kitty ? render::RasterSupport::kitty(*cell)
                                                 : render::RasterSupport::sixel(*cell);
}

template <class Runtime>
Result run_to_end(Runtime runtime) {
  auto ran = std::move(runtime).run();
  if (!ran) return std::unexpected(Error(std::move(ran.error())));
  return {};
}

Result run_terminal(const PlotterOptions& o, std::pair<double, double> x_range) {
  if (Result guard = require_interactive_terminal(); !guard) return guard;
  auto graphics = terminal_graphics(o);
  if (!graphics) return std::unexpected(std::move(graphics.error()));
  if (o.grid) {
    auto state = GridState::create(o.expressions, x_range);
    if (!state) return message(std::move(state.error()));
    return run_to_end(build_grid_runtime(std::move(*state), *graphics));
  }
  auto state = NotebookState::create(o.initial_expression, x_range);
  if (!state) return message(std::move(state.error()));
  return run_to_end(build_notebook_runtime(std::move(*state), *graphics));
}

}  // namespace

Result run_function_plotter(std::vector<std::string> args) {
  if (!args.empty() && (args[0] == "--frames" || args[0] == "--snapshot")) return export_plot(args);
  auto options = parse_plotter_options(args);
  if (!options) return message(std::move(options.error()));
  const PlotterOptions& o = *options;
  if (o.grid && o.expressions.size() > kMaxGridExpressions) return message("--grid accepts at most six --expr panels");
  if (o.help) {
    fmt::print("{}\n", kHelpText);
    std::fflush(stdout);
    return {};
  }
  const auto x_range = o.x_range.value_or(kDefaultXRange);
  if (o.headless) return run_headless(o, x_range);
  return run_terminal(o, x_range);
}

}  // namespace vantok::playground::function_plotter
