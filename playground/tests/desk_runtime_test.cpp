// The runtime rules the desk rests on, proved on the desk's own runtime with
// a manual clock and job queue: bindings, captures, timers, the save task,
// the message backlog, when frames call the view, leaving toasts and
// modals, hover, the inline viewport and teardown.

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desk/ui/palette.hpp"
#include "desk/ui/view.hpp"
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

// Takes the modifiers and the kind apart from the code, so one helper makes plain, shifted,
// repeated and released keys.
KeyEvent key_of(KeyCode code, KeyModifiers modifiers, KeyEventKind kind = KeyEventKind::Press) {
  return KeyEvent{code, modifiers, kind, {}};
}

// What a watched desk saw from outside: how often its view ran, the timer
// and task messages that reached its update, and its save work.
struct Watch {
  // Grows by one each time the view runs, so an unchanged count shows that a frame was drawn from
  // the tree already there.
  int views = 0;
  std::vector<std::string> messages;  // "SaveNotes(v)", "NotesSaved(v)", "DismissToast(id)"
  // Atomic because the save work may run on a thread that a test starts itself.
  std::atomic<int> saves = 0;         // times the save work began
  // Runs on the worker just before the save work, with its context.
  std::function<void(const tui::TaskContext&)> before_save;
};

// Logs just the three messages that timers and the save task bring about. Ticks, clicks and page
// changes give nothing, so a test can expect an empty log while the desk goes on ticking.
std::optional<std::string> timed_message(const DeskMsg& message) {
  if (const auto* m = std::get_if<msg::SaveNotes>(&message)) return fmt::format("SaveNotes({})", m->version);
  if (const auto* m = std::get_if<msg::NotesSaved>(&message)) return fmt::format("NotesSaved({})", m->version);
  if (const auto* m = std::get_if<msg::DismissToast>(&message)) return fmt::format("DismissToast({})", m->id);
  return std::nullopt;
}

// The desk's own settings, view and update on a manual clock and job queue,
// watched: the view and update are counted and logged, and the save task's
// work is wrapped so that a test sees it start and can read its cancel flag.
struct WatchedDesk {
  // `watch` runs while the runtime is being built and already uses the clock, the executor and
  // `seen`. That works because those members are declared before the runtime.
  explicit WatchedDesk(bool inline_mode = false)
      : runtime(std::in_place, watch(desk_builder(desk_demo_data()).clock(clock).executor(executor).inline_mode(inline_mode))) {}

  DeskRuntime watch(DeskBuilder builder) {
    // Both callbacks hold their own share of the Watch, so it stays alive for as long as the
    // runtime or a queued job still refers to it.
    return std::move(builder).build(
        [seen = seen](const DeskApp& app) {
          ++seen->views;
          return tui::box_widget(desk_view(app));
        },
        [seen = seen](DeskApp& app, DeskMsg message, tui::UpdateContext& ctx) {
          // The message is written down before the update, which takes it by move on the next
          // line.
          if (std::optional<std::string> text = timed_message(message)) seen->messages.push_back(*text);
          desk_update(app, std::move(message), ctx);
          // The commands exist only once the update has returned, so the save task is wrapped
          // afterwards. Commands of other kinds stay as they are.
          for (tui::RuntimeCommand& command : ctx.commands) {
            auto* spawn = std::get_if<tui::RuntimeCommand::Spawn>(&command.value());
            if (spawn == nullptr) continue;
            // The capture takes the original work before `run` is replaced, so the wrapper calls
            // that work and not itself. The count goes up before the hook runs, so zero saves
            // means that the job was never entered.
            spawn->spec.run = tui::task_fn([seen, work = spawn->spec.run](tui::TaskContext task) {
              ++seen->saves;
              if (seen->before_save) seen->before_save(task);
              return (*work)(task);
            });
          }
        });
  }

