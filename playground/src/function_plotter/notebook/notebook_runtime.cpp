/*
 * Sets up the notebook's theme and runtime, and plays a scripted session against it without a
 * terminal. The builder receives the state, the start function joins it to the view and update
 * functions and queues the initial expression, and the check then advances the runtime one step at
 * a time. After each step it reads the state and the frame, so the expectations depend on the
 * exact number of steps. Runtime errors come back as results, while a failed expectation panics.
 */
#include <cmath>
#include <cstdio>
#include <numbers>

#include <fmt/format.h>

#include "function_plotter/notebook/notebook_app.hpp"
#include "function_plotter/plot/frame.hpp"
#include "common/frame_text.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::playground::function_plotter {
namespace {

using Kind = NotebookMessage::Kind;

// Both types must be printable by the formatter as well as comparable, because the message shows
// the two values.
template <class A, class B>
void check_equal(const A& actual, const B& expected, std::string_view what) {
  if (!(actual == expected)) panic("notebook check failed: {}: got {}, expected {}", what, actual, expected);
}
void check(bool condition, std::string_view what) {
  if (!condition) panic("notebook check failed: {}", what);
}

render::Event paste(std::string text) { return render::PasteEvent{std::move(text)}; }
render::Event press(render::KeyCode code) { return render::KeyEvent{code, {}, render::KeyEventKind::Press, {}}; }

// Advances the runtime once with the given events and wraps its error, so callers can pass it
// straight on.
std::expected<tui::StepOutcome, Error> step(NotebookRuntime& runtime, std::vector<render::Event> events = {}) {
  auto outcome = runtime.step(events);
  if (!outcome) return std::unexpected(Error(std::move(outcome.error())));
  return *outcome;
}

// The placeholder lets a missing focus show up in the failure message as an ordinary mismatch.
std::string focused(const NotebookRuntime& runtime) { return std::string(runtime.focused_key().value_or("(none)")); }

// Returns the first picture in row order, or null if there is none. The pointer leads into the
// frame's own data, so use it before the runtime steps again.
const render::Raster* committed_raster(const render::Buffer& frame) {
  for (std::uint16_t y = 0; y < frame.height(); ++y) {
    for (std::uint16_t x = 0; x < frame.width(); ++x) {
      if (const render::RasterFragment* fragment = frame.raster_at(x, y)) return &fragment->raster;
    }
  }
  return nullptr;
}

// Compares squared distances, so no root is needed. Differences of 20 in each channel give 1200,
// below 1600, and count as near; 30 in two channels gives 1800 and does not.
bool near_series_colour(render::Rgb a, render::Rgb b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db < 40 * 40;
}

// The committed picture's first curve, sin(x) over the x-range, rises and
// falls as sin does from left to right: its height in each pixel column
// correlates with sin at that column's x (about 1 when drawn right, about −1
// when mirrored). Ranges too narrow for sin to vary, or so wide that a pixel
// column spans whole periods, cannot show it and are not checked.
void check_sine_runs_left_to_right(const render::Buffer& frame, std::string_view source,
                                   std::pair<double, double> range) {
  const auto [x_min, x_max] = range;
  // Written as a negated comparison so that a NaN width also leaves here. A width of 64 holds
  // about ten periods of the sine.
  if (!(x_max - x_min <= 64.0)) return;
  double lowest = 1, highest = -1;
  for (int i = 0; i <= 100; ++i) {
    // Samples 101 points to see how far the sine really moves. From 0 to 0.2 it rises by only
    // about 0.2, under the 0.5 needed, so that range is skipped.
    const double v = std::sin(x_min + (x_max - x_min) * i / 100.0);
    lowest = std::min(lowest, v), highest = std::max(highest, v);
  }
  if (!(highest - lowest >= 0.5)) return;
  const render::Raster* raster = committed_raster(frame);
  if (raster == nullptr) panic("notebook check failed: no picture of {:?}", source);
  std::vector<std::pair<double, double>> columns;  // pixel column, mean height of the curve
  for (std::uint32_t x = 0; x < raster->width(); ++x) {
    double sum = 0;
    int count = 0;
    for (std::uint32_t y = 0; y < raster->height(); ++y) {
      // Pixel rows count downwards, so the row is subtracted to make a higher point a larger
      // value: rows 10, 11 and 12 average to −11. Only pixels near the first series' colour count.
      if (near_series_colour(raster->pixel(x, y), SERIES_COLOURS[0])) sum -= y, ++count;
    }
    if (count > 0) columns.emplace_back(x, sum / count);
  }
  // A correlation over a handful of columns would say little, so too few is itself a failure.
  if (columns.size() < 16) panic("notebook check failed: the sine of {:?} shows in {} pixel columns", source, columns.size());
  // Lit columns from the first to the last span the x-range.
  const double left = columns.front().first, right = columns.back().first;
  double s_mean = 0, h_mean = 0;
  std::vector<double> sines;
  for (const auto& [x, h] : columns) {
    // Maps a pixel column back to its x. With lit columns from 40 to 440 and a range of −10 to 10,
    // column 140 is a quarter of the way, so x is −5 and the sine about 0.96.
    sines.push_back(std::sin(x_min + (x_max - x_min) * (x - left) / std::max(right - left, 1.0)));
    s_mean += sines.back();
    h_mean += h;
  }
  s_mean /= static_cast<double>(columns.size());
  h_mean /= static_cast<double>(columns.size());
  double sh = 0, ss = 0, hh = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    // Taking deviations from the two means removes the curve's vertical position, and dividing by
    // both spreads below removes its scale, so pixel heights can be compared with sine values
    // directly.
    const double ds = sines[i] - s_mean, dh = columns[i].second - h_mean;
    sh += ds * dh, ss += ds * ds, hh += dh * dh;
  }
  // The floor keeps a flat curve from dividing zero by zero: its correlation becomes 0 and fails
  // the test below.
  const double correlation = sh / std::sqrt(std::max(ss * hh, 1e-12));
  // The negated form also fails on NaN, which `correlation <= 0.5` would let through.
  if (!(correlation > 0.5)) {
    panic("notebook check failed: the sine of {:?} follows sin(x) from left to right with correlation {:.2f} (above 0.5)",
          source, correlation);
  }
}

}  // namespace

