// Every key, click and wheel turn that the help, the on-screen hints or the
// README list for the experiences built on the widget runtime (voxel, desk,
// the plotter's notebook and grid): the terminal's bytes go through the
// input decoder into the runtime's routing, as the terminal loop hands them
// over, and what happened is read from the frame the runtime drew. An
// action with an opposite is undone by it.

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <vantok/render/text.hpp>
#include <vantok/tui/runtime/clock.hpp>
#include <vantok/tui/runtime/executor.hpp>

#include "desk/app.hpp"
#include "desk/state.hpp"
#include "documented_input.hpp"
#include "function_plotter/grid/grid_app.hpp"
#include "function_plotter/notebook/notebook_app.hpp"
#include "voxel/app.hpp"
#include "voxel/world.hpp"

namespace vantok::playground::documented {
namespace {

using namespace std::chrono_literals;

// A runtime on a manual clock, fed bytes: frames are the runtime's own.
template <class Runtime>
class WidgetRun {
 public:
  WidgetRun(Runtime& runtime, tui::ManualClock clock) : runtime_(runtime), clock_(std::move(clock)) { step({}); }

  void type(std::string_view bytes) {
    const std::vector<render::Event> events = input_.decode(bytes);
    ASSERT_FALSE(events.empty()) << "the bytes decode to no event";
    step(events);
  }
  // Time passes a frame at a time.
  void run_for(tui::Duration span, tui::Duration frame = 50ms) {
    for (tui::Duration t{}; t < span; t += frame) {
      clock_.advance(frame);
      step({});
    }
  }
  // A key held down on a terminal without key releases: its auto-repeat,
  // twenty presses a second.
  void hold(std::string_view bytes, tui::Duration span) {
    for (tui::Duration t{}; t < span; t += 50ms) {
      type(bytes);
      run_for(50ms);
    }
  }
  std::string frame() const { return frame_text(runtime_.frame()); }
  std::vector<render::Cell> picture() const {
    return {runtime_.frame().cells().begin(), runtime_.frame().cells().end()};
  }
  bool quit() const { return quit_; }
  // Whether the last step committed its frame to the terminal's history.
  bool committed() const { return committed_; }
  // Steps once more without input: a notebook cell with a picture goes out
  // blank in one frame and is committed in the next.
  void settle() { step({}); }

 private:
  void step(std::span<const render::Event> events) {
    auto stepped = runtime_.step(events);
    ASSERT_TRUE(stepped.has_value());
    quit_ = quit_ || stepped->should_quit;
    committed_ = stepped->committed;
  }