  // The 120 × 44 desk with its first frame drawn and its entrances over.
  void open() {
    // The size is set before the first step so that the first frame is laid out for it. Settling
    // then ends the entrances, and a test's later frames are not mixed with them.
    runtime->resize(120, 44);
    step();
    settle();
  }
  tui::StepOutcome step(std::vector<render::Event> events = {}) {
    auto outcome = runtime->step(events);
    EXPECT_TRUE(outcome);
    // A failed step is reported above and gives an empty outcome, so the caller can go on without
    // dereferencing an error.
    return outcome ? *outcome : tui::StepOutcome{};
  }
  void settle() {
    // The two seconds pass in a single jump, so a due tick runs once, not some sixty times. Timers
    // due in that span fire as well: settling after an edit would also end its 450 ms pause.
    clock.advance(2s);
    step();
  }
  void post(DeskMsg message) {
    // Posting only queues the message; the step below handles it and draws. A failed ASSERT leaves
    // this helper, not the test that called it.
    ASSERT_TRUE(runtime->post(std::move(message)));
    step();
  }
  const DeskApp& state() const { return runtime->state(); }
  const tui::RuntimeCore& core() const { return runtime->core(); }
  std::string text() const { return verify::text(*runtime); }
  // Where `needle` starts on screen, in the lowest row that shows it.
  std::optional<testing::Spot> find(std::string_view needle) const {
    // The index is compared before it is lowered, so the unsigned loop covers the last row down to
    // row 0 and stops there. When a text appears twice, the lower one wins.
    for (std::uint16_t y = runtime->frame().height(); y-- > 0;) {
      const std::size_t x = test_support::column_of(test_support::row_text(runtime->frame(), y), needle);
      if (x != std::string::npos) return testing::Spot{static_cast<std::uint16_t>(x), y};
    }
    return std::nullopt;
  }
  // A left press and release on `at`.
  void click_at(testing::Spot at) {
    // Both events go into one step and hit the same cell, with no frame between them.
    step({verify::pointer(MouseEventKind::Press, at.x, at.y), verify::pointer(MouseEventKind::Release, at.x, at.y)});
  }
  // Returns a copy, so a test can keep the log as it was and compare it with a later one.
  std::vector<std::string> messages() const { return seen->messages; }

  // The order of these members matters: the runtime comes last, so it is built after the clock and
  // the executor it uses and destroyed before them.
  tui::ManualClock clock;
  tui::ManualExecutor executor;
  std::shared_ptr<Watch> seen = std::make_shared<Watch>();
  // Optional so that a test can destroy the runtime early and then still run the queue and read
  // what `seen` holds.
  std::optional<DeskRuntime> runtime;
};

render::Event move_to(testing::Spot at) { return verify::pointer(MouseEventKind::Move, at.x, at.y); }

// True if the key appears anywhere on the path, so a hover or focus on a widget's child counts for
// the widget too. Segments without a key are passed over, and no path at all gives false.
bool under(const std::optional<tui::WidgetPath>& path, std::string_view key) {
  if (!path) return false;
  for (const tui::IdSegment& segment : path->segments()) {
    if (segment.is_key() && segment.as_key() == key) return true;
  }
  return false;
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
  // A repeated function key acts like a press, and a release does nothing. Ctrl+Shift+K is the
  // counterpart of Ctrl+F2: an extra modifier leaves a function key working but stops the letter
  // binding.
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
    // Each case gets a desk of its own, because a palette left open by one key would block the
    // bindings for the next.
    DeskScreen screen(desk_demo_data(), WholeDesk{});
    const std::uint64_t theme = screen.state().theme;
    screen.step({c.key});
    EXPECT_EQ(screen.state().theme - theme, c.themes);
    EXPECT_EQ(screen.state().modal == std::optional(DeskModal::Commands), c.palette);
  }
}

// Each key of a pair moves the desk one way and its partner brings the
// desk, and what it draws, back, from either side of the start.
TEST(DeskRuntime, PairedKeysMoveOppositeWaysAndBack) {
  const KeyModifiers none{};
  struct Pair {
    const char* name;
    std::uint16_t width;
    std::string_view focus;  // the widget the arrows go to
    KeyEvent forth, back;
    // A pointer to a member lets one loop read whichever field a pair changes. For Tab it is null
    // and the focus alone is compared.
    std::string DeskApp::*field;  // what moves besides the focus, if anything
  };
  const Pair pairs[] = {
      {"Tab and Shift+Tab", 120, "flow-filter", key_of(KeyCode::Kind::Tab, none),
       key_of(KeyCode::Kind::Tab, KeyModifiers{KeyModifiers::SHIFT}), nullptr},
      {"↓ and ↑ in the flows table", 120, "flows-table", key_of(KeyCode::Kind::Down, none),
       key_of(KeyCode::Kind::Up, none), &DeskApp::selected},
  };
  for (const Pair& p : pairs) {
    // Running the pair in both orders shows that each key undoes the other, not just the second
    // one the first.
    for (const bool forth_first : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, {} first", p.name, forth_first ? "forth" : "back"));
      WatchedDesk desk;
      desk.runtime->resize(p.width, 44);
      desk.step();
      // A middle flow on the flows page, so that either key has a way to go.
      desk.post(DeskMsg{msg::ShowPage{"flows"}});
      desk.post(DeskMsg{msg::SelectFlow{"prism"}});
      ASSERT_TRUE(verify::tab_until_focused(*desk.runtime, p.focus));
      // The focus change has to come to rest before the reference frame is taken, or an animation
      // still under way would count as a difference.
      desk.settle();
      const auto value = [&] {
        // The field and the focused key are joined into one string, so a change in either shows in
        // a single comparison.
        return (p.field ? desk.state().*p.field : std::string()) + "|" +
               std::string(desk.runtime->focused_key().value_or(""));
      };
      const auto drawn = [&] {
        const std::span<const render::Cell> cells = desk.runtime->frame().cells();
        std::vector<render::Stylized> out;
        // The contents are copied out because the next step draws into the runtime's frame again.
        for (const render::Cell& cell : cells) out.push_back(cell.content);
        return out;
      };
      const std::string start = value();
      const std::vector<render::Stylized> start_frame = drawn();
      desk.step({forth_first ? p.forth : p.back});
      desk.settle();
      EXPECT_NE(value(), start) << "the first key moves nothing";
      EXPECT_NE(drawn(), start_frame) << "the first key changes nothing drawn";
      desk.step({forth_first ? p.back : p.forth});
      desk.settle();
      EXPECT_EQ(value(), start);
      // Comparing inside EXPECT_TRUE keeps a failure to one line; EXPECT_EQ would go on to print
      // the cells, and a 120 × 44 frame has 5280 of them.
      EXPECT_TRUE(drawn() == start_frame) << "the frame is not the one before the pair";
    }
  }
}