tui::Theme notebook_theme() {
  using P = tui::PaletteStyle;
  tui::Theme theme = tui::Theme::dark();
  for (P p : {P::input, P::input_focused, P::base}) theme.style(p).bg.reset();
  // With no background of its own the text takes the terminal's foreground: the
  // dark theme's near-white would vanish on a light terminal.
  for (P p : {P::input, P::input_focused, P::base, P::text}) theme.style(p).fg.reset();
  // Copied after the resets above, so the inverse style inherits no foreground colour. Both it and
  // the selection are marked by an underline instead of by colour.
  const tui::ThemeStyle text = theme.style(P::text);
  theme.style(P::inverse) = {text.fg, text.bg, static_cast<std::uint8_t>(text.modifiers | tui::ThemeStyle::UNDERLINED)};
  theme.style(P::selection_bg) = {std::nullopt, std::nullopt, tui::ThemeStyle::UNDERLINED};
  return theme;
}

// The cell size goes into the state before the state moves into the builder. Raster output is
// requested only when graphics are given, so a headless run keeps the default cell size.
NotebookBuilder notebook_builder(NotebookState state, GraphicsSetting graphics) {
  if (graphics) {
    state.cell_width = graphics->cell_pixels.width;
    state.cell_height = graphics->cell_pixels.height;
  }
  auto builder = NotebookBuilder(std::move(state))
                     .theme(notebook_theme())
                     .inline_mode(true)
                     .mouse_capture(false)
                     .exit_key(tui::ExitKeySetting::code(render::KeyCode::Kind::Esc))
                     .frame_interval(std::chrono::milliseconds(16))
                     .animation_speed(1.0)
                     .animations_enabled(false)
                     .fixed_step(false);
  // A new builder, never assigned to itself: the setters hand back the builder they were called on.
  if (graphics) return std::move(builder).raster(render::RasterRequest::inline_session(*graphics));
  return builder;
}

// The initial expression can be queued only once the runtime exists, because it travels as a
// message through the runtime's sender. It is handled when the runtime is first stepped, as if the
// user had added it.
NotebookRuntime start_notebook(NotebookBuilder builder) {
  NotebookRuntime runtime = std::move(builder).build(notebook_view_closure, update_notebook);
  // Makes sure the core holds this state type before `state()` is used below.
  if (runtime.core().state().get<NotebookState>() == nullptr) panic("runtime state");
  if (runtime.state().has_initial && !runtime.sender().send(NotebookMessage::of(Kind::Add))) {
    panic("runtime is alive");
  }
  return runtime;
}

NotebookRuntime build_notebook_runtime(NotebookState state, GraphicsSetting graphics) {
  return start_notebook(notebook_builder(std::move(state), graphics));
}

