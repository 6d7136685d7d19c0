// The runtime rules the desk rests on, proved on the desk's own runtime with
// a manual clock and job queue: bindings, captures, timers, the save task
// and the message backlog.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desk/verify/harness.hpp"
#include "desk_screen.hpp"

namespace vantok::playground::desk {
namespace {

using namespace std::chrono_literals;
using render::KeyCode;
using render::KeyEvent;
using render::KeyEventKind;
using render::KeyModifiers;
using render::MouseEventKind;
using testing::DeskScreen;
using testing::WholeDesk;

KeyEvent key_of(KeyCode code, KeyModifiers modifiers, KeyEventKind kind = KeyEventKind::Press) {
  return KeyEvent{code, modifiers, kind, {}};
}

TEST(DeskRuntime, BindingsActOnFunctionKeysWhateverTheModifiersAndOnCtrlKExactly) {
  const KeyModifiers none{};
  const KeyModifiers shift{KeyModifiers::SHIFT};
  const KeyModifiers control{KeyModifiers::CONTROL};
  const KeyModifiers control_shift{KeyModifiers::CONTROL | KeyModifiers::SHIFT};
  struct Case {
    const char* name;
    KeyEvent key;
    std::uint64_t themes;  // how far the theme moves
    bool palette;          // whether the command palette opens
  };
  const std::vector<Case> cases{
      {"F2", key_of(KeyCode::function(2), none), 1, false},
      {"Shift+F2", key_of(KeyCode::function(2), shift), 1, false},
      {"Ctrl+F2", key_of(KeyCode::function(2), control), 1, false},
      {"F2 repeat", key_of(KeyCode::function(2), none, KeyEventKind::Repeat), 1, false},
      {"F2 release", key_of(KeyCode::function(2), none, KeyEventKind::Release), 0, false},
      {"F1 release", key_of(KeyCode::function(1), none, KeyEventKind::Release), 0, false},
      {"F1", key_of(KeyCode::function(1), none), 0, true},
      {"Ctrl+K", key_of(KeyCode::character(U'k'), control), 0, true},
      {"Ctrl+Shift+K", key_of(KeyCode::character(U'k'), control_shift), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeskScreen screen(desk_demo_data(), WholeDesk{});
    const std::uint64_t theme = screen.state().theme;
    screen.step({c.key});
    EXPECT_EQ(screen.state().theme - theme, c.themes);
    EXPECT_EQ(screen.state().modal == std::optional(DeskModal::Commands), c.palette);
  }
}

TEST(DeskRuntime, TheOpenPaletteBlocksTheBindings) {
  DeskScreen screen(desk_demo_data(), WholeDesk{});
  screen.step({render::key_press(KeyCode::function(1))});
  ASSERT_EQ(screen.state().modal, std::optional(DeskModal::Commands));
  const std::uint64_t theme = screen.state().theme;
  const bool enabled = screen.state().desk.enabled;
  screen.step({render::key_press(KeyCode::function(2)), render::key_press(KeyCode::function(5))});
  EXPECT_EQ(screen.state().theme, theme);
  EXPECT_EQ(screen.state().desk.enabled, enabled);
}

TEST(DeskRuntime, EscapeAndResizeEndAWindowDragBeforeAnythingElse) {
  for (const bool by_resize : {false, true}) {
    SCOPED_TRACE(by_resize ? "resize" : "escape");
    DeskScreen screen(desk_demo_data(), WholeDesk{});
    screen.send(DeskMsg{msg::ShowPage{"desk"}});  // arriving shows the windows
    screen.settle();
    ASSERT_TRUE(screen.state().desk.enabled);
    ASSERT_TRUE(verify::tab_until_focused(screen.runtime, "lens-title"));
    const render::Rect title = verify::focused_rect(screen.runtime);
    const WindowConfig resting = screen.state().desk.windows[0];
    screen.step({verify::pointer(MouseEventKind::Press, title.x + 5, title.y),
                 verify::pointer(MouseEventKind::Drag, title.x + 7, title.y + 1)});
    const WindowConfig dragged = screen.state().desk.windows[0];
    ASSERT_EQ(dragged.rect.x, resting.rect.x + 2) << "the drag holds the window";
    if (by_resize) {
      screen.step({verify::resize(120, 44)});
      EXPECT_EQ(screen.runtime.hovered(), std::nullopt) << "a resize forgets the pointer";
    } else {
      auto outcome = screen.runtime.step(std::vector<render::Event>{render::key_press(KeyCode::Kind::Esc)});
      ASSERT_TRUE(outcome);
      EXPECT_FALSE(outcome->should_quit) << "the first Esc only ends the capture";
    }
    const WindowConfig released = screen.state().desk.windows[0];
    screen.step({verify::pointer(MouseEventKind::Drag, title.x + 20, title.y + 5)});
    EXPECT_EQ(screen.state().desk.windows[0], released) << "the drag no longer moves the window";
  }
}

TEST(DeskRuntime, EditsRestartTheAutosaveAndOnlyTheNewestSaveReports) {
  DeskScreen screen(desk_demo_data(), WholeDesk{});
  screen.send(DeskMsg{msg::ShowPage{"notes"}});
  for (const char* text : {"one", "two", "three"}) {
    screen.send(DeskMsg{msg::EditNotes{text}});
    screen.clock.advance(100ms);
    screen.step();
  }
  screen.clock.advance(360ms);
  screen.step();
  EXPECT_EQ(screen.executor.pending(), 1u) << "one save, 450 ms after the third edit";
  screen.send(DeskMsg{msg::EditNotes{"four"}});
  screen.clock.advance(460ms);
  screen.step();
  // The older save still waits in the queue; the newer one cancelled it.
  while (screen.executor.run_next()) {
    screen.step();
    EXPECT_NE(screen.state().saved_notes, "three");
  }
  screen.step();
  EXPECT_EQ(screen.state().saved_notes, "four");
  EXPECT_EQ(screen.state().saved_version, screen.state().notes_version);
}

TEST(DeskRuntime, TheFirstFrameNeedsNoInputAndQuittingDropsThePendingAutosave) {
  tui::ManualClock clock;
  tui::ManualExecutor jobs;
  DeskRuntime runtime = build_desk(desk_builder(desk_demo_data()).clock(clock).executor(jobs));
  auto first = runtime.step();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->drawn);
  EXPECT_NE(verify::text(runtime).find_first_not_of(" \n"), std::string::npos) << "something is drawn";

  ASSERT_TRUE(verify::send_and_step(runtime, DeskMsg{msg::EditNotes{"unsaved"}}));
  clock.advance(200ms);
  auto quit = runtime.step(std::vector<render::Event>{render::key_press(KeyCode::Kind::Esc)});
  ASSERT_TRUE(quit);
  EXPECT_TRUE(quit->should_quit);
  EXPECT_EQ(runtime.next_deadline(), std::nullopt) << "no timer outlives the quit";
  clock.advance(1s);
  ASSERT_TRUE(runtime.step());
  EXPECT_EQ(jobs.pending(), 0u) << "the debounce died with the run";
}

TEST(DeskRuntime, AStallGivesOneTickAndABacklogIsHandledInOrder) {
  DeskScreen screen(desk_demo_data(), WholeDesk{});
  const double uptime = screen.state().uptime;
  screen.clock.advance(1s);
  screen.step();
  EXPECT_NEAR(screen.state().uptime - uptime, 0.033, 1e-9) << "missed ticks are skipped";

  const std::uint64_t first_id = screen.state().next_id;
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(screen.runtime.post(DeskMsg{msg::Notify{std::to_string(i)}}));
  screen.step();
  EXPECT_EQ(screen.state().next_id - first_id, 256u) << "at most 256 messages in one pass";
  screen.step();
  EXPECT_EQ(screen.state().next_id - first_id, 300u);
  ASSERT_TRUE(screen.state().toast);
  EXPECT_EQ(screen.state().toast->text, "299");
}

}  // namespace
}  // namespace vantok::playground::desk