TEST(DeskRuntime, TheOpenPaletteBlocksTheBindings) {
  DeskScreen screen(desk_demo_data(), WholeDesk{});
  screen.step({render::key_press(KeyCode::function(1))});
  ASSERT_EQ(screen.state().modal, std::optional(DeskModal::Commands));
  // Both values are read after the palette has opened, so any change must come from the two keys
  // pressed below.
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
    // Tabbing to the title bar yields its rectangle, so the drag starts on the bar wherever the
    // window is placed.
    const render::Rect title = verify::focused_rect(screen.runtime);
    const WindowConfig resting = screen.state().desk.windows[0];
    // The press five columns into the bar takes hold of the window. Moving to column seven then
    // shifts it by two, which is what the check of rect.x below expects.
    screen.step({verify::pointer(MouseEventKind::Press, title.x + 5, title.y),
                 verify::pointer(MouseEventKind::Drag, title.x + 7, title.y + 1)});
    const WindowConfig dragged = screen.state().desk.windows[0];
    ASSERT_EQ(dragged.rect.x, resting.rect.x + 2) << "the drag holds the window";
    if (by_resize) {
      screen.step({verify::resize(120, 44)});
      EXPECT_EQ(screen.runtime.hovered(), std::nullopt) << "a resize forgets the pointer";
    } else {
      // Steps the runtime directly to see the outcome. Esc without a capture or a modal quits the
      // desk, so should_quit tells the two meanings apart.
      auto outcome = screen.runtime.step(std::vector<render::Event>{render::key_press(KeyCode::Kind::Esc)});
      ASSERT_TRUE(outcome);
      EXPECT_FALSE(outcome->should_quit) << "the first Esc only ends the capture";
    }
    // The window is read again after the capture has ended, so the last drag is compared with the
    // place where that left it. Whether ending the drag moved the window is not judged here.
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
  // 100 ms have already passed since the third edit, so 360 more make 460, just past the pause of
  // 450. The first two edits were each followed by another after 100 ms, so their timers never ran
  // out.
  screen.clock.advance(360ms);
  screen.step();
  EXPECT_EQ(screen.executor.pending(), 1u) << "one save, 450 ms after the third edit";
  screen.send(DeskMsg{msg::EditNotes{"four"}});
  // Lets the fourth edit's pause run out as well, while the save of "three" has not been run yet.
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
  // Uses the plain desk and sets no size, so the first step has to draw without a resize, an event
  // or a message.
  DeskRuntime runtime = build_desk(desk_builder(desk_demo_data()).clock(clock).executor(jobs));
  auto first = runtime.step();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->drawn);
  EXPECT_NE(verify::text(runtime).find_first_not_of(" \n"), std::string::npos) << "something is drawn";

  ASSERT_TRUE(verify::send_and_step(runtime, DeskMsg{msg::EditNotes{"unsaved"}}));
  // 200 ms is well inside the 450 ms pause, so the save timer is still waiting when Esc comes.
  clock.advance(200ms);
  auto quit = runtime.step(std::vector<render::Event>{render::key_press(KeyCode::Kind::Esc)});
  ASSERT_TRUE(quit);
  EXPECT_TRUE(quit->should_quit);
  EXPECT_EQ(runtime.next_deadline(), std::nullopt) << "no timer outlives the quit";
  // Goes past the moment when the save would have been due. A step after the quit still succeeds
  // but queues no job.
  clock.advance(1s);
  ASSERT_TRUE(runtime.step());
  EXPECT_EQ(jobs.pending(), 0u) << "the debounce died with the run";
}

