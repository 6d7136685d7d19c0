#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_test_widgets.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/transition_ctx.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/label.hpp"

namespace vantok::tui {
namespace {

using namespace std::chrono_literals;
using render::Event;
using render::KeyCode;
using render::MouseButton;
using render::MouseEvent;
using render::MouseEventKind;
using testing::HookLog;
using testing::key;
using testing::mouse;
using testing::Node;
using testing::row;
using testing::step;

// Headless scripts through `step`: a root with a focusable "a" holding a
// focusable "b" (rows 1 and 2), optionally a modal "m" with a field.
struct StepModel {
  std::vector<std::string> seen;
  bool modal = false;
  bool exiting_child = false;  // "xx" over "y", with a 100 ms exit timeline
};
using StepRt = Runtime<StepModel, std::string>;

struct Script : testing::ScriptedApp<StepModel> {
  WidgetBox view(const StepModel& m) {
    Node root("root", &log);
    (void)std::move(root).child(Node("a", &log).key("a").focusable().child(Node("b", &log).key("b").focusable()));
    if (m.exiting_child) {
      (void)std::move(root).child(
          Node("xx", &log).key("x").exit(Timeline::step(Animation{100ms, {}, Easing{}}, StepEffect::code(1))).child(Node("y", &log)));
    }
    if (m.modal) (void)std::move(root).child(Node("m", &log).key("m").modal().child(Node("f", &log).key("f").focusable()));
    return std::make_unique<Node>(std::move(root));
  }
  StepRt build(RuntimeBuilder<StepModel, std::string> b) {
    return build_with(std::move(b), [this](const StepModel& m) { return view(m); }, [](StepModel& m, const std::string& msg) {
      if (msg == "open") m.modal = true;
      if (msg == "close") m.modal = false;
      if (msg == "hide") m.exiting_child = false;
      if (msg == "show") m.exiting_child = true;
    });
  }
  StepRt build() { return build(builder()); }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const std::string& e : log) {
      if (e.starts_with("event") || e.starts_with("lost") || e.starts_with("focus")) out.push_back(e);
    }
    log.clear();
    return out;
  }
};

TEST(Step, KeysTravelDownToTheFocusedWidgetAndBubbleBack) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  EXPECT_EQ(runtime.focused_key(), "a");
  s.log.clear();
  step(runtime, {key(KeyCode::Kind::Tab)});
  EXPECT_EQ(runtime.focused_key(), "b");
  // Nobody handled the Tab: focus moved and the new focus route heard of it.
  EXPECT_EQ(s.events(), (std::vector<std::string>{"event down root", "event target a", "event bubble root",
                                                  "focus root", "focus a", "focus b"}));
  step(runtime, {key(KeyCode::character('z'))});
  EXPECT_EQ(s.events(), (std::vector<std::string>{"event down root", "event down a", "event target b",
                                                  "event bubble a", "event bubble root"}));
  step(runtime, {key(KeyCode::Kind::Tab, {render::KeyModifiers::SHIFT})});
  EXPECT_EQ(runtime.focused_key(), "a");
  step(runtime, {key(KeyCode::Kind::Tab, {render::KeyModifiers::CONTROL})});
  EXPECT_EQ(runtime.focused_key(), "b") << "Ctrl+Tab moves forward";
}

TEST(Step, SeveralEventsInOneStepCostOneDraw) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  s.log.clear();
  StepOutcome outcome = step(runtime, {key(KeyCode::character('1')), key(KeyCode::character('2')),
                                       key(KeyCode::character('3'))});
  EXPECT_TRUE(outcome.drawn);
  std::size_t resyncs_of_b = 0;
  for (const std::string& e : s.log) resyncs_of_b += e == "resync b";
  // One forced mount per dispatched event and per draw: 3 events + 1 draw.
  EXPECT_EQ(resyncs_of_b, 4u);
}

