// Every key, click and wheel turn that the help, the on-screen hints or the
// README list for the experiences drawn by the render loop (clockwork,
// jellyfish, the doctor's lab, the launcher): the terminal's bytes go
// through the input decoder into the application's dispatch, as the loop
// hands them over, and what happened is read from the frame drawn next.
// An action with an opposite is undone by it, and the frame comes back.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/chunk.hpp>

#include "clockwork/demo.hpp"
#include "doctor/lab.hpp"
#include "documented_input.hpp"
#include "jellyfish/app.hpp"
#include "launcher/launcher_app.hpp"

namespace vantok::playground::documented {
namespace {

using namespace std::chrono_literals;

using CellPicture = std::vector<render::Cell>;

// One application in a full-window frame: bytes in, frame text out.
template <class App>
class SceneRun {
 public:
  SceneRun(App& app, std::uint16_t width, std::uint16_t height) : app_(app), width_(width), height_(height) {}

  // As the inline loop hands a batch over: in the viewport, here the
  // whole window.
  void type(std::string_view bytes) {
    const std::vector<render::Event> events = input_.decode(bytes);
    ASSERT_FALSE(events.empty()) << "the bytes decode to no event";
    ASSERT_TRUE(app_.dispatch_event_in_viewport(events, render::Rect{0, 0, width_, height_}).has_value());
  }
  std::string frame() {
    render::Buffer buffer(width_, height_);
    render::Chunk whole(buffer);
    EXPECT_TRUE(app_.draw(whole).has_value());
    cells_.assign(buffer.cells().begin(), buffer.cells().end());
    return frame_text(buffer);
  }
  // A new frame's cells, styles and all.
  CellPicture picture() {
    (void)frame();
    return cells_;
  }
  // The cells of the last frame.
  const CellPicture& cells() const { return cells_; }