TEST(DeskRuntime, AStallGivesOneTickAndABacklogIsHandledInOrder) {
  DeskScreen screen(desk_demo_data(), WholeDesk{});
  const double uptime = screen.state().uptime;
  screen.clock.advance(1s);
  screen.step();
  // A full second holds about thirty tick periods, yet the uptime grows by one tick of 0.033 s. A
  // stall slows the animations down and does not make them jump.
  EXPECT_NEAR(screen.state().uptime - uptime, 0.033, 1e-9) << "missed ticks are skipped";

  // Each Notify takes one id, so the difference in next_id counts the messages handled. The first
  // pass takes 256 and the second the 44 left over; the toast "299" shows that the last one posted
  // came last.
  const std::uint64_t first_id = screen.state().next_id;
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(screen.runtime.post(DeskMsg{msg::Notify{std::to_string(i)}}));
  screen.step();
  EXPECT_EQ(screen.state().next_id - first_id, 256u) << "at most 256 messages in one pass";
  screen.step();
  EXPECT_EQ(screen.state().next_id - first_id, 300u);
  ASSERT_TRUE(screen.state().toast);
  EXPECT_EQ(screen.state().toast->text, "299");
}


TEST(DeskRuntime, FramesCallTheViewOnlyWhenTheTreeIsStale) {
  WatchedDesk desk;
  desk.runtime->resize(120, 44);
  const tui::StepOutcome first = desk.step();
  EXPECT_TRUE(first.drawn) << "the first frame needs no event and no message";
  EXPECT_EQ(desk.seen->views, 1) << "the first frame builds the tree once";
  EXPECT_NE(desk.text().find("HELLO, EXPLORER"), std::string::npos);

  // One long jump makes the tick due once, so exactly one more view is expected.
  desk.clock.advance(2s);
  desk.step();
  EXPECT_EQ(desk.seen->views, 2) << "the tick is one message and one rebuild";

  // Nothing due and nothing changed: the existing tree is drawn again with
  // every layout taken from the cache, at whatever size the chunk has.
  desk.step();
  struct Size {
    std::uint16_t width, height;
  };
  // Draws straight into buffers of the test's own, without a step, so nothing but the drawing
  // itself could call the view. The sizes repeat, shrink, grow and end at a single cell.
  for (const Size size : {Size{120, 44}, Size{120, 44}, Size{80, 24}, Size{200, 60}, Size{1, 1}}) {
    SCOPED_TRACE(fmt::format("{} x {}", size.width, size.height));
    render::Buffer buffer(size.width, size.height);
    render::Chunk chunk(buffer);
    EXPECT_EQ(desk.runtime->core().draw(chunk), (render::Size{size.width, size.height}));
  }
  EXPECT_EQ(desk.seen->views, 2) << "no frame above called the view";
  const tui::LayoutCache& cache = desk.core().layout_cache();
  render::Buffer buffer(200, 60);
  render::Chunk chunk(buffer);
  // The last draw of the loop was 1 × 1, so this one brings the cache to 200 × 60 before the
  // misses are counted.
  desk.runtime->core().draw(chunk);
  const std::uint64_t misses = cache.misses();
  desk.runtime->core().draw(chunk);
  EXPECT_EQ(cache.misses(), misses) << "a redraw at an unchanged size lays nothing out";
}

