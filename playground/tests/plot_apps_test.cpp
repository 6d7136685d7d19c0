/*
 * Checks the function plotter from pure helpers up to whole applications: grid layout, key
 * handling, state updates, the interactive notebook and the plot widgets. State tests call update
 * functions directly with an update context and inspect the commands it collects, while runtime
 * tests send events through a step and then read the state and the drawn frame. The notebook tests
 * share a fixture that owns a manual clock, so time passes only when a test advances it. A commit
 * spans steps: a cell with a picture needs a blank frame first, and one more step delivers the
 * commit to the state before the next input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/frame_text.hpp"
#include "function_plotter/grid/grid_app.hpp"
#include "function_plotter/grid/grid_frame.hpp"
#include "function_plotter/notebook/notebook_app.hpp"
#include "function_plotter/plot_widgets.hpp"
#include "vantok/render/buffer.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/runtime/clock.hpp"

namespace vantok::playground::function_plotter {
namespace {

using render::Rect;
using Kind = NotebookMessage::Kind;

// Children come in title and plot pairs, so a grid of four panels has eight children. Each case
// lists the rectangles in child order, including areas that are narrow, offset or too low to hold
// anything.
TEST(PlotGrid, PanelRectangles) {
  struct Case {
    std::size_t children;
    Rect area;
    std::vector<Rect> rects;  // title, plot, title, plot, ...
  };
  // In the first case 100 columns split into two of 50, each giving up one column as a gap, which
  // leaves 49. One row is kept free at the top, and the other 31 are shared as 15 and 16, the odd
  // row going to the lower panels; a title takes one row of each share. Two columns need a width
  // of 80: at 79 the same two panels are stacked. A lone panel keeps the full width less the gap,
  // and an area one row high yields rectangles of height zero rather than wrapped sizes.
  const Case cases[] = {
      {8, {0, 0, 100, 32},
       {{0, 1, 49, 1}, {0, 2, 49, 14}, {50, 1, 49, 1}, {50, 2, 49, 14},
        {0, 16, 49, 1}, {0, 17, 49, 15}, {50, 16, 49, 1}, {50, 17, 49, 15}}},
      {4, {0, 0, 79, 21}, {{0, 1, 78, 1}, {0, 2, 78, 9}, {0, 11, 78, 1}, {0, 12, 78, 9}}},
      {4, {0, 0, 80, 21}, {{0, 1, 39, 1}, {0, 2, 39, 19}, {40, 1, 39, 1}, {40, 2, 39, 19}}},
      {6, {0, 0, 100, 31},
       {{0, 1, 49, 1}, {0, 2, 49, 14}, {50, 1, 49, 1}, {50, 2, 49, 14}, {0, 16, 49, 1}, {0, 17, 49, 14}}},
      {2, {3, 5, 100, 30}, {{3, 6, 99, 1}, {3, 7, 99, 28}}},
      {4, {0, 0, 100, 1}, {{0, 1, 49, 0}, {0, 1, 49, 0}, {50, 1, 49, 0}, {50, 1, 49, 0}}},
  };
  for (const Case& c : cases) {
    const auto placements = grid_placements(c.children, c.area);
    ASSERT_EQ(placements.size(), c.rects.size()) << c.children;
    for (std::size_t i = 0; i < placements.size(); ++i) {
      // The index ties a placement to its child, so placements must keep the order of the
      // children.
      EXPECT_EQ(placements[i].index, i);
      EXPECT_EQ(placements[i].rect, c.rects[i]) << "children " << c.children << " width " << c.area.width << " #" << i;
    }
  }
}

// Only a plain press of Enter or F5 submits. Modifiers, releases and repeats must not, or one
// keystroke could submit more than once.
TEST(PlotGrid, FrameKeys) {
  using render::KeyCode;
  using render::KeyEventKind;
  const render::KeyModifiers none{};
  const render::KeyModifiers shift{render::KeyModifiers::SHIFT};
  const render::KeyModifiers ctrl{render::KeyModifiers::CONTROL};
  const render::KeyModifiers alt{render::KeyModifiers::ALT};
  struct Case {
    render::KeyEvent key;
    bool submits;
  };
  const Case cases[] = {
      {{KeyCode::Kind::Enter, none, KeyEventKind::Press, {}}, true},
      {{KeyCode::function(5), none, KeyEventKind::Press, {}}, true},
      {{KeyCode::Kind::Enter, shift, KeyEventKind::Press, {}}, false},
      {{KeyCode::Kind::Enter, ctrl, KeyEventKind::Press, {}}, false},
      {{KeyCode::Kind::Enter, alt, KeyEventKind::Press, {}}, false},
      {{KeyCode::Kind::Enter, none, KeyEventKind::Release, {}}, false},
      {{KeyCode::Kind::Enter, none, KeyEventKind::Repeat, {}}, false},
      {{KeyCode::function(4), none, KeyEventKind::Press, {}}, false},
      {{KeyCode::character(' '), none, KeyEventKind::Press, {}}, false},
  };
  // Builds a fresh frame for each event, so nothing carries over between phases; without the
  // callback the frame has no message to send.
  auto frame = [](bool with_callback) {
    std::optional<GridFrame<GridMessage>::KeyCallback> on_key;
    if (with_callback) on_key = [](const render::KeyEvent&, tui::EventCtx&) { return GridMessage::Submit; };
    return GridFrame<GridMessage>({}, on_key, false);
  };
  for (const Case& c : cases) {
    for (tui::EventPhase phase : {tui::EventPhase::Down, tui::EventPhase::Target, tui::EventPhase::Bubbling}) {
      std::vector<tui::Message> out;
      tui::EventCtx ctx;
      ctx.messages = &out;
      ctx.phase = phase;
      frame(true).handle_event(c.key, ctx);
      // The frame acts on the way down or as the target but not while bubbling. A message and the
      // handled flag go together, so an ignored key stays available to others.
      const bool expected = c.submits && phase != tui::EventPhase::Bubbling;
      EXPECT_EQ(out.size(), expected ? 1U : 0U);
      EXPECT_EQ(ctx.handled, expected);
    }
    std::vector<tui::Message> out;
    tui::EventCtx ctx;
    ctx.messages = &out;
    // Even Enter and F5 must produce nothing when no callback is installed.
    frame(false).handle_event(c.key, ctx);
    EXPECT_TRUE(out.empty());
  }
}

// Follows one grid of flat plots and one of presets through ticks and a submit. The tick that
// starts a rotation also sets its zero point, so the angle depends on elapsed time and not on the
// number of ticks.
TEST(PlotGrid, UpdateTurnsOnlySpatialGrids) {
  auto flat = GridState::create({"sin(x)", "polar(1, 0, 2*pi)"}, {-10, 10});
  ASSERT_TRUE(flat);
  tui::UpdateContext ctx;
  ctx.now = tui::Instant(std::chrono::seconds(100));
  // Curves and polar plots have nothing to turn: the tick starts no rotation and requests no
  // further tick, so the flat grid stays idle.
  update_grid(*flat, GridMessage::Tick, ctx);
  EXPECT_TRUE(ctx.commands.empty());
  EXPECT_FALSE(flat->rotation_start);
  EXPECT_EQ(flat->angle, 0);

  // An empty expression list is not an error; it selects four preset panels.
  auto presets = GridState::create({}, {-10, 10});
  ASSERT_TRUE(presets);
  EXPECT_EQ(presets->panels.size(), 4U);
  update_grid(*presets, GridMessage::Tick, ctx);
  EXPECT_EQ(ctx.commands.size(), 1U);
  ctx.now += std::chrono::seconds(2);
  update_grid(*presets, GridMessage::Tick, ctx);
  // The first tick came at 100 s and this one at 102 s, so 2 s at 0.6 radians per second gives
  // 1.2.
  EXPECT_DOUBLE_EQ(presets->angle, 1.2);

  tui::UpdateContext submit;
  // Submitting freezes the grid and issues two commands. A second submit or a late tick must then
  // change nothing, so the final picture keeps the angle it was submitted with.
  update_grid(*presets, GridMessage::Submit, submit);
  EXPECT_TRUE(presets->frozen);
  EXPECT_EQ(submit.commands.size(), 2U);
  tui::UpdateContext again;
  update_grid(*presets, GridMessage::Submit, again);
  update_grid(*presets, GridMessage::Tick, again);
  EXPECT_TRUE(again.commands.empty());
  EXPECT_DOUBLE_EQ(presets->angle, 1.2);
  // 11 s gives 6.6 radians, more than a full turn of about 6.283, so the angle wraps to about
  // 0.317.
  EXPECT_NEAR(rotation_angle(std::chrono::seconds(11)), std::fmod(6.6, 2 * M_PI), 1e-12);

  // Repeated expressions are allowed, so the error falls on the third panel. Functions are
  // numbered within their panel, hence "Function 1".
  EXPECT_EQ(GridState::create({"x", "x", "y"}, {-10, 10}).error(),
            "Panel 3: Function 1: Evaluation error: unknown variable `y`.");
  EXPECT_EQ(GridState::create(std::vector<std::string>(7, "x"), {-10, 10}).error(), "--grid accepts one to six panels");
}

// Two panels, two pictures: each panel draws its own plot.
TEST(PlotGrid, PanelsShowTheirOwnPlots) {
  GridRuntime grid = build_grid_runtime(*GridState::create({"x", "-x"}, {-10, 10}), std::nullopt);
  grid.resize(100, 32);
  ASSERT_TRUE(grid.step());
  std::vector<render::Raster> rasters;
  // A raster covers many cells, so the scan keeps one copy for each identity it meets.
  for (std::uint16_t y = 0; y < 32; ++y) {
    for (std::uint16_t x = 0; x < 100; ++x) {
      const render::RasterFragment* f = grid.frame().raster_at(x, y);
      if (f != nullptr && std::ranges::none_of(rasters, [&](const auto& r) { return r.identity() == f->raster.identity(); })) {
        rasters.push_back(f->raster);
      }
    }
  }
  ASSERT_EQ(rasters.size(), 2U);
  // Pixels are compared because two different identities alone would not prove that the pictures
  // differ.
  EXPECT_NE(rasters[0].pixels(), rasters[1].pixels());
}

// Passing raster support to a builder must copy the cell size into the state and leave panels,
// draft and range as they were.
TEST(PlotGrid, GraphicsKeepTheState) {
  const auto graphics = render::RasterSupport::sixel(render::CellPixels{10, 20});
  GridRuntime grid = build_grid_runtime(*GridState::create({}, {-10, 10}), graphics);
  EXPECT_EQ(grid.state().panels.size(), 4U);
  EXPECT_EQ(grid.state().cell_width, 10);
  EXPECT_EQ(grid.state().cell_height, 20);
  NotebookRuntime notebook = build_notebook_runtime(*NotebookState::create("x", {-5, 5}), graphics);
  EXPECT_EQ(notebook.state().draft, "x");
  EXPECT_EQ(notebook.state().x_range, (std::pair{-5.0, 5.0}));
  EXPECT_EQ(notebook.state().cell_height, 20);
}

// A notebook on a manual clock, 100 × 32 cells.
struct Notebook {
  // Declared before the runtime because the runtime's initializer passes it to the builder, and
  // members are initialized in declaration order.
  tui::ManualClock clock;
  NotebookRuntime runtime;

  // The size is set before the first step so that this step can draw at 100 by 32. The initial
  // text must be one the state accepts, since the result is dereferenced directly. If it draws a
  // picture, the step here produces its blank frame and the commit is still to come.
  explicit Notebook(std::optional<std::string> initial = std::nullopt)
      : runtime(start_notebook(notebook_builder(*NotebookState::create(std::move(initial), {-10, 10}), std::nullopt)
                                   .clock(clock))) {
    runtime.resize(100, 32);
    step();
  }
  // Called without events, it lets pending work proceed, such as delivering a commit. A failed
  // step panics, so callers can use the outcome without checking it.
  tui::StepOutcome step(std::vector<render::Event> events = {}) {
    auto outcome = runtime.step(events);
    if (!outcome) panic("step failed");
    return *outcome;
  }
  // The text arrives as a single paste, so length limits apply to it as a whole.
  tui::StepOutcome type(std::string text) { return step({render::PasteEvent{std::move(text)}}); }
  tui::StepOutcome key(render::KeyCode code) {
    return step({render::KeyEvent{code, {}, render::KeyEventKind::Press, {}}});
  }
  // Replaces the draft, then presses Enter.
  tui::StepOutcome enter(std::string text) {
    // The old draft is cleared in a step of its own. Paste and Enter then share one step, so the
    // returned outcome is that of the submission.
    clear();
    return step({render::PasteEvent{std::move(text)}, render::KeyEvent{render::KeyCode::Kind::Enter, {}, render::KeyEventKind::Press, {}}});
  }
  // Enters `text` and steps on to its commit: a cell with a picture goes out
  // blank in the first frame and is committed in the next.
  bool commit(std::string text) {
    if (enter(std::move(text)).committed) return true;
    return step().committed;
  }
  void clear() { runtime.post(NotebookMessage::draft_changed("")); step(); }
  void wait(std::chrono::milliseconds span) {
    // Moving the clock runs nothing by itself; timers that have come due are seen in the step that
    // follows.
    clock.advance(span);
    step();
  }
  const NotebookState& state() const { return runtime.state(); }
};

TEST(PlotNotebook, PreviewAfterHalfASecond) {
  Notebook nb;
  EXPECT_EQ(nb.runtime.focused_key(), "editor");
  nb.type("sin(x)");
  EXPECT_EQ(nb.state().draft, "sin(x)");
  // Together the two waits make exactly 500 ms, which pins the boundary: nothing at 499 and a
  // preview at 500.
  nb.wait(std::chrono::milliseconds(499));
  EXPECT_FALSE(nb.state().preview);
  EXPECT_FALSE(nb.runtime.frame().has_raster_content());
  nb.wait(std::chrono::milliseconds(1));
  ASSERT_TRUE(nb.state().preview);
  EXPECT_TRUE(nb.runtime.frame().has_raster_content());
  // An edit removes the old preview at once, so a picture never stands beside a draft it does not
  // match.
  nb.type("+1");
  EXPECT_FALSE(nb.state().preview);
  EXPECT_FALSE(nb.runtime.frame().has_raster_content());
  // Blank text and commands are not expressions to plot, so waiting past the delay must still show
  // no preview.
  for (std::string blank : {"   ", ":grid"}) {
    nb.clear();
    nb.type(blank);
    nb.wait(std::chrono::milliseconds(600));
    EXPECT_FALSE(nb.state().preview) << blank;
  }
}

// Without backgrounds the notebook's text takes the terminal's own foreground,
// so it reads on light terminals as on dark ones.
TEST(PlotNotebook, TextKeepsTheTerminalsColours) {
  Notebook nb;
  nb.type("sin(x)");
  nb.wait(std::chrono::milliseconds(500));
  ASSERT_TRUE(nb.state().preview);
  const render::Buffer& frame = nb.runtime.frame();
  // The cell where `needle` starts; every text here is ASCII but the help line's "·".
  const auto find = [&](std::string_view needle) -> std::optional<std::pair<std::uint16_t, std::uint16_t>> {
    for (std::uint16_t y = 0; y < frame.height(); ++y) {
      std::string text;
      for (std::uint16_t x = 0; x < frame.width(); ++x) text += frame.cell(x, y).content.symbol_text();
      // The byte offset serves as the column, which holds only while no multi-byte symbol stands
      // before the match in its row.
      if (const std::size_t x = text.find(needle); x != std::string::npos) return std::pair(std::uint16_t(x), y);
    }
    return std::nullopt;
  };
  for (std::string_view needle : {"In[1]:=", "sin(x)", "Preview (not submitted)", "Enter/F5: submit"}) {
    const auto at = find(needle);
    ASSERT_TRUE(at) << needle;
    // The needles are ASCII, so each byte is one cell. No colour at all may be set, since even an
    // explicit default-looking one could clash with the terminal's theme.
    for (std::uint16_t x = at->first; x < at->first + needle.size(); ++x) {
      const render::Style style = frame.cell(x, at->second).content.style;
      EXPECT_EQ(style.foreground(), std::nullopt) << needle << " at column " << x;
      EXPECT_EQ(style.background(), std::nullopt) << needle << " at column " << x;
    }
  }
}

TEST(PlotNotebook, LongPasteKeepsACharacterBoundary) {
  Notebook nb;
  std::string paste(4095, 'x');
  paste += "é";  // bytes 4095 and 4096: cut before it
  paste += std::string(1000, 'y');
  nb.type(paste);
  // The limit of 4096 bytes falls inside the two-byte character, so the whole character goes. The
  // text after it is dropped too, although one more byte would fit.
  EXPECT_EQ(nb.state().draft, std::string(4095, 'x'));
  EXPECT_EQ(nb.state().input_error, "Input limited to 4096 bytes");
  nb.wait(std::chrono::milliseconds(600));
  EXPECT_FALSE(nb.state().preview);
}

TEST(PlotNotebook, HistoryKeepsTheNewest24) {
  Notebook nb;
  // 25 commits, "0" to "24", overflow the history by one, so "0" is dropped. The prompt number
  // still counts all of them: it starts at 1 and ends at 26.
  for (int i = 0; i < 25; ++i) {
    EXPECT_TRUE(nb.commit(std::to_string(i))) << i;
    // Delivers the commit to the state, so the next input starts from an updated history and
    // prompt.
    nb.step();
  }
  ASSERT_EQ(nb.state().history.size(), 24U);
  EXPECT_EQ(nb.state().history.front(), "1");
  EXPECT_EQ(nb.state().prompt_number, 26U);
  // The unsent draft is cut to 4096 bytes and carries an error. Recalling history must set both
  // aside, not lose them.
  nb.type(std::string(5000, 'z'));
  nb.key(render::KeyCode::Kind::Up);
  EXPECT_EQ(nb.state().draft, "24");
  EXPECT_FALSE(nb.state().input_error);
  // More presses than there are entries: Up stops at the oldest instead of wrapping round.
  for (int i = 0; i < 30; ++i) nb.key(render::KeyCode::Kind::Up);
  EXPECT_EQ(nb.state().draft, "1");
  // From "1", 23 presses reach "24", the newest entry. One more leaves the history and restores
  // the unsent draft together with its error.
  for (int i = 0; i < 23; ++i) nb.key(render::KeyCode::Kind::Down);
  EXPECT_EQ(nb.state().draft, "24");
  nb.key(render::KeyCode::Kind::Down);
  EXPECT_EQ(nb.state().draft, std::string(4096, 'z'));
  EXPECT_EQ(nb.state().input_error, "Input limited to 4096 bytes");
}

// ↑ recalls the input before the one shown and ↓ the one after: from the
// middle of the history each key moves one way and its partner brings the
// draft, and the frame, back.
TEST(PlotNotebook, HistoryKeysMoveOppositeWaysAndBack) {
  using render::KeyCode;
  struct Case {
    KeyCode first, second;
    const char* moved_to;
  };
  const Case cases[] = {{KeyCode::Kind::Up, KeyCode::Kind::Down, "1"}, {KeyCode::Kind::Down, KeyCode::Kind::Up, "3"}};
  for (const Case& c : cases) {
    Notebook nb;
    for (const char* input : {"1", "2", "3"}) {
      ASSERT_TRUE(nb.commit(input)) << input;
      nb.step();
    }
    // From the empty draft the first Up shows "3" and the second "2", the middle entry, where both
    // directions have somewhere to go.
    nb.key(KeyCode::Kind::Up);
    nb.key(KeyCode::Kind::Up);
    ASSERT_EQ(nb.state().draft, "2");
    const std::string start = row_text(nb.runtime.frame().cells());
    nb.key(c.first);
    EXPECT_EQ(nb.state().draft, c.moved_to);
    EXPECT_NE(row_text(nb.runtime.frame().cells()), start) << c.moved_to;
    nb.key(c.second);
    EXPECT_EQ(nb.state().draft, "2") << c.moved_to;
    EXPECT_EQ(row_text(nb.runtime.frame().cells()), start) << c.moved_to;
  }
}

TEST(PlotNotebook, CommitsPlotsAndErrors) {
  Notebook nb("sin(x)");
  EXPECT_TRUE(nb.step().committed);  // the initial expression's picture, after its blank frame
  nb.step();  // delivers the commit
  EXPECT_EQ(nb.state().prompt_number, 2U);
  // An error cell has no picture to make room for, so it commits in the same step, without a blank
  // frame.
  EXPECT_TRUE(nb.enter("unknown(x)").committed);
  EXPECT_FALSE(nb.runtime.frame().has_raster_content());
  const std::string committed = row_text(nb.runtime.frame().cells());
  EXPECT_NE(committed.find("In[2]:=unknown(x)"), std::string::npos) << committed;
  EXPECT_NE(committed.find("Error: Function 1: Evaluation error: function `unknown`"), std::string::npos) << committed;
  nb.step();
  EXPECT_TRUE(nb.enter("").committed);  // a blank draft commits the parser's error
  nb.step();
  // Failed and blank inputs are kept in the history too and each uses up a prompt number, so three
  // commits lead to prompt 4.
  EXPECT_EQ(nb.state().history, (std::vector<std::string>{"sin(x)", "unknown(x)", ""}));
  EXPECT_EQ(nb.state().prompt_number, 4U);
}

// A picture covers its cells but the terminal keeps their text beneath it:
// the committed cell goes out once with blank cells where its picture will
// stand, and is committed with the picture over them in the next frame.
TEST(PlotNotebook, APictureIsCommittedOverBlankCells) {
  Notebook nb;
  nb.type("sin(x)");
  const tui::StepOutcome blank = nb.key(render::KeyCode::Kind::Enter);
  EXPECT_FALSE(blank.committed);
  const render::Buffer& frame = nb.runtime.frame();
  EXPECT_FALSE(frame.has_raster_content());
  std::optional<std::uint16_t> out_row;
  // Finds the output label; the picture is expected in the rows below it.
  for (std::uint16_t y = 0; y < frame.height() && !out_row; ++y) {
    if (row_text(frame.cells().subspan(std::size_t{y} * frame.width(), frame.width())).find("Out[1]=") != std::string::npos) out_row = y;
  }
  ASSERT_TRUE(out_row) << row_text(frame.cells());
  // The coordinates are copied out now because the next step draws a new frame.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> blank_cells;
  for (std::uint16_t y = static_cast<std::uint16_t>(*out_row + 1); y < frame.height(); ++y) {
    for (std::uint16_t x = 0; x < frame.width(); ++x) {
      if (frame.cell(x, y).content.symbol_text() == " ") blank_cells.emplace_back(x, y);
    }
  }
  EXPECT_TRUE(nb.step().committed);
  const render::Buffer& committed = nb.runtime.frame();
  // Counts the picture's cells so that the test cannot pass merely because no picture was drawn.
  std::size_t covered = 0;
  for (std::uint16_t y = 0; y < committed.height(); ++y) {
    for (std::uint16_t x = 0; x < committed.width(); ++x) {
      if (committed.raster_at(x, y) == nullptr) continue;
      ++covered;
      EXPECT_NE(std::ranges::find(blank_cells, std::pair(x, y)), blank_cells.end())
          << "the picture at " << x << "," << y << " stands on a cell the frame before left with text";
    }
  }
  EXPECT_GT(covered, 0u);
}

// Runs one notebook through a whole grid session. The steps depend on each other, since each
// starts from the panels and mode left by the one before.
TEST(PlotNotebook, GridComposition) {
  Notebook nb;
  struct Step {
    std::string input;
    std::size_t panels;
    std::optional<std::string> status;
    std::string draft;
  };
  const std::string full = "Grid is full (six panels); :undo or :clear before adding";
  const std::string commands = "Commands: :grid, :plot; in grid: :undo, :clear, :submit";
  // Input that is refused stays in the draft for correction and sets a status, while accepted
  // input clears both. Expressions joined by a semicolon share one panel, so "sin(x); cos(x)" adds
  // one. The seventh expression is refused at six panels, and :undo then brings the count to five.
  // Submitting an empty grid only reports a hint, though its command is removed from the draft.
  const Step steps[] = {
      {":undo", 0, commands, ":undo"},
      {":grid", 0, std::nullopt, ""},
      {":submit", 0, "Add an expression with Enter before submitting a grid", ""},
      {"y", 0, "Function 1: Evaluation error: unknown variable `y`.", "y"},
      {"sin(x); cos(x)", 1, std::nullopt, ""},
      {"surface(x*y,-2,2,-2,2)", 2, std::nullopt, ""},
      {"x", 3, std::nullopt, ""}, {"x", 4, std::nullopt, ""}, {"x", 5, std::nullopt, ""}, {"x", 6, std::nullopt, ""},
      {"x^2", 6, full, "x^2"},
      {":undo", 5, std::nullopt, ""},
      {":clear", 0, std::nullopt, ""},
      {":grid", 0, std::nullopt, ""},
      {":what", 0, commands, ":what"},
  };
  for (const Step& s : steps) {
    EXPECT_FALSE(nb.enter(s.input).committed) << s.input;
    EXPECT_EQ(nb.state().panels.size(), s.panels) << s.input;
    EXPECT_EQ(nb.state().status, s.status) << s.input;
    EXPECT_EQ(nb.state().draft, s.draft) << s.input;
  }
  nb.enter("surface(x*y,-2,2,-2,2)");
  ASSERT_TRUE(nb.state().rotation_start);
  nb.wait(std::chrono::milliseconds(500));
  // Half a second at 0.6 radians per second is 0.3; the tolerance equals about 52 ms of turning.
  EXPECT_NEAR(nb.state().angle, 0.3, 0.031);
  // With the draft empty, F5 submits the composed grid. It goes through the same blank frame as a
  // single plot.
  nb.clear();
  EXPECT_FALSE(nb.key(render::KeyCode::function(5)).committed);
  EXPECT_FALSE(nb.runtime.frame().has_raster_content()) << "the panels' cells go out blank first";
  EXPECT_TRUE(nb.step().committed);
  EXPECT_TRUE(nb.runtime.frame().has_raster_content());
  // Once the commit is delivered the panels are gone but grid mode remains, ready for another
  // grid, until :plot leaves it.
  nb.step();
  EXPECT_TRUE(nb.state().grid_mode);
  EXPECT_TRUE(nb.state().panels.empty());
  nb.enter(":plot");
  EXPECT_FALSE(nb.state().grid_mode);
  EXPECT_EQ(nb.runtime.focused_key(), "editor");
}

// While a submission is being committed the state must not change, or the cell could differ from
// what was submitted. Every message tried here is dropped except Committed, which ends the freeze
// and advances the prompt from 1 to 2.
TEST(PlotNotebook, FrozenDropsMessages) {
  auto state = *NotebookState::create("x", {-10, 10});
  state.frozen = true;
  tui::UpdateContext ctx;
  for (Kind kind : {Kind::Add, Kind::Submit, Kind::HistoryPrevious, Kind::PreviewDue, Kind::RotationTick}) {
    update_notebook(state, NotebookMessage::of(kind), ctx);
  }
  update_notebook(state, NotebookMessage::draft_changed("y"), ctx);
  EXPECT_EQ(state.draft, "x");
  EXPECT_TRUE(ctx.commands.empty());
  update_notebook(state, NotebookMessage::of(Kind::Committed), ctx);
  EXPECT_FALSE(state.frozen);
  EXPECT_EQ(state.prompt_number, 2U);
  // An initial expression over the limit is rejected outright, unlike a paste, which is cut.
  EXPECT_EQ(NotebookState::create(std::string(4097, 'x'), {-10, 10}).error(), "Expression exceeds 4096 bytes");
}

// The output has a natural size of 70 by 14 cells. Its width follows the limits, down to 40 or up
// to an exact 100, but its height stays 14 even when at most 3 rows are offered. A panel has no
// size of its own: it takes an exact width and otherwise measures zero, leaving its size to the
// grid.
TEST(PlotWidgets, OutputMeasure) {
  auto plot = *Plot::parse("x");
  const PlotOutput output(PlotView{plot, plot->bounds(-10, 10), 0, 8, 16});
  tui::LayoutCtx ctx;
  using tui::AxisLimit;
  EXPECT_EQ(output.measure({}, ctx), (tui::MeasuredSize{70, 14}));
  EXPECT_EQ(output.measure({AxisLimit::at_most(40), AxisLimit::unbounded()}, ctx), (tui::MeasuredSize{40, 14}));
  EXPECT_EQ(output.measure({AxisLimit::exactly(100), AxisLimit::at_most(3)}, ctx), (tui::MeasuredSize{100, 14}));
  EXPECT_EQ(output.key(), "output");
  const PlotPanel panel(PlotView{plot, plot->bounds(-10, 10), 0, 8, 16});
  EXPECT_EQ(panel.measure({}, ctx), (tui::MeasuredSize{0, 0}));
  EXPECT_EQ(panel.measure({AxisLimit::exactly(9), AxisLimit::unbounded()}, ctx), (tui::MeasuredSize{9, 0}));
}

TEST(PlotWidgets, RasterCoversTheCells) {
  auto plot = *Plot::parse("sin(x)");
  const PlotBounds bounds = plot->bounds(-10, 10);
  struct Case {
    std::uint16_t cell_width, cell_height;
    std::uint32_t width, height;
  };
  // The raster must match the cells pixel for pixel: 70 columns of 8 make 560 and 14 rows of 16
  // make 224, while cells of 2 by 4 give 140 by 56.
  for (const Case& c : {Case{8, 16, 560, 224}, Case{2, 4, 140, 56}}) {
    // Rendering first puts a raster of the expected size in the cache. If its identity is the same
    // after the widget has drawn, the widget asked for that very size.
    const auto expected = plot->render(bounds, c.width, c.height, 0)->identity();
    render::Buffer buffer(70, 14);
    render::Chunk chunk(buffer);
    PlotOutput(PlotView{plot, bounds, 0, c.cell_width, c.cell_height}).render(chunk, tui::RenderCtx{});
    EXPECT_TRUE(buffer.has_raster_content());
    EXPECT_EQ(plot->render(bounds, c.width, c.height, 0)->identity(), expected) << c.width;  // the widget hit the cache
  }
  // The loop ended with the 140 by 56 raster, so the larger one is requested again before its
  // identity is noted. Drawing into a buffer of width zero must then leave the cached raster in
  // place.
  const auto kept = plot->render(bounds, 560, 224, 0)->identity();
  render::Buffer empty(0, 14);
  render::Chunk nothing(empty);
  PlotPanel(PlotView{plot, bounds, 0, 8, 16}).render(nothing, tui::RenderCtx{});
  EXPECT_EQ(plot->render(bounds, 560, 224, 0)->identity(), kept);  // no render request
}

}  // namespace
}  // namespace vantok::playground::function_plotter