TEST(Step, ALeftPressCapturesAndFocusesUntilTheButtonIsReleased) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  s.log.clear();
  step(runtime, {mouse(MouseEventKind::Press, 1, 2)});
  EXPECT_EQ(runtime.focused_key(), "b");
  s.events();
  step(runtime, {mouse(MouseEventKind::Drag, 1, 0)});  // over the root only: still b
  EXPECT_EQ(s.events(), (std::vector<std::string>{"event down root", "event down a", "event target b",
                                                  "event bubble a", "event bubble root"}));
  step(runtime, {mouse(MouseEventKind::Release, 1, 0)});  // the release goes to b and ends the capture
  EXPECT_EQ(s.events()[2], "event target b");
  step(runtime, {mouse(MouseEventKind::Drag, 1, 0)});
  EXPECT_EQ(s.events(), (std::vector<std::string>{"event target root"}));

  // A right press goes to the widget under the pointer but neither captures
  // nor focuses.
  step(runtime, {mouse(MouseEventKind::Press, 1, 1, MouseButton::Right)});
  EXPECT_EQ(runtime.focused_key(), "b");
  s.events();
  step(runtime, {mouse(MouseEventKind::Drag, 1, 2, MouseButton::Right)});
  EXPECT_EQ(s.events()[2], "event target b");
}

TEST(Step, ASecondLeftPressTakesTheCaptureFromTheFirstWidget) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  step(runtime, {mouse(MouseEventKind::Press, 1, 2)});  // b captures
  s.events();
  step(runtime, {mouse(MouseEventKind::Press, 1, 1)});  // a, elsewhere
  std::vector<std::string> heard = s.events();
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), "lost 6 b") << "told before the new press is routed";
  EXPECT_EQ(runtime.focused_key(), "a");
  step(runtime, {mouse(MouseEventKind::Drag, 1, 2)});  // over b, but a holds the capture
  heard = s.events();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "event target a"), heard.end());
}

// Keys nobody handled go to the exit key, then the first matching command,
// then the key bindings.
TEST(Step, UnhandledKeysFallBackToTheExitKeyThenOneCommandThenTheBindings) {
  using render::KeyModifiers;
  const KeyModifiers none{}, shift{KeyModifiers::SHIFT}, ctrl{KeyModifiers::CONTROL};
  const render::KeyEvent ctrl_f2 = render::key_press(KeyCode::function(2), ctrl);
  struct Case {
    const char* name;
    ExitKeySetting exit;
    render::KeyEvent key;
    bool quits;
    std::vector<std::string> messages;
  };
  const std::vector<Case> cases{
      {"default Esc", ExitKeySetting::default_escape(), render::key_press(KeyCode::Kind::Esc), true, {}},
      {"default, Shift+Esc", ExitKeySetting::default_escape(), render::key_press(KeyCode::Kind::Esc, shift), false,
       {"bound esc"}},
      {"code Esc, Shift+Esc", ExitKeySetting::code(KeyCode::Kind::Esc), render::key_press(KeyCode::Kind::Esc, shift),
       false, {"bound esc"}},
      {"code q, Q", ExitKeySetting::code(KeyCode::character('q')), render::key_press(KeyCode::character('Q')), false,
       {}},
      {"key Ctrl+F2", ExitKeySetting::key(ctrl_f2), ctrl_f2, true, {}},
      {"key Ctrl+F2, F2", ExitKeySetting::key(ctrl_f2), render::key_press(KeyCode::function(2)), false, {}},
      {"disabled, Esc", ExitKeySetting::disabled(), render::key_press(KeyCode::Kind::Esc), false, {"bound esc"}},
      {"a command answering none", ExitKeySetting::default_escape(), render::key_press(KeyCode::character('c')),
       false, {"bound c"}},
      {"a command answering", ExitKeySetting::default_escape(), render::key_press(KeyCode::character('d'), ctrl),
       false, {"command d"}},
      {"a command for other modifiers", ExitKeySetting::default_escape(),
       render::key_press(KeyCode::character('d'), none), false, {"bound d"}},
  };
  for (const Case& c : cases) {
    Script s;
    StepRt runtime = s.build(s.builder()
                             .exit_key(c.exit)
                             .command("c1", "C", render::key_press(KeyCode::character('c')),
                                      [](const render::KeyEvent&) -> std::optional<std::string> { return std::nullopt; })
                             .command("c2", "C again", render::key_press(KeyCode::character('c')),
                                      [](const render::KeyEvent&) -> std::optional<std::string> { return "command c"; })
                             .command("d", "D", render::key_press(KeyCode::character('d'), ctrl),
                                      [](const render::KeyEvent&) -> std::optional<std::string> { return "command d"; })
                             .bind_key(KeyCode::Kind::Esc, [] { return std::string("bound esc"); })
                             .bind_key(KeyCode::character('c'), [] { return std::string("bound c"); })
                             .bind_key(KeyCode::character('d'), [] { return std::string("bound d"); }));
    step(runtime);
    EXPECT_EQ(step(runtime, {c.key}).should_quit, c.quits) << c.name;
    EXPECT_EQ(runtime.state().seen, c.messages) << c.name;
  }
}