// The session runs in a fixed order: an optional initial expression, six single cells, a grid of
// two panels, then back to plot mode. Each part starts from the state the last one left, so moving
// or dropping a step shifts the expectations after it.
Result verify_notebook_repl(NotebookState state) {
  // Read now, because the state is moved away on the next line.
  const bool has_initial = state.has_initial;
  NotebookRuntime runtime = build_notebook_runtime(std::move(state), std::nullopt);
  runtime.resize(100, 32);
  auto first = step(runtime);
  if (!first) return std::unexpected(std::move(first.error()));
  check(has_initial || !first->committed, "a fresh notebook commits nothing");
  if (has_initial) {
    // With a picture, its cells go out blank first and the commit follows;
    // then the commit's message.
    if (!first->committed) {
      check(!runtime.frame().has_raster_content(), "an initial picture's cells are drawn blank before its commit");
      auto commit = step(runtime);
      if (!commit) return std::unexpected(std::move(commit.error()));
      check(commit->committed, "an initial expression is committed");
    }
    // This step handles the message that follows the commit, so that the cells below start from an
    // empty prompt.
    if (auto next = step(runtime); !next) return std::unexpected(std::move(next.error()));
  } else {
    check_equal(runtime.state().prompt_number, 1U, "prompt number of a fresh notebook");
    check(runtime.state().history.empty(), "a fresh notebook has no history");
    check(!runtime.frame().has_raster_content(), "a fresh notebook shows no graphics");
  }
  check_equal(focused(runtime), "editor", "focused widget");

  // Covers single and mixed curve kinds and one expression that fails. The plain cosine after the
  // failing one shows that an error does not stop later cells. The two that begin with `sin(x);`
  // also go through the sine check.
  const std::string_view sources[] = {"sin(x); x^2/8", "polar(1+cos(theta), 0, 2*pi)",
                                      "param(sin(3*t), sin(2*t), 0, 2*pi)",
                                      "sin(x); polar(2, 0, 2*pi); param(t, t^2, -1, 1)", "unknown(x)", "cos(x)"};
  for (std::string_view source : sources) {
    // Taken before the step, since the committed cell shows the old number and the counter moves
    // on afterwards.
    const auto number = runtime.state().prompt_number;
    // The paste and Enter arrive in one step, so the cell is submitted without waiting for the
    // delayed preview.
    auto added = step(runtime, {paste(std::string(source)), press(render::KeyCode::Kind::Enter)});
    if (!added) return std::unexpected(std::move(added.error()));
    const bool picture = source != "unknown(x)";
    check(!runtime.frame().has_raster_content(), "a committed cell's picture goes out over blank cells first");
    // An error has no picture to make room for, so its cell commits in this very step; the others
    // need one more.
    check_equal(added->committed, !picture, "Enter commits a cell without a picture at once");
    if (picture) {
      added = step(runtime);
      if (!added) return std::unexpected(std::move(added.error()));
      check(added->committed, "a picture is committed in the frame after its blank cells");
    }
    check_equal(runtime.frame().has_raster_content(), picture, "graphics in the committed cell");
    // The committed cell: its numbered input, and the message of an error.
    const std::string committed = row_text(runtime.frame().cells());
    check(committed.find(fmt::format("In[{}]:={}", number, source)) != std::string::npos, "the committed input is shown");
    // Comparing two truth values tests both directions: the error must appear for the failing
    // source and must be absent for all the others.
    check((committed.find("Error: Function 1: Evaluation error:") != std::string::npos) == (source == "unknown(x)"),
          "the committed error is shown");
    if (source.starts_with("sin(x);")) check_sine_runs_left_to_right(runtime.frame(), source, runtime.state().x_range);
    // The number, the draft and the picture are reset only when the commit's message is handled,
    // which takes this further step.
    auto after = step(runtime);
    if (!after) return std::unexpected(std::move(after.error()));
    check_equal(runtime.state().prompt_number, number + 1, "prompt number after a commit");
    check(runtime.state().draft.empty(), "the draft is empty after a commit");
    check(!runtime.frame().has_raster_content(), "no graphics after a commit");
    check_equal(focused(runtime), "editor", "focused widget after a commit");
  }
  // The first text switches to grid mode and the other two each add a panel, so three inputs leave
  // two panels. In this mode Enter collects panels and commits nothing.
  for (std::string_view source : {":grid", "sin(x); cos(x)", "surface(x*y,-2,2,-2,2)"}) {
    auto added = step(runtime, {paste(std::string(source)), press(render::KeyCode::Kind::Enter)});
    if (!added) return std::unexpected(std::move(added.error()));
    check(!added->committed, "grid composition commits nothing");
  }
  check_equal(runtime.state().panels.size(), 2U, "panels added");
  // F5 submits the collected panels, in the same two frames as a single picture: blank cells
  // first, then the commit.
  auto submitted = step(runtime, {press(render::KeyCode::function(5))});
  if (!submitted) return std::unexpected(std::move(submitted.error()));
  check(!submitted->committed && !runtime.frame().has_raster_content(), "the grid's cells go out blank first");
  submitted = step(runtime);
  if (!submitted) return std::unexpected(std::move(submitted.error()));
  check(submitted->committed, "F5 commits the grid");
  check(runtime.frame().has_raster_content(), "the frozen grid is drawn as graphics");
  // Handles the commit's message, which empties the panel list but leaves grid mode on for the
  // next grid.
  if (auto after = step(runtime); !after) return std::unexpected(std::move(after.error()));
  check(runtime.state().grid_mode, "grid mode stays on after a grid commit");
  check(runtime.state().panels.empty(), "a grid commit releases the panels");
  auto plot_mode = step(runtime, {paste(":plot"), press(render::KeyCode::Kind::Enter)});
  if (!plot_mode) return std::unexpected(std::move(plot_mode.error()));
  check(!runtime.state().grid_mode, ":plot leaves grid mode");
  check_equal(focused(runtime), "editor", "focused widget after :plot");
  // Reached only when every expectation has held, as a failed one has already panicked or
  // returned.
  fmt::print("Inline REPL passed: repeated commits, errors, focus, grid composition, frozen commit and mode switching\n");
  std::fflush(stdout);
  return {};
}

}  // namespace vantok::playground::function_plotter