// With reduced motion and nothing moving a tick builds and draws nothing,
// and once the overview's count has eased in no tick is asked for; a
// running flow still moves its bar, and leaving the still mode animates.
TEST(DeskRuntime, AStillDeskDrawsNoTickThatChangesNothing) {
  WatchedDesk desk;
  desk.open();
  EXPECT_TRUE(desk.step({verify::key(KeyCode::function(3))}).drawn);
  ASSERT_TRUE(desk.state().quiet);
  // Moves the clock by exactly one tick period at a time, so every round has a tick due, and
  // returns how many of the steps drew a frame.
  const auto ticks = [&desk](int count) {
    int drawn = 0;
    for (int i = 0; i < count; ++i) {
      desk.clock.advance(kTickPeriod);
      drawn += desk.step().drawn ? 1 : 0;
    }
    return drawn;
  };
  ticks(3);  // the entrances of the still view end
  const int views = desk.seen->views;
  EXPECT_EQ(ticks(30), 0);
  EXPECT_EQ(desk.seen->views, views) << "no tick built a view";
  // With these there have been 3 + 30 + 12 ticks of 0.033 s in quiet mode, about 1.5 s. That takes
  // the uptime past kMomentumSeconds, and until then the desk still asks for its ticks.
  ticks(12);
  ASSERT_GE(desk.state().uptime, kMomentumSeconds);
  EXPECT_EQ(desk.runtime->next_deadline(), std::nullopt) << "a still desk asks for no wake-up";
  // Starting a flow makes the ticks come back by itself: the next deadline is one full period
  // after the message was handled.
  desk.post(DeskMsg{msg::RunFlow{}});
  ASSERT_TRUE(desk.state().running);
  EXPECT_EQ(desk.runtime->next_deadline(), desk.clock.now() + kTickPeriod);
  EXPECT_EQ(ticks(5), 5) << "a running flow moves";
  desk.step({verify::key(KeyCode::function(3))});
  ASSERT_FALSE(desk.state().quiet);
  EXPECT_EQ(ticks(5), 5) << "in motion every tick draws";
}

TEST(DeskRuntime, APaletteOrQuietChangeLaysTheNextFrameOutAfresh) {
  // F2 changes the palette and F3 the quiet mode; both change the theme, and the layouts have to
  // follow.
  for (const int f : {2, 3}) {
    SCOPED_TRACE(fmt::format("F{}", f));
    WatchedDesk desk;
    desk.open();
    // Kept as a copy, since the step replaces the theme in the runtime's config. The cache below
    // is a reference and shows the state after the step.
    const tui::Theme before = desk.core().config().theme;
    const tui::LayoutCache& cache = desk.core().layout_cache();
    const std::uint64_t misses = cache.misses();
    const tui::StepOutcome outcome = desk.step({verify::key(KeyCode::function(static_cast<std::uint8_t>(f)))});
    EXPECT_TRUE(outcome.drawn);
    EXPECT_NE(desk.core().config().theme, before);
    EXPECT_EQ(desk.core().config().theme, desk_theme(desk.state()));
    EXPECT_GT(cache.size(), 0u);
    // Had a layout been carried over from the old theme, the cache would hold more entries than
    // the step had misses.
    EXPECT_EQ(cache.misses() - misses, cache.size()) << "every layout the frame keeps was computed afresh";
    const render::Style corner = desk.runtime->frame().cell(0, 0).content.style;
    EXPECT_EQ(corner.background(), std::optional(tui::to_color(desk_palette(desk.state().theme).background))) << "drawn in the new palette";
  }
}

TEST(DeskRuntime, TheInlineViewportStaysWithinFiftyRows) {
  WatchedDesk desk(true);
  EXPECT_EQ(desk.core().config().max_inline_height, 50);
  // As the terminal run does before its loop starts: theme, tree, rows.
  desk.runtime->core().refresh_theme();
  // Builds the tree by hand, because the heights are asked for before any step has run.
  desk.runtime->core().rebuild(true);
  EXPECT_EQ(desk.seen->views, 1);
  for (const std::uint16_t width : {40, 120, 300}) {
    SCOPED_TRACE(width);
    // The second argument is the height in use. Starting from 0 gives a new size, while passing
    // back the height just returned gives nothing, so the viewport is not resized again and again.
    const std::optional<render::Size> size = desk.runtime->core().inline_height(width, 0);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, width);
    EXPECT_GT(size->height, 0);
    EXPECT_LE(size->height, 50);
    EXPECT_EQ(desk.runtime->core().inline_height(width, size->height), std::nullopt) << "an unchanged height stays";
    render::Buffer viewport(width, size->height);
    render::Chunk chunk(viewport);
    // The draw reports the size it used, which has to be the whole viewport at each width.
    EXPECT_EQ(desk.runtime->core().draw(chunk), *size);
  }
  EXPECT_EQ(desk.seen->views, 1) << "the first frames draw the tree built before the loop";
}