TEST(Step, TheShellComesAfterTabAndBeforeTheExitKeyAndItsChordsSwallowKeys) {
  using render::KeyModifiers;
  const render::KeyEvent ctrl_k = render::key_press(KeyCode::character('k'), {KeyModifiers::CONTROL});
  const render::KeyEvent s_key = render::key_press(KeyCode::character('s'));
  Shell shell = Shell(1s)
                    .bind(KeyBinding::create("save", "Save", [] { return std::string("save"); }).sequence({ctrl_k, s_key}))
                    .bind(KeyBinding::create("esc", "Esc", [] { return std::string("shell esc"); })
                              .key(render::key_press(KeyCode::Kind::Esc)))
                    .bind(KeyBinding::create("tab", "Tab", [] { return std::string("shell tab"); })
                              .key(render::key_press(KeyCode::Kind::Tab)));
  Script s;
  StepRt runtime = s.build(s.builder().shell(std::move(shell)).bind_key(KeyCode::character('k'), [] {
    return std::string("bound k");
  }).bind_key(KeyCode::character('s'), [] { return std::string("bound s"); }));
  step(runtime);
  step(runtime, {ctrl_k});
  EXPECT_EQ(runtime.state().seen, std::vector<std::string>{}) << "the chord's first key is swallowed";
  step(runtime, {s_key});
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"save"}));

  // Tab moves focus before the shell sees it, and drops a started chord.
  step(runtime, {ctrl_k, key(KeyCode::Kind::Tab), s_key});
  EXPECT_EQ(runtime.focused_key(), "b");
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"save", "bound s"}));

  EXPECT_FALSE(step(runtime, {key(KeyCode::Kind::Esc)}).should_quit) << "the shell's Esc binding wins";
  EXPECT_EQ(runtime.state().seen.back(), "shell esc");
}

TEST(Step, TheExitKeyInABatchLeavesTheRestOfItUndelivered) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  s.events();
  const std::vector<Event> batch{key(KeyCode::character('1')), key(KeyCode::Kind::Esc), key(KeyCode::character('2'))};
  runtime.core().dispatch_event(batch);
  EXPECT_TRUE(runtime.core().should_quit());
  EXPECT_EQ(s.events().size(), 2u * 3u) << "two keys, each down, at and back up the focus route";
}

TEST(Step, EscapeEndsACaptureFirstAndTheAppOnlyWhenNobodyKeepsIt) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  step(runtime, {mouse(MouseEventKind::Press, 1, 2)});
  s.log.clear();
  StepOutcome outcome = step(runtime, {key(KeyCode::Kind::Esc)});
  EXPECT_EQ(s.events().front(), "lost 0 b");
  // b did not report the notice handled: the Esc goes on and ends the app.
  EXPECT_TRUE(outcome.should_quit);
  EXPECT_EQ(runtime.exit_reason(), ExitReason::ExitKey);
  EXPECT_EQ(outcome.deadline, std::nullopt);
  EXPECT_TRUE(step(runtime, {key(KeyCode::character('x'))}).should_quit);
}