  Runtime& runtime_;
  tui::ManualClock clock_;
  ByteInput input_;
  bool quit_ = false;
  bool committed_ = false;
};

// ── voxel ────────────────────────────────────────────────────────────────
// Help: "WASD: walk · Arrows / middle drag: look · Space: jump/fly up · F/C:
// flight/down / E / Left click: mine · R / Right click: place · 1-8 / wheel:
// block · N: day/night / Home: spawn · P / Esc: pause · ?: guide · Q /
// Ctrl+C: quit"; the frame's key line and field guide say the same. The
// terminal here sends no key releases (the legacy reading every terminal
// has); the held-key reading has its own pseudo-terminal test.

struct ShownPosition {
  int x = 0, y = 0, z = 0;
  friend bool operator==(const ShownPosition&, const ShownPosition&) = default;
};

std::optional<ShownPosition> position_shown(const std::string& frame) {
  static const std::regex kXyz(R"(XYZ (-?\d+) / (-?\d+) / (-?\d+))");
  std::smatch m;
  if (!std::regex_search(frame, m, kXyz)) return std::nullopt;
  return ShownPosition{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

// What the frame's status line counts, "mined N  /  placed M".
std::string edits_shown(const std::string& frame) {
  static const std::regex kEdits(R"(mined \d+  /  placed \d+)");
  std::smatch m;
  return std::regex_search(frame, m, kEdits) ? m.str() : "";
}

class VoxelActions : public ::testing::Test {
 protected:
  // XYZ shows from 90 columns on.
  static constexpr std::uint16_t kWidth = 96, kHeight = 24;
  // The sky and the water move on while a turn is taken back: up to a
  // fifth of what the turn changed may differ.
  static constexpr std::size_t kDriftShare = 5;
  tui::ManualClock clock;
  voxel::VoxelRuntime runtime = voxel::headless_voxel(voxel::World::generate(), clock, kWidth, kHeight);
  WidgetRun<voxel::VoxelRuntime> run{runtime, clock};

  void SetUp() override { run.run_for(6s); }  // the greeting on the status line has gone
  // How far the block at the crosshair is, as the frame says; 0 for none.
  double aim_distance() const {
    static const std::regex kAim(R"(  /  (\d+\.\d)m )");
    std::smatch m;
    const std::string frame = run.frame();
    return std::regex_search(frame, m, kAim) ? std::stod(m[1]) : 0.0;
  }
  ShownPosition position() {
    const std::optional<ShownPosition> p = position_shown(run.frame());
    EXPECT_TRUE(p) << run.frame();
    return p.value_or(ShownPosition{});
  }
};

TEST_F(VoxelActions, BlocksDayNightFlightPauseAndGuide) {
  struct Row {
    const char* action;
    std::string bytes;
    std::string_view shows, hides;
    std::string opposite;
  };
  const Row rows[] = {
      {"3: block", "3", ">3", ">1", "1"},
      {"8: block", "8", "Glass selected", "Grass selected", "1"},
      {"wheel down / up: block", wheel_down(40, 8), "Dirt selected", "Grass selected", wheel_up(40, 8)},
      {"wheel up / down: block", wheel_up(40, 8), "Glass selected", "Grass selected", wheel_down(40, 8)},
      {"F: flight", "f", "FLYING", "CREATIVE", "f"},
      {"P: pause", "p", "GAME PAUSED", "", "p"},
      {"Esc: pause", std::string(kEsc), "GAME PAUSED", "", std::string(kEsc)},
      {"?: guide", "?", "FIELD GUIDE", "", "?"},
      {"?: guide, Esc closes it", "?", "FIELD GUIDE", "", std::string(kEsc)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    run.run_for(3s);  // any status message has gone
    const std::string before = run.frame();
    ASSERT_FALSE(shows(before, row.shows)) << before;
    if (!row.hides.empty()) { ASSERT_TRUE(shows(before, row.hides)) << before; }
    run.type(row.bytes);
    const std::string after = run.frame();
    EXPECT_TRUE(shows(after, row.shows)) << after;
    if (!row.hides.empty()) { EXPECT_FALSE(shows(after, row.hides)) << after; }
    run.type(row.opposite);
    run.run_for(3s);
    EXPECT_FALSE(shows(run.frame(), row.shows)) << run.frame();
    if (!row.hides.empty()) { EXPECT_TRUE(shows(run.frame(), row.hides)) << run.frame(); }
  }
  {
    // N: day / night. The sky changes; a second N brings the day back.
    run.run_for(1s);
    const auto day = run.picture();
    run.type("n");
    run.run_for(1s);
    const auto night = run.picture();
    EXPECT_NE(night, day);
    run.type("n");
    run.run_for(1s);
    EXPECT_TRUE(takes_back(day, night, run.picture(), kDriftShare));
  }
}

TEST_F(VoxelActions, WalkLookJumpFlyAndSpawn) {
  const ShownPosition spawn = position();
  // Blocks from spawn, across the ground.
  const auto away = [&](const ShownPosition& p) { return std::abs(p.x - spawn.x) + std::abs(p.z - spawn.z); };
  for (const auto& [forth, back] : {std::pair{"w", "s"}, std::pair{"d", "a"}}) {
    // W walks one way and S back; D across and A back.
    SCOPED_TRACE(forth);
    run.hold(forth, 1s);
    run.run_for(500ms);
    const int there = away(position());
    EXPECT_GE(there, 2) << forth << " walks";
    run.hold(back, 1s);
    run.run_for(500ms);
    EXPECT_LT(away(position()), there) << back << " walks back";
    run.type(kHome);
    run.type("f");
    run.run_for(2s);
  }
  ASSERT_EQ(position(), spawn);
  {
    // Space jumps: up, then down again.
    run.type(" ");
    run.run_for(200ms);
    EXPECT_GT(position().y, spawn.y) << "Space jumps";
    run.run_for(2s);
    EXPECT_EQ(position().y, spawn.y);
  }
  {
    // F flies: Space climbs and C sinks; F again lands.
    run.type("f");
    run.hold(" ", 1s);
    const int high = position().y;
    EXPECT_GT(high, spawn.y) << "Space flies up";
    run.hold("c", 500ms);
    EXPECT_LT(position().y, high) << "C flies down";
    run.type("f");
    run.run_for(3s);
    EXPECT_EQ(position().y, spawn.y) << "back on foot, down on the ground";
  }
  {
    // Home: back to spawn, flying; F lands there.
    run.hold("w", 2s);
    ASSERT_NE(position(), spawn);
    run.type(kHome);
    run.run_for(1s);
    EXPECT_EQ(position().x, spawn.x);
    EXPECT_EQ(position().z, spawn.z);
    run.type("f");
    run.run_for(3s);
    EXPECT_EQ(position(), spawn);
  }
  // The arrows and the middle drag turn the view: the picture changes, and
  // the opposite turn brings it back.
  struct Turn {
    const char* action;
    std::string forth, back;
  };
  const Turn turns[] = {
      {"← / →", std::string(kLeft), std::string(kRight)},
      {"↑ / ↓", std::string(kUp), std::string(kDown)},
      {"middle drag right / left", sgr(1, 40, 8) + sgr(33, 46, 8) + sgr(1, 46, 8, false),
       sgr(1, 46, 8) + sgr(33, 40, 8) + sgr(1, 40, 8, false)},
      {"middle drag down / up", sgr(1, 40, 8) + sgr(33, 40, 11) + sgr(1, 40, 11, false),
       sgr(1, 40, 11) + sgr(33, 40, 8) + sgr(1, 40, 8, false)},
  };
  for (const Turn& turn : turns) {
    SCOPED_TRACE(turn.action);
    run.run_for(1s);
    const auto before = run.picture();
    run.type(turn.forth);
    run.run_for(1s);
    const auto turned = run.picture();
    EXPECT_NE(turned, before);
    run.type(turn.back);
    run.run_for(1s);
    EXPECT_TRUE(takes_back(before, turned, run.picture(), kDriftShare));
  }
}

TEST_F(VoxelActions, MineAndPlaceByKeyAndByClick) {
  // Looking down at the ground a few blocks ahead: the block is in reach,
  // and so is the one below it once it is mined.
  for (int i = 0; i < 30 && !(aim_distance() > 0.0 && aim_distance() < 3.5); ++i) {
    run.type(kDown);
    run.run_for(300ms);
  }
  ASSERT_TRUE(aim_distance() > 0.0 && aim_distance() < 3.5) << run.frame();
  // Mining takes the block at the crosshair, and the crosshair finds the
  // next one further; placing puts one in its way again.
  struct Row {
    const char* action;
    std::string bytes;
    std::string_view edits;  // the counts after it
    bool mines;
  };
  const Row rows[] = {
      {"E: mine", "e", "mined 1  /  placed 0", true},
      {"R: place", "r", "mined 1  /  placed 1", false},
      {"left click: mine", click(40, 12), "mined 2  /  placed 1", true},
      {"right click: place", click(40, 12, 2), "mined 2  /  placed 2", false},
  };
  run.run_for(3s);
  double aim = aim_distance();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    run.type(row.bytes);
    run.run_for(3s);
    EXPECT_EQ(edits_shown(run.frame()), row.edits) << run.frame();
    if (row.mines) {
      EXPECT_GT(aim_distance(), aim) << "the crosshair looks past the mined block";
    } else {
      EXPECT_LT(aim_distance(), aim) << "the placed block stops the crosshair sooner";
    }
    aim = aim_distance();
  }
}

TEST_F(VoxelActions, QAndCtrlCQuitEscDoesNot) {
  run.type(kEsc);
  EXPECT_FALSE(run.quit()) << "Esc pauses";
  for (const std::string_view quit : {std::string_view("q"), kCtrlC}) {
    tui::ManualClock own;
    voxel::VoxelRuntime fresh = voxel::headless_voxel(voxel::World::generate(), own, kWidth, kHeight);
    WidgetRun<voxel::VoxelRuntime> quitting(fresh, own);
    quitting.type(quit);
    EXPECT_TRUE(quitting.quit()) << ::testing::PrintToString(std::string(quit));
  }
}

// ── the plotter's notebook ───────────────────────────────────────────────
// Its key line: "Enter/F5: submit · :grid: compose grid · Up/Down: history ·
// Esc: quit"; in a grid "Enter: add · F5/:submit: commit · :undo: remove
// last · :clear: reset"; the help adds ":plot" and the preview after 500 ms.

class NotebookActions : public ::testing::Test {
 protected:
  tui::ManualClock clock;
  function_plotter::NotebookRuntime runtime = [this] {
    auto state = function_plotter::NotebookState::create(std::nullopt, {-10, 10});
    function_plotter::NotebookRuntime built =
        function_plotter::start_notebook(function_plotter::notebook_builder(*state, std::nullopt).clock(clock));
    built.resize(100, 32);
    return built;
  }();
  WidgetRun<function_plotter::NotebookRuntime> run{runtime, clock};

  // Types `text` key by key and presses `submit`: whether that committed,
  // in the key's frame or, for a picture, the frame after it.
  bool submit(std::string_view text, std::string_view key = kEnter) {
    if (!text.empty()) run.type(text);
    run.type(key);
    if (run.committed()) return true;
    run.settle();
    return run.committed();
  }
};

TEST_F(NotebookActions, EnterAndF5SubmitAndTheHistoryRecalls) {
  run.type("sin(x)");
  EXPECT_TRUE(shows(run.frame(), "│ sin(x) ")) << run.frame();
  EXPECT_FALSE(shows(run.frame(), "Preview (not submitted)"));
  run.run_for(600ms);
  EXPECT_TRUE(shows(run.frame(), "Preview (not submitted)")) << "the draft previews after 500 ms";
  EXPECT_TRUE(submit("", kEnter)) << "Enter submits";
  EXPECT_TRUE(shows(run.frame(), "In[1]:=sin(x)")) << run.frame();
  EXPECT_TRUE(shows(run.frame(), "Out[1]=")) << run.frame();
  run.run_for(100ms);
  EXPECT_TRUE(shows(run.frame(), "In[2]:=")) << run.frame();
  EXPECT_TRUE(submit("x^2", kF5)) << "F5 submits";
  EXPECT_TRUE(shows(run.frame(), "In[2]:=x^2")) << run.frame();
  run.run_for(100ms);

  // Up recalls the newest input, then the one before; Down goes back and
  // ends at the draft.
  run.type("co");
  ASSERT_TRUE(shows(run.frame(), "│ co ")) << run.frame();
  const struct {
    std::string_view key, draft;
  } history[] = {{kUp, "x^2"}, {kUp, "sin(x)"}, {kDown, "x^2"}, {kDown, "co"}};
  for (const auto& step : history) {
    run.type(step.key);
    EXPECT_TRUE(shows(run.frame(), fmt::format("│ {} ", step.draft))) << step.draft << "\n" << run.frame();
  }
}

TEST_F(NotebookActions, GridCommandsAddUndoClearSubmitAndPlot) {
  EXPECT_FALSE(submit(":grid"));
  EXPECT_TRUE(shows(run.frame(), "Grid · 0 / 6 panels added")) << run.frame();
  EXPECT_FALSE(submit("x")) << "Enter adds in a grid";
  EXPECT_FALSE(submit("x^2"));
  EXPECT_TRUE(shows(run.frame(), "Grid · 2 / 6 panels added")) << run.frame();
  EXPECT_FALSE(submit(":undo"));
  EXPECT_TRUE(shows(run.frame(), "Grid · 1 / 6 panels added")) << run.frame();
  EXPECT_FALSE(submit(":clear"));
  EXPECT_TRUE(shows(run.frame(), "Grid · 0 / 6 panels added")) << run.frame();
  EXPECT_FALSE(submit("x"));
  EXPECT_TRUE(submit(":submit")) << ":submit commits the added panels";
  EXPECT_TRUE(shows(run.frame(), "Submitted grid (static)")) << run.frame();
  run.run_for(100ms);
  EXPECT_TRUE(shows(run.frame(), "Grid · 0 / 6 panels added")) << "a commit opens another grid: " << run.frame();
  EXPECT_FALSE(submit("x"));
  EXPECT_TRUE(submit("cos(x)", kF5)) << "F5 adds the draft and commits";
  EXPECT_TRUE(shows(run.frame(), "Panel 2 · 2D")) << run.frame();
  run.run_for(100ms);
  EXPECT_FALSE(submit(":plot"));
  EXPECT_FALSE(shows(run.frame(), "Grid ·")) << run.frame();
  EXPECT_TRUE(shows(run.frame(), "Enter/F5: submit")) << run.frame();
}

TEST_F(NotebookActions, EscQuits) {
  run.type("x");
  EXPECT_FALSE(run.quit());
  run.type(kEsc);
  EXPECT_TRUE(run.quit());
}

// ── the plotter's grid (--grid) ──────────────────────────────────────────
// Its key line: "Grid preview · Enter/F5: freeze & commit · Esc: quit".

TEST(DocumentedActions, PlotGrid) {
  for (const std::string_view key : {kEnter, kF5, kEsc}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(key)));
    tui::ManualClock clock;
    function_plotter::GridRuntime runtime = function_plotter::build_grid_runtime(
        *function_plotter::GridState::create({"surface(x*y, -2, 2, -2, 2)", "sin(x)"}, {-10, 10}), std::nullopt);
    runtime.resize(100, 32);
    WidgetRun<function_plotter::GridRuntime> run(runtime, clock);
    ASSERT_TRUE(shows(run.frame(), "Enter/F5: freeze & commit")) << run.frame();
    run.type(key);
    if (key == kEsc) {
      EXPECT_TRUE(run.quit());
      EXPECT_FALSE(run.committed());
    } else {
      if (!run.committed()) run.settle();  // the blank frame under the pictures comes first
      EXPECT_TRUE(run.committed()) << "the grid is committed";
      EXPECT_TRUE(shows(run.frame(), "Panel 2 · 2D")) << run.frame();
    }
  }
}

// ── desk ─────────────────────────────────────────────────────────────────
// Help: "F1 / Ctrl+K commands · F2 palette · F3 motion · F4 next page · F5
// floating desk / Window title: arrows move · Shift+arrows resize · Enter
// fold · Delete close / Tab / Shift+Tab focus · Esc close / exit · Ctrl+C
// exit"; the page: "Drag a title. Stretch a corner.", "F5 anywhere · click
// the field to send a pulse".

// Where `text` starts in the frame: column and row.
std::optional<std::pair<int, int>> spot_of(const std::string& frame, std::string_view text) {
  int row = 0;
  for (std::size_t start = 0; start < frame.size(); ++row) {
    const std::size_t end = frame.find('\n', start);
    const std::string_view line = std::string_view(frame).substr(start, end - start);
    if (const std::size_t at = line.find(text); at != std::string_view::npos) {
      return std::pair{static_cast<int>(render::text::display_width(line.substr(0, at))), row};
    }
    start = end + 1;
  }
  return std::nullopt;
}

class DeskActions : public ::testing::Test {
 protected:
  tui::ManualClock clock;
  tui::ManualExecutor executor;
  desk::DeskRuntime runtime = [this] {
    desk::DeskRuntime built = desk::build_desk(desk::desk_builder(desk::desk_demo_data()).clock(clock).executor(executor));
    built.resize(120, 44);
    return built;
  }();
  WidgetRun<desk::DeskRuntime> run{runtime, clock};