TEST(DeskRuntime, ADismissedToastLeavesWithoutTakingInput) {
  WatchedDesk desk;
  desk.open();
  desk.post(DeskMsg{msg::ShowPage{"desk"}});
  desk.settle();
  const std::optional<testing::Spot> button = desk.find("× Desk");
  ASSERT_TRUE(button);
  // Two columns into the label is a cell of the button itself. The spot is kept because the same
  // cell is later covered, uncovered and clicked.
  const testing::Spot spot{static_cast<std::uint16_t>(button->x + 2), button->y};
  desk.step({move_to(spot)});
  ASSERT_TRUE(under(desk.runtime->hovered(), "hide-desk"));

  desk.post(DeskMsg{msg::Notify{"A toast over the dock"}});
  desk.settle();
  // `find` returns the lowest match, so a different row means that the dock's own label is hidden
  // and another one higher up was found.
  ASSERT_NE(desk.find("× Desk")->y, spot.y) << "the toast covers the dock's button";
  const std::uint64_t id = desk.state().toast->id;
  // The pointer has not moved, so the hovered path is now the toast's. It is kept by value to ask
  // for the toast's bounds after the dismissal.
  const tui::WidgetPath toast = *desk.runtime->hovered();
  ASSERT_TRUE(under(toast, fmt::format("toast-{}", id)));
  // Has to be read while the toast is live, because a leaving toast no longer has bounds to ask
  // for.
  const std::optional<render::Rect> last = desk.runtime->widget_bounds(toast);
  ASSERT_TRUE(last);

  desk.post(DeskMsg{msg::DismissToast{id}});
  // The state drops the toast at once, while the screen goes on showing it. The checks below keep
  // the two apart: the text is still drawn, but bounds, hover and clicks no longer belong to it.
  EXPECT_FALSE(desk.state().toast);
  const std::optional<testing::Spot> text = desk.find("A toast over the dock");
  ASSERT_TRUE(text) << "drawn from the retired tree while it leaves";
  EXPECT_TRUE(last->x <= text->x && text->x < last->right() && last->y <= text->y && text->y < last->bottom())
      << "within its last rect";
  EXPECT_NE(desk.find("× Desk")->y, spot.y);
  EXPECT_EQ(desk.runtime->widget_bounds(toast), std::nullopt) << "the leaving toast records no bounds";
  EXPECT_TRUE(under(desk.runtime->hovered(), "hide-desk")) << "the hover goes to the button beneath";
  ASSERT_TRUE(desk.state().desk.enabled);
  // The toast is still drawn over this cell, so the click shows that input passes through what the
  // eye still sees.
  desk.click_at(spot);
  EXPECT_FALSE(desk.state().desk.enabled) << "the click reached the button beneath";
  EXPECT_TRUE(desk.find("A toast over the dock")) << "still leaving";

  // No message ends the exit; time passing and one more step are enough.
  desk.clock.advance(600ms);
  desk.step();
  EXPECT_FALSE(desk.find("A toast over the dock")) << "gone once its exit has run";
}

TEST(DeskRuntime, AClosedModalLeavesWhileThePageTakesPointerAndKeys) {
  WatchedDesk desk;
  desk.open();
  const std::optional<testing::Spot> button = desk.find("Open spatial desk");
  ASSERT_TRUE(button);
  // Found before the palette opens, because the button's text is hidden afterwards while its place
  // stays the same.
  const testing::Spot spot{static_cast<std::uint16_t>(button->x + 2), button->y};

  desk.step({verify::key(KeyCode::function(1))});
  desk.settle();
  ASSERT_EQ(desk.state().modal, std::optional(DeskModal::Commands));
  ASSERT_FALSE(desk.find("Open spatial desk")) << "the palette covers the button";

  // With the palette open, Esc closes it and does not quit the desk.
  desk.step({verify::key(KeyCode::Kind::Esc)});
  EXPECT_EQ(desk.state().modal, std::nullopt);
  EXPECT_TRUE(desk.find("Go somewhere. Make something.")) << "drawn from the retired tree while it leaves";
  EXPECT_FALSE(under(desk.runtime->focused_path(), "nimbra-modal"));

  const std::uint64_t theme = desk.state().theme;
  // The palette's text is still on screen at this point, but F2, which an open palette blocks,
  // already works.
  desk.step({verify::key(KeyCode::function(2))});
  EXPECT_EQ(desk.state().theme, theme + 1) << "the bindings answer again at once";
  desk.step({move_to(spot)});
  EXPECT_TRUE(under(desk.runtime->hovered(), "explore")) << "the page beneath has the hover";
  desk.click_at(spot);
  EXPECT_EQ(desk.state().page, "desk") << "the click reached the button beneath";

  desk.clock.advance(600ms);
  desk.step();
  EXPECT_FALSE(desk.find("Go somewhere. Make something.")) << "gone once its exit has run";
}