TEST(Step, HoverFollowsThePointerAndTheWidgetsDrawnUnderIt) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  step(runtime, {mouse(MouseEventKind::Move, 1, 2)});
  EXPECT_EQ(row(runtime.frame(), 2), "b*");
  // A widget drawn under the resting pointer is hovered on the next frame,
  // which is due at once.
  runtime.post("show");  // "xx" now covers row 2
  StepOutcome outcome = step(runtime);
  EXPECT_EQ(row(runtime.frame(), 2), "xx");
  EXPECT_EQ(outcome.deadline, s.clock.now()) << "the draw found a new widget under the pointer";
  step(runtime);
  EXPECT_EQ(row(runtime.frame(), 2), "xx*");
  step(runtime, {mouse(MouseEventKind::Move, 1, 1)});
  EXPECT_EQ(row(runtime.frame(), 1), "a*");
  EXPECT_EQ(row(runtime.frame(), 2), "xx");
  step(runtime, {render::FocusLost{}});
  EXPECT_EQ(row(runtime.frame(), 1), "a");
}

// The read-only queries of the last draw: the focused path, the hovered
// path and the drawn rectangles, which a widget leaves when it is gone.
TEST(Step, QueriesReportTheFocusedAndHoveredPathsAndTheDrawnRectangles) {
  Script s;
  StepRt runtime = s.build();
  EXPECT_EQ(runtime.focused_path(), std::nullopt) << "nothing is mounted before the first step";
  EXPECT_EQ(runtime.widget_bounds(WidgetPath()), std::nullopt);
  step(runtime);
  const WidgetPath a = WidgetPath::of(IdSegment::key("a"));
  const WidgetPath b = a.with_segment(IdSegment::key("b"));
  EXPECT_EQ(runtime.focused_path(), a);
  EXPECT_EQ(runtime.widget_bounds(WidgetPath()), (render::Rect{0, 0, 80, 24}));
  const std::optional<render::Rect> a_rect = runtime.widget_bounds(a);
  const std::optional<render::Rect> b_rect = runtime.widget_bounds(b);
  ASSERT_TRUE(a_rect && b_rect);
  EXPECT_EQ(a_rect->y, 1);
  EXPECT_EQ(b_rect->y, 2);
  EXPECT_EQ(runtime.hovered(), std::nullopt) << "no pointer yet";

  step(runtime, {mouse(MouseEventKind::Move, 1, 2)});
  EXPECT_EQ(runtime.hovered(), b);
  EXPECT_EQ(runtime.focused_path(), a) << "hover never moves the focus";
  step(runtime, {key(KeyCode::Kind::Tab)});
  EXPECT_EQ(runtime.focused_path(), b);

  runtime.post("open");  // the modal takes the focus
  step(runtime);
  const WidgetPath field = WidgetPath::of(IdSegment::key("m"), IdSegment::key("f"));
  EXPECT_EQ(runtime.focused_path(), field);
  EXPECT_TRUE(runtime.widget_bounds(field));
  runtime.post("close");
  step(runtime);
  EXPECT_EQ(runtime.widget_bounds(field), std::nullopt) << "the last draw no longer drew it";
  step(runtime, {render::ResizeEvent{40, 10}});
  EXPECT_EQ(runtime.hovered(), std::nullopt) << "a resize forgets the pointer";
  EXPECT_EQ(runtime.widget_bounds(WidgetPath()), (render::Rect{0, 0, 40, 10}));
}

// A theme the provider answers differently drops every cached layout and
// repaints, although no message and no rebuild came with it; an equal theme
// leaves the layouts and asks for no frame.
TEST(Step, ANewThemeDropsTheCachedLayoutsAndAnEqualOneChangesNothing) {
  auto palette = std::make_shared<int>(0);
  ManualClock clock;
  Runtime<int, int> runtime =
      RuntimeBuilder<int, int>(0)
          .clock(clock)
          .theme_provider([palette](const int&) { return *palette == 0 ? Theme::dark() : Theme::tokyo_night(); })
          .build([](const int&) { return box_widget(Container().child(Label("one")).child(Label("two"))); },
                 [](int&, int, UpdateContext&) {});
  step(runtime);
  const LayoutCache& cache = runtime.core().layout_cache();
  ASSERT_GT(cache.size(), 0u);
  const std::uint64_t misses = cache.misses();

  auto outcome = runtime.step();
  ASSERT_TRUE(outcome);
  EXPECT_FALSE(outcome->drawn) << "an equal theme asks for no frame";
  EXPECT_EQ(cache.misses(), misses);

  *palette = 1;
  outcome = runtime.step();
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->drawn);
  EXPECT_EQ(runtime.core().config().theme, Theme::tokyo_night());
  EXPECT_EQ(cache.misses() - misses, cache.size()) << "every layout of the new frame was computed afresh";
}