  // Entrances and glides finish.
  void settle() { run.run_for(2s, desk::kTickPeriod); }
  void SetUp() override { settle(); }
};

TEST_F(DeskActions, FunctionKeysAndTheirOpposites) {
  struct Row {
    const char* action;
    std::string bytes;
    std::string_view shows, hides;
    std::vector<std::string> opposite;  // what brings the frame back
  };
  const Row rows[] = {
      {"F1: commands, Esc closes", std::string(kF1), "Change color palette", "", {std::string(kEsc)}},
      {"Ctrl+K: commands, Esc closes", "\x0b", "Change color palette", "", {std::string(kEsc)}},
      {"F2: palette", std::string(kF2), " Dusk ", " Moon ", {std::string(kF2), std::string(kF2)}},
      {"F3: motion", std::string(kF3), "STILL  ·  Esc exit", "LIVE  ·  Esc exit", {std::string(kF3)}},
      {"F5: floating desk", std::string(kF5), "Spatial lens", "", {std::string(kF5)}},
      // Last: on the spatial desk's page the windows float, and stay.
      {"F4: next page", std::string(kF4), "studio  /  Flows", "studio  /  Overview",
       {std::string(kF4), std::string(kF4), std::string(kF4), std::string(kF4)}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.action);
    const std::string before = run.frame();
    ASSERT_FALSE(shows(before, row.shows)) << before;
    if (!row.hides.empty()) { ASSERT_TRUE(shows(before, row.hides)) << before; }
    run.type(row.bytes);
    settle();
    EXPECT_TRUE(shows(run.frame(), row.shows)) << run.frame();
    if (!row.hides.empty()) { EXPECT_FALSE(shows(run.frame(), row.hides)) << run.frame(); }
    for (const std::string& back : row.opposite) {
      run.type(back);
      settle();
    }
    EXPECT_FALSE(shows(run.frame(), row.shows)) << run.frame();
    if (!row.hides.empty()) { EXPECT_TRUE(shows(run.frame(), row.hides)) << run.frame(); }
  }
}

TEST_F(DeskActions, TabAndShiftTabMoveTheFocusBothWays) {
  run.type(kF3);  // still: nothing but the focus moves the picture
  settle();
  for (const auto& [forth, back] : {std::pair{kTab, kBackTab}, std::pair{kBackTab, kTab}}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(forth)));
    const auto before = run.picture();
    run.type(forth);
    settle();
    EXPECT_NE(run.picture(), before) << "the focus ring moved";
    run.type(back);
    settle();
    EXPECT_EQ(run.picture(), before);
  }
}