TEST(DeskRuntime, TwoToastsASecondApartEachGetTheirTimer) {
  WatchedDesk desk;
  desk.open();
  desk.post(DeskMsg{msg::Notify{"first"}});
  // The id has to be read now: the second message puts its own toast in the place of this one.
  const std::uint64_t first = desk.state().toast->id;
  desk.clock.advance(1s);
  desk.post(DeskMsg{msg::Notify{"second"}});
  const std::uint64_t second = desk.state().toast->id;

  // The second toast came at 1 s, so this reaches 3.999 s after the first. One more millisecond
  // completes its 4 s, and one further second completes the 4 s of the second toast.
  desk.clock.advance(3s - 1ms);
  desk.step();
  EXPECT_TRUE(desk.messages().empty());
  desk.clock.advance(1ms);
  desk.step();
  EXPECT_EQ(desk.messages(), std::vector<std::string>{fmt::format("DismissToast({})", first)});
  // The dismissal carries the first toast's id, which is not the id on show, so the newer toast
  // stays.
  ASSERT_TRUE(desk.state().toast) << "the first timer leaves the second toast";
  EXPECT_EQ(desk.state().toast->text, "second");
  desk.clock.advance(1s);
  desk.step();
  EXPECT_EQ(desk.messages(), (std::vector<std::string>{fmt::format("DismissToast({})", first),
                                                       fmt::format("DismissToast({})", second)}));
  EXPECT_FALSE(desk.state().toast);
}

TEST(DeskRuntime, ThreeEditsAHundredMillisecondsApartSaveTheThirdOnce) {
  WatchedDesk desk;
  desk.open();
  desk.post(DeskMsg{msg::ShowPage{"notes"}});
  for (const char* text : {"one", "two", "three"}) {
    // The clock moves before each edit but the first, so the edits come at 0, 100 and 200 ms and
    // no time has passed since the third.
    if (text != std::string_view("one")) desk.clock.advance(100ms);
    desk.post(DeskMsg{msg::EditNotes{text}});
  }
  const std::uint64_t third = desk.state().notes_version;
  // One millisecond short of the 450 ms pause. The first two edits are 649 and 549 ms old by now,
  // so a timer left over from either would already have fired.
  desk.clock.advance(449ms);
  desk.step();
  EXPECT_TRUE(desk.messages().empty()) << "the last edit restarted the pause";
  desk.clock.advance(1ms);
  desk.step();
  EXPECT_EQ(desk.messages(), std::vector<std::string>{fmt::format("SaveNotes({})", third)});
  EXPECT_EQ(desk.executor.pending(), 1u);
  // The save takes three steps: the timer's message queues a job, running the job produces the
  // report, and the next step delivers that report to the update.
  ASSERT_TRUE(desk.executor.run_next());
  desk.step();
  EXPECT_EQ(desk.messages(), (std::vector<std::string>{fmt::format("SaveNotes({})", third),
                                                       fmt::format("NotesSaved({})", third)}));
  EXPECT_EQ(desk.state().saved_notes, "three");
  desk.clock.advance(2s);
  desk.step();
  EXPECT_EQ(desk.messages().size(), 2u) << "nothing more follows";
}

TEST(DeskRuntime, QuittingClearsTheTimersAndCancelsTheSave) {
  struct Case {
    const char* name;
    std::chrono::milliseconds after_edit;  // when Esc comes
    int saves_started;                     // "SaveNotes" seen before the quit
  };
  // 200 ms leaves the pause running and nothing queued. 450 ms is exactly its end, so the save is
  // queued but not yet run.
  for (const Case c : {Case{"within the pause", 200ms, 0}, Case{"while the save waits to run", 450ms, 1}}) {
    SCOPED_TRACE(c.name);
    WatchedDesk desk;
    desk.open();
    desk.post(DeskMsg{msg::Notify{"a toast with its timer"}});
    desk.post(DeskMsg{msg::EditNotes{"unsaved"}});
    desk.clock.advance(c.after_edit);
    desk.step();
    EXPECT_EQ(desk.executor.pending(), static_cast<std::size_t>(c.saves_started));
    // The log before the quit; with a save queued it already holds its SaveNotes, so the later
    // check asks for no change and not for an empty log.
    const std::vector<std::string> before = desk.messages();
    EXPECT_EQ(before.size(), static_cast<std::size_t>(c.saves_started));

    const tui::StepOutcome quit = desk.step({verify::key(KeyCode::Kind::Esc)});
    EXPECT_TRUE(quit.should_quit);
    EXPECT_EQ(desk.runtime->exit_reason(), std::optional(tui::ExitReason::QuitRequested));
    EXPECT_EQ(desk.runtime->next_deadline(), std::nullopt) << "no timer outlives the quit";
    // Takes whatever is still queued, so that a cancelled job gets its chance to run and is seen
    // not to begin.
    while (desk.executor.run_next()) {
    }
    EXPECT_EQ(desk.seen->saves, 0) << "the cancelled save never began its work";
    // Five seconds go past both the toast's 4 s and the autosave pause, so a timer that had
    // survived would show in the log.
    desk.clock.advance(5s);
    desk.step();
    EXPECT_EQ(desk.messages(), before) << "no SaveNotes, NotesSaved or DismissToast after the quit";
    EXPECT_EQ(desk.state().saved_version, 0u);
  }
}