// Notes the frame time of every draw and transition pass, in milliseconds
// after `start`.
class Clocked final : public WidgetOf<Clocked> {
 public:
  Clocked(std::vector<std::string>* log, Instant start) : log_(log), start_(start) {}
  void render(render::Chunk&, const RenderCtx& ctx) const override { note("draw", ctx.frame_time); }
  bool update_transitions(TransitionCtx& ctx) const override {
    note("pass", ctx.frame_time);
    return false;
  }

 private:
  void note(const char* what, Instant t) const {
    log_->push_back(std::string(what) + " " +
                    std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(t - start_).count()));
  }
  std::vector<std::string>* log_;
  Instant start_;
};

TEST(Step, UnderTheFixedStepDrawsAndPassesShareOneFrameCounter) {
  ManualClock clock;
  const Instant start = clock.now();
  std::vector<std::string> log;
  auto runtime = RuntimeBuilder<int, std::string>(0)
                     .clock(clock)
                     .executor(ManualExecutor{})
                     .fixed_step(true)
                     .frame_interval(10ms)
                     .build([&](const int&) -> WidgetBox { return std::make_unique<Clocked>(&log, start); },
                            [](int&, std::string, UpdateContext&) {});
  clock.advance(1h);  // frame times do not read the clock
  step(runtime);                                 // the first draw, then a pass
  step(runtime);                                 // a pass, nothing to draw
  step(runtime, {key(KeyCode::character('z'))});  // a pass, then the event's draw
  EXPECT_EQ(log, (std::vector<std::string>{"draw 0", "pass 10", "pass 20", "pass 30", "draw 40"}));
}

// Frames stop while the gate says no: no frame message, no frame deadline.
// Back on, the next frame comes one period later and its delta leaves the
// stop out.
TEST(Step, AClosedFrameGateDeliversNoFramesAndSetsNoDeadline) {
  struct Clip {
    bool running = true;
    std::vector<std::int64_t> deltas_ms;
  };
  ManualClock clock;
  auto runtime = RuntimeBuilder<Clip, std::optional<FrameTime>>(Clip{})
                     .clock(clock)
                     .executor(ManualExecutor{})
                     .on_frame([](const FrameTime& t) { return std::optional(t); })
                     .frames_while([](const Clip& clip) { return clip.running; })
                     .build([](const Clip&) { return box_widget(Label("clip")); },
                            [](Clip& clip, std::optional<FrameTime> frame, UpdateContext&) {
                              if (!frame) {
                                clip.running = !clip.running;
                              } else {
                                clip.deltas_ms.push_back(
                                    std::chrono::duration_cast<std::chrono::milliseconds>(frame->delta).count());
                              }
                            });
  const auto frame = [&] {
    clock.advance(17ms);
    step(runtime);
  };
  step(runtime);
  frame();
  ASSERT_EQ(runtime.state().deltas_ms.size(), 2u);
  runtime.post(std::nullopt);  // stop
  step(runtime);
  const std::size_t seen = runtime.state().deltas_ms.size();
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(runtime.state().deltas_ms.size(), seen) << "no frames while stopped";
  EXPECT_EQ(runtime.next_deadline(), std::nullopt) << "nothing to wake for";
  runtime.post(std::nullopt);  // run again
  step(runtime);
  EXPECT_EQ(runtime.next_deadline(), clock.now() + core::kAnimationPeriod);
  frame();
  ASSERT_EQ(runtime.state().deltas_ms.size(), seen + 1);
  EXPECT_EQ(runtime.state().deltas_ms.back(), 17) << "the stopped time is left out";
}