TEST_F(DeskActions, WindowTitleKeysAndPointer) {
  run.type(kF3);
  run.type(kF5);
  settle();
  const auto title = [&] { return spot_of(run.frame(), "Spatial lens"); };
  ASSERT_TRUE(title()) << run.frame();
  // A click on the title focuses it for the keys.
  run.type(click(title()->first, title()->second));
  settle();
  const auto start = title();
  ASSERT_TRUE(start);
  struct Move {
    const char* action;
    std::string_view forth, back;
    int dx, dy;  // how the title moves; zero: it does not, the frame still changes
  };
  const Move moves[] = {
      {"→ / ←: move", kRight, kLeft, 2, 0},
      {"← / →: move", kLeft, kRight, -2, 0},
      {"↓ / ↑: move", kDown, kUp, 0, 1},
      {"↑ / ↓: move", kUp, kDown, 0, -1},
      {"Shift+→ / Shift+←: resize", "\x1b[1;2C", "\x1b[1;2D", 0, 0},
      {"Shift+↓ / Shift+↑: resize", "\x1b[1;2B", "\x1b[1;2A", 0, 0},
      {"Enter: fold, and again", kEnter, kEnter, 0, 0},
  };
  for (const Move& m : moves) {
    SCOPED_TRACE(m.action);
    const auto before = run.picture();
    run.type(m.forth);
    settle();
    ASSERT_TRUE(title()) << run.frame();
    EXPECT_EQ(title()->first - start->first, m.dx);
    EXPECT_EQ(title()->second - start->second, m.dy);
    EXPECT_NE(run.picture(), before);
    run.type(m.back);
    settle();
    EXPECT_EQ(title(), start);
    EXPECT_EQ(run.picture(), before);
  }
  {
    // Drag a title: the window follows the pointer, and back.
    const auto [x, y] = *start;
    run.type(sgr(0, x, y) + sgr(32, x + 9, y + 3) + sgr(0, x + 9, y + 3, false));
    settle();
    EXPECT_EQ(title(), (std::pair{x + 9, y + 3})) << run.frame();
    run.type(sgr(0, x + 9, y + 3) + sgr(32, x, y) + sgr(0, x, y, false));
    settle();
    EXPECT_EQ(title(), start) << run.frame();
  }
  {
    // Stretch a corner ("resize ↘"): the corner mark follows the pointer,
    // and back.
    const auto corner = [&] { return spot_of(run.frame(), "◢"); };
    const auto from = corner();
    ASSERT_TRUE(from) << run.frame();
    const auto [x, y] = *from;
    run.type(sgr(0, x, y) + sgr(32, x + 4, y + 2) + sgr(0, x + 4, y + 2, false));
    settle();
    EXPECT_EQ(corner(), (std::pair{x + 4, y + 2})) << run.frame();
    run.type(sgr(0, x + 4, y + 2) + sgr(32, x, y) + sgr(0, x, y, false));
    settle();
    EXPECT_EQ(corner(), from) << run.frame();
  }
  {
    // Delete closes the window.
    run.type(click(start->first, start->second));
    run.type(kDelete);
    settle();
    EXPECT_FALSE(title()) << run.frame();
  }
}

TEST_F(DeskActions, EscAndCtrlCExit) {
  struct Case {
    const char* name;
    std::vector<std::string_view> keys;
    bool quits;
  };
  const Case cases[] = {
      {"Esc", {kEsc}, true},
      {"Ctrl+C", {kCtrlC}, true},
      {"Esc closes the commands first", {kF1, kEsc}, false},
      {"and then exits", {kF1, kEsc, kEsc}, true},
      {"Ctrl+C exits from the floating desk", {kF5, kCtrlC}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tui::ManualClock own;
    tui::ManualExecutor jobs;
    desk::DeskRuntime fresh = desk::build_desk(desk::desk_builder(desk::desk_demo_data()).clock(own).executor(jobs));
    fresh.resize(120, 44);
    WidgetRun<desk::DeskRuntime> quitting(fresh, own);
    for (const std::string_view key : c.keys) quitting.type(key);
    EXPECT_EQ(quitting.quit(), c.quits);
  }
}

}  // namespace
}  // namespace vantok::playground::documented