TEST(DeskRuntime, TeardownSetsTheCancelFlagOfTheSave) {
  for (const bool running : {false, true}) {
    SCOPED_TRACE(running ? "the save is running" : "the save waits to run");
    WatchedDesk desk;
    desk.open();
    desk.post(DeskMsg{msg::EditNotes{"unsaved"}});
    desk.clock.advance(450ms);
    desk.step();
    ASSERT_EQ(desk.executor.pending(), 1u);
    if (!running) {
      // The executor outlives the runtime, so the job can still be taken from the queue. run_next
      // finds it, but the save work is not entered.
      desk.runtime.reset();
      EXPECT_TRUE(desk.executor.run_next());
      EXPECT_EQ(desk.seen->saves, 0) << "a cancelled save never begins";
      continue;
    }
    // Two signals put the threads in order: the worker reports that the save has begun, then waits
    // until the teardown is over before it reads the flag. Without them the flag could be read too
    // early.
    std::promise<void> began;
    std::promise<void> torn_down;
    std::shared_future<void> teardown = torn_down.get_future().share();
    std::atomic<bool> cancelled = false;
    // The hook refers to locals of this round, so the worker has to be joined before they go out
    // of scope.
    desk.seen->before_save = [&](const tui::TaskContext& task) {
      began.set_value();
      teardown.wait();
      cancelled = task.cancel.is_cancelled();
    };
    std::thread worker([&desk] { desk.executor.run_next(); });
    // Holds the teardown back until the save is inside its work, which is what sets this case
    // apart from the waiting one.
    began.get_future().wait();
    EXPECT_FALSE(desk.runtime->state().saved_version);
    // The worker is still blocked here and is released only on the next line, so the teardown must
    // return without waiting for the save; otherwise both threads would stand still.
    desk.runtime.reset();
    torn_down.set_value();
    worker.join();
    EXPECT_TRUE(cancelled) << "the running save sees its cancel flag; its report reaches no one";
  }
}

TEST(DeskRuntime, HoverFollowsThePointerAndTheTreeWithoutMessages) {
  WatchedDesk desk;
  desk.open();
  const int views = desk.seen->views;

  // A nav row under the pointer.
  const std::optional<testing::Spot> flows = desk.find("⇄  Flows");
  ASSERT_TRUE(flows);
  // The style is taken before the pointer arrives, as the reference for the hover check further
  // down.
  const render::Style resting = desk.runtime->frame().cell(flows->x, flows->y).content.style;
  desk.step({move_to(*flows)});
  EXPECT_TRUE(under(desk.runtime->hovered(), "flows"));
  // Checked before the clock moves, because the tick due after that calls the view on its own
  // account.
  EXPECT_EQ(desk.seen->views, views) << "hover needs no DeskMsg and no view";
  desk.clock.advance(1s);
  desk.step();
  EXPECT_NE(desk.runtime->frame().cell(flows->x, flows->y).content.style, resting) << "the row shows its hover";

  // The toast arriving under the resting pointer takes the hover, and hands
  // it back when it goes, with no mouse event in between.
  desk.post(DeskMsg{msg::ShowPage{"desk"}});
  desk.settle();
  const std::optional<testing::Spot> button = desk.find("× Desk");
  ASSERT_TRUE(button);
  const testing::Spot spot{static_cast<std::uint16_t>(button->x + 2), button->y};
  desk.step({move_to(spot)});
  EXPECT_TRUE(under(desk.runtime->hovered(), "hide-desk"));
  // Posts and steps separately, because the `post` helper drops the outcome whose deadline is
  // checked below.
  ASSERT_TRUE(desk.runtime->post(DeskMsg{msg::Notify{"under the pointer"}}));
  const tui::StepOutcome arrived = desk.step();
  const std::string toast = fmt::format("toast-{}", desk.state().toast->id);
  EXPECT_TRUE(under(desk.runtime->hovered(), toast));
  EXPECT_EQ(arrived.deadline, std::optional(desk.clock.now())) << "a new hover asks for the next frame at once";
  // Four seconds is the toast's full time, so its timer dismisses it within this step while the
  // pointer stays where it was.
  desk.clock.advance(4s);
  desk.step();
  EXPECT_FALSE(desk.state().toast);
  EXPECT_TRUE(under(desk.runtime->hovered(), "hide-desk")) << "the leaving toast gives the hover back";
}

}  // namespace
}  // namespace vantok::playground::desk