// Intervals tick only while their gate holds; a closed gate sets no
// deadline, also when the update that closed it showed no change. Opened
// again, the next tick comes one period later.
TEST(Step, AClosedIntervalGateTicksNotAndSetsNoDeadline) {
  struct Spinner {
    bool turning = false;
    int ticks = 0;
  };
  ManualClock clock;
  auto runtime = RuntimeBuilder<Spinner, std::string>(Spinner{})
                     .clock(clock)
                     .executor(ManualExecutor{})
                     .every(250ms, [] { return std::string("tick"); })
                     .intervals_while([](const Spinner& s) { return s.turning; })
                     .build([](const Spinner&) { return box_widget(Label("spinner")); },
                            [](Spinner& s, std::string m, UpdateContext& ctx) {
                              if (m == "tick") ++s.ticks;
                              if (m == "start") s.turning = true;
                              if (m == "stop unseen") {
                                s.turning = false;
                                ctx.mark_unchanged();
                              }
                            });
  step(runtime);
  EXPECT_EQ(runtime.next_deadline(), std::nullopt) << "a still spinner has nothing to wake for";
  clock.advance(1s);
  step(runtime);
  EXPECT_EQ(runtime.state().ticks, 0);

  runtime.post("start");
  step(runtime);
  EXPECT_EQ(runtime.next_deadline(), clock.now() + 250ms) << "one period after the gate opened";
  clock.advance(250ms);
  step(runtime);
  EXPECT_EQ(runtime.state().ticks, 1);
  EXPECT_EQ(runtime.next_deadline(), clock.now() + 250ms);

  runtime.post("stop unseen");
  step(runtime);
  EXPECT_EQ(runtime.next_deadline(), std::nullopt) << "closed by an update that changed nothing on screen";
  clock.advance(1s);
  step(runtime);
  EXPECT_EQ(runtime.state().ticks, 1);
}

TEST(Step, AModalScopeTakesFocusAndBlocksTheExitKeyAndBindings) {
  Script s;
  int bound = 0;
  StepRt runtime = s.build(s.builder().bind_key(KeyCode::character('q'), [&bound] {
    ++bound;
    return std::string("bound");
  }));
  step(runtime);
  runtime.post("open");
  step(runtime);
  EXPECT_EQ(runtime.focused_key(), "f");
  StepOutcome outcome = step(runtime, {key(KeyCode::Kind::Esc), key(KeyCode::character('q')), key(KeyCode::Kind::Tab)});
  EXPECT_FALSE(outcome.should_quit);
  EXPECT_EQ(bound, 0);
  EXPECT_EQ(runtime.focused_key(), "f") << "Tab stays inside the modal";
  // A press outside the modal is routed to the modal itself.
  s.log.clear();
  step(runtime, {mouse(MouseEventKind::Press, 1, 1)});
  // The press also captured the widget under it, which the capture check
  // then takes away: it lies outside the modal.
  EXPECT_EQ(s.events(), (std::vector<std::string>{"event target m", "lost 5 a"}));
  runtime.post("close");
  step(runtime);
  step(runtime, {key(KeyCode::character('q'))});
  EXPECT_EQ(bound, 1);
  EXPECT_EQ(runtime.state().seen.back(), "bound");
}

TEST(Step, ThreeHundredPostedMessagesArriveAs256Then44) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  for (int i = 0; i < 300; ++i) ASSERT_TRUE(runtime.post(std::to_string(i)));
  StepOutcome first = step(runtime);
  EXPECT_EQ(runtime.state().seen.size(), 256u);
  (void)first;
  EXPECT_TRUE(runtime.core().wake_handle().take()) << "the channel still holds messages: the loop was woken";
  step(runtime);
  EXPECT_EQ(runtime.state().seen.size(), 300u);
  EXPECT_EQ(runtime.state().seen.back(), "299");
}

TEST(Step, AMissedIntervalFiresOnceAndLandsHalfASecondAhead) {
  Script s;
  int ticks = 0;
  StepRt runtime = s.build(s.builder().every(1s, [&ticks] {
    ++ticks;
    return std::string("tick");
  }));
  StepOutcome outcome = step(runtime);
  EXPECT_EQ(outcome.deadline, s.clock.now() + 1s);
  s.clock.advance(3500ms);
  outcome = step(runtime);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(outcome.deadline, s.clock.now() + 500ms);
}