 private:
  App& app_;
  ByteInput input_;
  std::uint16_t width_, height_;
  CellPicture cells_;
};

// What an action must do to the frame.
struct Effect {
  std::string_view shows = {};  // text that appears (empty: none)
  std::string_view hides = {};  // text that goes (empty: none)
  bool changes_cells = false;   // the picture changes (the text may not)
};

struct ActionRow {
  const char* action;        // as the documentation names it
  std::string bytes;
  Effect effect;
  std::string opposite;      // empty: none; undoing it brings the frame back
};

// Runs the rows in order on one application; `settle` runs after each
// byte batch, as the loop's update would.
// `exact_undo`: the opposite brings back the picture; otherwise (a scene
// that moves on by itself) only the texts.
template <class App>
void expect_rows(SceneRun<App>& run, std::span<const ActionRow> rows, const std::function<void()>& settle = {},
                 bool exact_undo = true) {
  for (const ActionRow& row : rows) {
    SCOPED_TRACE(row.action);
    const std::string before = run.frame();
    const CellPicture before_cells = run.cells();
    if (!row.effect.shows.empty()) { ASSERT_FALSE(shows(before, row.effect.shows)) << before; }
    if (!row.effect.hides.empty()) { ASSERT_TRUE(shows(before, row.effect.hides)) << before; }
    run.type(row.bytes);
    if (settle) settle();
    const std::string after = run.frame();
    const CellPicture after_cells = run.cells();
    if (!row.effect.shows.empty()) { EXPECT_TRUE(shows(after, row.effect.shows)) << after; }
    if (!row.effect.hides.empty()) { EXPECT_FALSE(shows(after, row.effect.hides)) << after; }
    if (row.effect.changes_cells) { EXPECT_NE(run.cells(), before_cells) << "the picture stayed as it was"; }
    if (row.opposite.empty()) continue;
    run.type(row.opposite);
    if (settle) settle();
    const std::string undone = run.frame();
    if (!row.effect.shows.empty()) { EXPECT_FALSE(shows(undone, row.effect.shows)) << undone; }
    if (!row.effect.hides.empty()) { EXPECT_TRUE(shows(undone, row.effect.hides)) << undone; }
    if (exact_undo) { EXPECT_TRUE(takes_back(before_cells, after_cells, run.cells())); }
  }
}

// ── clockwork ────────────────────────────────────────────────────────────
// Help: "1-3: form; a: auto; k/right click: magnetic pulse; x: exploded view
// / drag/arrows: orbit; wheel/+/-: zoom; o: camera sway; b: encoder; h: clean
// / space/p: pause; q/esc: quit"; the README adds Ctrl+C.

TEST(DocumentedActions, Clockwork) {
  clockwork::ClockworkDemo demo;
  demo.machine.advance(7.0);  // assembled and standing
  SceneRun run(demo, 100, 30);
  // Frames in between would move the machine: here time stands still
  // unless a row lets it run.
  const ActionRow sway[] = {
      {"space: pause", " ", {.shows = "PAUSED"}, " "},
      {"p: pause", "p", {.shows = "PAUSED"}, "p"},
      {"x: exploded view", "x", {.shows = "EXPLODED VIEW", .hides = "ALIVE"}, "x"},
      {"o: camera sway", "o", {.changes_cells = true}, "o"},
  };
  expect_rows(run, sway);
  run.type("o");  // the orbit keys stop the sway as well
  const ActionRow rows[] = {
      {"←/→: orbit", std::string(kLeft), {.changes_cells = true}, std::string(kRight)},
      {"↑/↓: orbit", std::string(kUp), {.changes_cells = true}, std::string(kDown)},
      {"drag: orbit", sgr(0, 40, 10) + sgr(32, 46, 13), {.changes_cells = true},
       sgr(32, 40, 10) + sgr(0, 40, 10, false)},
      {"+/-: zoom", "+", {.changes_cells = true}, "-"},
      {"wheel: zoom", wheel_up(40, 10), {.changes_cells = true}, wheel_down(40, 10)},
      {"b: encoder", "b", {.changes_cells = true}, "b"},
      {"h: clean", "h", {.hides = "CLOCKWORK / STRIDER"}, "h"},
      {"2: form", "2", {.shows = "ORNITHOPTER / ASSEMBLING", .hides = "STRIDER"}, ""},
      {"3: form", "3", {.shows = "CLOCKWORK IRIS / ASSEMBLING", .hides = "ORNITHOPTER"}, ""},
      {"1: form", "1", {.shows = "STRIDER / ASSEMBLING", .hides = "CLOCKWORK IRIS"}, ""},
      {"k: magnetic pulse", "k", {.shows = "MAGNETIC PULSE"}, ""},
  };
  expect_rows(run, rows);

  // The braille encoder draws braille dots, the half-block one none.
  const auto braille_cells = [&] {
    int count = 0;
    for (const render::Cell& cell : run.picture()) {
      const auto& s = cell.content.symbol;
      count += s.is_scalar() && s.as_scalar() >= U'\u2801' && s.as_scalar() <= U'\u28ff';
    }
    return count;
  };
  EXPECT_EQ(braille_cells(), 0);
  run.type("b");
  EXPECT_GT(braille_cells(), 100);
  run.type("b");
  EXPECT_EQ(braille_cells(), 0);

  // Time runs from here on, through the update the loop calls.
  render::Instant now{};
  const auto run_for = [&](std::chrono::milliseconds span) {
    for (auto t = 0ms; t < span; t += 100ms) (void)demo.update(now += 100ms);
  };
  ASSERT_TRUE(demo.update(now));
  run_for(3s);
  EXPECT_FALSE(shows(run.frame(), "MAGNETIC PULSE")) << "the pulse has passed";
  {
    // Right click: magnetic pulse.
    run.type(click(40, 10, 2));
    EXPECT_TRUE(shows(run.frame(), "MAGNETIC PULSE")) << run.frame();
    run_for(3s);
  }
  {
    // a: auto. The form cycles on its own while auto is on; off, the
    // creature stays.
    run.type("1");
    run_for(16s);
    ASSERT_TRUE(shows(run.frame(), "STRIDER / ALIVE")) << run.frame();
    run_for(3s);
    EXPECT_TRUE(shows(run.frame(), "STRIDER / ALIVE")) << "without auto the form stays: " << run.frame();
    run.type("a");
    run_for(9s);
    EXPECT_TRUE(shows(run.frame(), "ORNITHOPTER")) << "auto moves on to the next form: " << run.frame();
    run.type("a");
    run_for(20s);
    EXPECT_TRUE(shows(run.frame(), "ORNITHOPTER / ALIVE")) << run.frame();
  }
  for (const std::string_view quit : {std::string_view("q"), kEsc, kCtrlC}) {
    clockwork::ClockworkDemo fresh;
    SceneRun quitting(fresh, 100, 30);
    EXPECT_FALSE(fresh.should_quit());
    quitting.type(quit);
    EXPECT_TRUE(fresh.should_quit()) << ::testing::PrintToString(std::string(quit));
  }
}

// ── jellyfish ────────────────────────────────────────────────────────────
// Help and README: "q / Esc / Ctrl+C: exit"; no other key does anything.

TEST(DocumentedActions, Jellyfish) {
  for (const std::string_view quit : {std::string_view("q"), kEsc, kCtrlC}) {
    jellyfish::JellyfishApp app;
    SceneRun run(app, 60, 20);
    run.type("Q c x ");
    run.type(kUp);
    EXPECT_FALSE(app.should_quit()) << "only the exit keys leave";
    run.type(quit);
    EXPECT_TRUE(app.should_quit()) << ::testing::PrintToString(std::string(quit));
  }
}

// ── doctor's lab ─────────────────────────────────────────────────────────
// Help: "1-4 / ←→ switch pattern · b switch Kitty/Sixel · Space pause · q /
// Esc quit"; the lab's own line "[1-4 / ←→ switch · Space pause · q quit]";
// the README adds Ctrl+C. `b` restarts the lab on the other protocol, which
// the doctor's pseudo-terminal test follows through the real program.

TEST(DocumentedActions, DoctorLab) {
  doctor::DoctorLab lab(doctor::TerminalProfile{}, std::nullopt);
  SceneRun run(lab, 110, 24);
  const ActionRow rows[] = {
      {"2: pattern", "2", {.shows = "Pattern: Precision Lines", .hides = "Spectrum Orb"}, "1"},
      {"3: pattern", "3", {.shows = "Pattern: Neon Torus", .hides = "Spectrum Orb"}, "1"},
      {"4: pattern", "4", {.shows = "Pattern: Chroma Swatches", .hides = "Spectrum Orb"}, "1"},
      {"→/←: pattern", std::string(kRight), {.shows = "Pattern: Precision Lines"}, std::string(kLeft)},
      {"←/→: pattern", std::string(kLeft), {.shows = "Pattern: Chroma Swatches"}, std::string(kRight)},
      {"Space: pause", " ", {.shows = "Space resume", .hides = "Space pause"}, " "},
  };
  expect_rows(run, rows);
  {
    // A paused lab's picture stands while time passes; running, it moves.
    render::Instant now{};
    ASSERT_TRUE(lab.update(now));
    const auto moved_over = [&] {
      const CellPicture before = run.picture();
      for (int i = 0; i < 10; ++i) (void)lab.update(now += 100ms);
      return run.picture() != before;
    };
    EXPECT_TRUE(moved_over());
    run.type(" ");
    EXPECT_FALSE(moved_over()) << "paused, the pattern stands";
    run.type(" ");
    EXPECT_TRUE(moved_over());
  }
  for (const std::string_view quit : {std::string_view("q"), kEsc, kCtrlC}) {
    doctor::DoctorLab fresh(doctor::TerminalProfile{}, std::nullopt);
    SceneRun quitting(fresh, 110, 24);
    quitting.type(quit);
    EXPECT_TRUE(fresh.should_quit()) << ::testing::PrintToString(std::string(quit));
    EXPECT_FALSE(fresh.switch_requested());
  }
}

// ── launcher ─────────────────────────────────────────────────────────────
// The launcher's key line: "↑↓ Move · Enter Launch · Space Interact · ←→
// Variant · a Pause Tour · 1-8 Jump · q Quit"; the README: "Enter starts
// the selected one", "q, Esc or Ctrl+C" leave. Enter ends the launcher with
// the selected command (the launcher's tmux test follows it into the
// experience); here the command the frame names is the one asked for.

TEST(DocumentedActions, Launcher) {
  launcher::LauncherApp app(1, launcher::ScenePreviews::create());
  SceneRun run(app, 120, 36);
  const ActionRow rows[] = {
      {"↓/↑: move", std::string(kDown), {.shows = "2/8", .hides = "1/8"}, std::string(kUp)},
      {"↓: move, the preview follows", std::string(kDown), {.shows = "Clockwork ·", .hides = "Voxel Sandbox ·"},
       std::string(kUp)},
      {"↑/↓: move", std::string(kUp), {.shows = "8/8", .hides = "1/8"}, std::string(kDown)},
      {"→/←: variant", std::string(kRight), {.shows = "Voxel Sandbox · Starry Night", .hides = "Daylight Meadow"},
       std::string(kLeft)},
      {"←/→: variant", std::string(kLeft), {.shows = "Voxel Sandbox · High Orbit", .hides = "Daylight Meadow"},
       std::string(kRight)},
      {"5: jump", "5", {.shows = "Wavelorn Pet ·", .hides = "Voxel Sandbox ·"}, "1"},
      {"8: jump", "8", {.shows = "Terminal Doctor ·", .hides = "Voxel Sandbox ·"}, "1"},
  };
  // The selection moves through a short transition: let it finish, as the
  // loop's updates would.
  const auto settle = [&] {
    for (int i = 0; i < 20; ++i) app.advance(0.05);
  };
  run.type("a");  // the tour would move the selection by itself
  settle();
  ASSERT_TRUE(shows(run.frame(), "1/8")) << run.frame();
  expect_rows(run, rows, settle, false);
  {
    // a: pause tour, and again to resume it.
    launcher::LauncherApp touring(1, launcher::ScenePreviews::create());
    SceneRun tour(touring, 120, 36);
    ASSERT_TRUE(shows(tour.frame(), "✦ AUTO-TOUR")) << tour.frame();
    tour.type("a");
    EXPECT_TRUE(shows(tour.frame(), "● INTERACTIVE")) << tour.frame();
    EXPECT_TRUE(shows(tour.frame(), "[a] AUTO-TOUR")) << tour.frame();
    for (int i = 0; i < 200; ++i) touring.advance(0.05);
    EXPECT_TRUE(shows(tour.frame(), "1/8")) << "paused, the tour stays on the first card";
    tour.type("a");
    EXPECT_TRUE(shows(tour.frame(), "✦ AUTO-TOUR")) << tour.frame();
    EXPECT_FALSE(shows(tour.frame(), "● INTERACTIVE")) << tour.frame();
    for (int i = 0; i < 200; ++i) touring.advance(0.05);
    EXPECT_TRUE(shows(tour.frame(), "2/8")) << "resumed, the tour moves on";
  }
  {
    // Space: interact. The card pulses and moves to its next variant.
    run.type(" ");
    settle();
    EXPECT_TRUE(shows(run.frame(), "Voxel Sandbox · Starry Night")) << run.frame();
  }
  {
    // Enter: launch what the command pill names.
    run.type(kDown);
    settle();
    ASSERT_TRUE(shows(run.frame(), "$ vantok clockwork")) << run.frame();
    EXPECT_FALSE(app.should_quit());
    run.type(kEnter);
    ASSERT_EQ(app.request.kind, launcher::LaunchRequest::Kind::Launch);
    ASSERT_TRUE(app.request.plan.has_value());
    EXPECT_EQ(app.request.plan->args, (std::vector<std::string>{"clockwork"}));
  }
  for (const std::string_view quit : {std::string_view("q"), kEsc, kCtrlC}) {
    launcher::LauncherApp fresh(1, launcher::ScenePreviews::create());
    SceneRun quitting(fresh, 120, 36);
    quitting.type(quit);
    EXPECT_EQ(fresh.request.kind, launcher::LaunchRequest::Kind::Quit) << ::testing::PrintToString(std::string(quit));
  }
}

}  // namespace
}  // namespace vantok::playground::documented