TEST(Step, ACommitStopsTheStepAndItsMessageComesFirstInTheNext) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  s.queued.push_back(RuntimeCommand::commit(std::string("committed")));
  s.queued.push_back(RuntimeCommand::message(std::string("held")));
  runtime.post("go");
  StepOutcome outcome = step(runtime, {key(KeyCode::character('1')), key(KeyCode::character('2'))});
  EXPECT_TRUE(outcome.committed);
  EXPECT_TRUE(outcome.drawn);
  EXPECT_EQ(outcome.deadline, s.clock.now());
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"go"}));
  runtime.post("later");
  outcome = step(runtime);
  EXPECT_FALSE(outcome.committed);
  // The held-back command runs right after the commit's message; the
  // message it queues lands behind what arrived meanwhile.
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"go", "committed", "later", "held"}));
}

// The event loop's side of a commit: nothing is processed between the
// committed frame and its completion, which puts the commit's message first.
TEST(Step, APendingCommitHoldsTheMessagePassUntilItIsCompleted) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  RuntimeCore& core = runtime.core();
  s.queued.push_back(RuntimeCommand::commit(std::string("committed")));
  runtime.post("go");
  EXPECT_TRUE(core.process_messages());
  EXPECT_TRUE(core.has_pending_commit());
  runtime.post("later");
  EXPECT_TRUE(core.process_messages()) << "a pending commit asks for its frame";
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"go"}));
  EXPECT_EQ(core.next_deadline(), s.clock.now());
  core.complete_commit();
  EXPECT_FALSE(core.has_pending_commit());
  EXPECT_TRUE(core.process_messages());
  EXPECT_EQ(runtime.state().seen, (std::vector<std::string>{"go", "committed", "later"}));
}

TEST(Step, ARemovedWidgetStaysOnScreenWhileItsExitTimelineRuns) {
  Script s;
  StepModel model;
  model.exiting_child = true;
  StepRt runtime = s.build(s.builder(model));
  step(runtime);
  EXPECT_EQ(row(runtime.frame(), 2), "xx");
  runtime.post("hide");
  StepOutcome outcome = step(runtime);
  EXPECT_EQ(row(runtime.frame(), 2), "xx") << "drawn from the exit layer over the live tree";
  EXPECT_EQ(row(runtime.frame(), 3), "y");
  EXPECT_EQ(outcome.deadline, s.clock.now() + 16'666'667ns) << "animation frames keep coming";
  s.clock.advance(50ms);
  step(runtime);
  EXPECT_EQ(row(runtime.frame(), 2), "xx");
  EXPECT_EQ(row(runtime.frame(), 3), "y") << "half of 22 rows left";
  s.clock.advance(45ms);
  step(runtime);
  EXPECT_EQ(row(runtime.frame(), 2), "xx");
  EXPECT_EQ(row(runtime.frame(), 3), "") << "one row left: the child is cut off";
  s.clock.advance(5ms);
  step(runtime);
  EXPECT_EQ(row(runtime.frame(), 2), "b") << "the finished exit leaves the live tree visible";
  EXPECT_EQ(step(runtime).deadline, std::nullopt);
}

TEST(Step, AResizeReplacesTheFrameBeforeTheDraw) {
  Script s;
  StepRt runtime = s.build();
  step(runtime);
  StepOutcome outcome = step(runtime, {render::ResizeEvent{30, 5}});
  EXPECT_TRUE(outcome.drawn);
  EXPECT_EQ(runtime.frame().width(), 30);
  EXPECT_EQ(runtime.frame().height(), 5);
  EXPECT_EQ(row(runtime.frame(), 0), "root");
}

// An inline app: three rows (root, "a", "b" below it) that the event loop
// shows in a viewport somewhere down the terminal. "b" notes the mouse
// events it gets as "kind row offset", the offset being the raw row
// relative to the viewport.
struct InlineModel {
  std::vector<std::string> seen;
  std::uint16_t rows = 3;
};

struct InlineApp : testing::ScriptedApp<InlineModel> {
  std::vector<std::string> heard;
  int observed = 0;

  Runtime<InlineModel, std::string> build() {
    auto b = builder().inline_mode(true).input_observer([this](const auto&) -> std::optional<std::string> {
      ++observed;
      return std::nullopt;
    });
    return build_with(
        std::move(b),
        [this](const InlineModel& m) -> WidgetBox {
          Node b = Node("b", &log).key("b").focusable().on_event([this](const Event& e, EventCtx& ctx) {
            const auto* mouse = std::get_if<MouseEvent>(&e);
            if (!mouse || ctx.phase != EventPhase::Target) return;
            static constexpr const char* kKinds[] = {"press", "release", "drag", "move", "scroll"};
            const auto& offset = ctx.shared->pointer_override;
            heard.push_back(std::string(kKinds[std::min<int>(static_cast<int>(mouse->kind), 4)]) + " " +
                            std::to_string(mouse->row) + " " + (offset ? std::to_string(offset->y) : "-"));
          });
          return std::make_unique<Node>(Node("root", &log).height(m.rows).child(Node("a", &log).key("a").child(std::move(b))));
        },
        [](InlineModel& m, const std::string& msg) {
          if (msg == "grow") m.rows = 60;
        });
  }
};

TEST(Step, AnInlineViewportTranslatesMouseRowsAndFollowsTheRootsHeight) {
  InlineApp app;
  auto runtime = app.build();
  RuntimeCore& core = runtime.core();
  EXPECT_EQ(core.inline_height(80, 24), std::nullopt) << "nothing mounted yet";
  runtime.resize(80, 3);
  step(runtime);
  EXPECT_EQ(core.inline_height(80, 24), (render::Size{80, 3}));
  EXPECT_EQ(core.inline_height(80, 3), std::nullopt) << "the viewport already has the root's height";

  // The viewport shows rows 10 to 12 of the terminal: a press on row 12 is
  // the viewport's row 2, where "b" is.
  const render::Rect viewport{0, 10, 80, 3};
  auto dispatch = [&](std::vector<Event> events, const render::Rect& at) {
    EXPECT_EQ(core.dispatch_event_in_viewport(events, at), !events.empty());
    step(runtime);
  };
  dispatch({mouse(MouseEventKind::Press, 1, 12)}, viewport);
  EXPECT_EQ(runtime.focused_key(), "b");
  EXPECT_EQ(row(runtime.frame(), 2), "b*") << "hovered at its translated row";
  // The press captured "b": a drag and the release above the viewport still
  // reach it, clamped to row 0, their raw offset in the pointer override.
  dispatch({mouse(MouseEventKind::Drag, 1, 8), mouse(MouseEventKind::Release, 1, 8)}, viewport);
  EXPECT_EQ(app.heard, (std::vector<std::string>{"press 2 2", "drag 0 -2", "release 0 -2"}));
  EXPECT_EQ(row(runtime.frame(), 2), "b") << "a pointer outside the viewport hovers nothing";

  // Without a capture, events outside the viewport reach nobody, not even
  // the observer, and take the hover away.
  dispatch({mouse(MouseEventKind::Move, 1, 12)}, viewport);
  EXPECT_EQ(row(runtime.frame(), 2), "b*");
  const int observed = app.observed;
  app.heard.clear();
  dispatch({mouse(MouseEventKind::Press, 1, 13), mouse(MouseEventKind::Move, 1, 9)}, viewport);
  EXPECT_EQ(app.heard, std::vector<std::string>{});
  EXPECT_EQ(app.observed, observed);
  EXPECT_EQ(row(runtime.frame(), 2), "b");
  dispatch({}, viewport);  // an empty batch reports no input

  // A captured widget loses its capture when the viewport moves under it.
  dispatch({mouse(MouseEventKind::Press, 1, 12)}, viewport);
  app.log.clear();
  dispatch({mouse(MouseEventKind::Drag, 1, 11)}, render::Rect{0, 9, 80, 3});
  EXPECT_EQ(std::count(app.log.begin(), app.log.end(), "lost 2 b"), 1);
  app.heard.clear();
  dispatch({mouse(MouseEventKind::Drag, 1, 20)}, render::Rect{0, 9, 80, 3});
  EXPECT_EQ(app.heard, std::vector<std::string>{}) << "the capture ended";

  // The viewport's height follows the root, up to the inline maximum.
  runtime.post("grow");
  step(runtime);
  EXPECT_EQ(core.inline_height(80, 3), (render::Size{80, 50}));
}

}  // namespace
}  // namespace vantok::tui
