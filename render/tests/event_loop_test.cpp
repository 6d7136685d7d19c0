// The event loop's parts that need no terminal: viewport translation, exit
// key, frame pacing, resizes, dispatch, and the wait over its sources.

#include "vantok/render/event_loop.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantok/render/log.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::render {
namespace {

using namespace std::chrono_literals;
using Kind = KeyCode::Kind;

Event mouse_at(std::uint16_t column, std::uint16_t row) {
  return MouseEvent{MouseEventKind::Press, MouseButton::Left, column, row, {}};
}

// Records what the loop hands over; answers as configured.
class ScriptedApp : public Application {
 public:
  // One entry per dispatch call, empty batches included, so the tests can tell an empty dispatch
  // from none.
  std::vector<std::vector<Event>> batches;
  // Makes dispatch_event fail after it has recorded the batch, so a failed dispatch still shows in
  // batches.
  bool fail_dispatch = false;

  RenderResult<void> dispatch_event(std::span<const Event> batch) override {
    batches.emplace_back(batch.begin(), batch.end());
    if (fail_dispatch) return std::unexpected(RenderError(IoError(IoError::Kind::Other, "dispatch failed")));
    return {};
  }
  RenderResult<bool> update(Instant) override { return false; }
  bool should_quit() override { return false; }
  // Not an override, unlike the methods above: EventLoop is a template over the application and
  // gets the concrete type.
  RenderResult<Size> draw(Chunk& chunk) { return chunk.area().size(); }
};

TEST(Viewport, TranslatesAndFiltersMouseEvents) {
  // Covers columns 2 to 11 and rows 3 to 6. The cases sit on both sides of each border: (11, 6) is
  // the last cell inside and becomes (9, 3), while column 12 and row 7 are already outside.
  const Rect viewport{2, 3, 10, 4};
  struct Case {
    const char* name;
    std::vector<Event> batch;
    std::vector<Event> expected;
    bool outside_after;
  };
  // The flag follows the last mouse event of the batch: a press outside sets it and a later one
  // inside clears it. Mouse events outside are dropped, the others are moved to viewport
  // coordinates, and events of other kinds pass through in order.
  std::vector<Case> cases{
      {"top-left cell becomes (0, 0)", {mouse_at(2, 3)}, {mouse_at(0, 0)}, false},
      {"line above is dropped", {mouse_at(5, 2)}, {}, true},
      {"a later press inside clears the flag", {mouse_at(5, 2), mouse_at(5, 4)}, {mouse_at(3, 1)}, false},
      {"last line stays", {mouse_at(11, 6)}, {mouse_at(9, 3)}, false},
      {"line below is dropped", {mouse_at(4, 7)}, {}, true},
      {"right of the viewport is dropped", {mouse_at(12, 4)}, {}, true},
      {"left of the viewport is dropped", {mouse_at(1, 4)}, {}, true},
      {"other events stay whatever the pointer",
       {Event{key_press(Kind::Enter)}, mouse_at(0, 0), Event{PasteEvent{"a\nb"}}, Event{ResizeEvent{5, 5}},
        Event{FocusGained{}}, Event{FocusLost{}}},
       {Event{key_press(Kind::Enter)}, Event{PasteEvent{"a\nb"}}, Event{ResizeEvent{5, 5}}, Event{FocusGained{}},
        Event{FocusLost{}}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool outside = false;
    EXPECT_EQ(translate_events_to_viewport(c.batch, viewport, outside), c.expected);
    EXPECT_EQ(outside, c.outside_after);
  }
  bool outside = true;
  translate_events_to_viewport(std::vector<Event>{Event{key_press(Kind::Tab)}}, viewport, outside);
  EXPECT_TRUE(outside) << "a batch without mouse events keeps the flag";
}

TEST(Viewport, DefaultInlineDispatchReportsWhetherAnythingArrived) {
  ScriptedApp app;
  // Row 0 lies above the viewport, which starts at row 5, so nothing is left after filtering and
  // the result is a successful false. It is not an error, and the application is called all the
  // same.
  auto outside_only = app.dispatch_event_in_viewport(std::vector<Event>{mouse_at(0, 0)}, Rect{0, 5, 10, 2});
  ASSERT_TRUE(outside_only.has_value());
  EXPECT_FALSE(*outside_only);
  ASSERT_EQ(app.batches.size(), 1u);
  EXPECT_TRUE(app.batches[0].empty()) << "the application still sees the (empty) batch";
  auto inside = app.dispatch_event_in_viewport(std::vector<Event>{mouse_at(3, 6)}, Rect{0, 5, 10, 2});
  EXPECT_EQ(inside, true);
  EXPECT_EQ(app.batches[1], std::vector<Event>{mouse_at(3, 1)});
}

TEST(ExitKey, MatchesOnlyAPressOfExactlyThatKey) {
  const std::optional<KeyCombination> esc = KeyCombination{Kind::Esc, {}};
  struct Case {
    const char* name;
    Event event;
    std::optional<KeyCombination> exit_key;
    bool matches;
  };
  // The code, the modifiers and the press kind must all match. Caps lock is reported in the key's
  // state and not in its modifiers, so it does not spoil the match, while an additional Shift
  // does.
  std::vector<Case> cases{
      {"press", key_press(Kind::Esc), esc, true},
      {"caps lock does not matter", KeyEvent{Kind::Esc, {}, KeyEventKind::Press, {KeyEventState::CAPS_LOCK}}, esc, true},
      {"extra modifier", key_press(Kind::Esc, {KeyModifiers::SHIFT}), esc, false},
      {"release", KeyEvent{Kind::Esc, {}, KeyEventKind::Release, {}}, esc, false},
      {"repeat", KeyEvent{Kind::Esc, {}, KeyEventKind::Repeat, {}}, esc, false},
      {"other key", key_press(KeyCode::character('q')), esc, false},
      {"function key number", key_press(KeyCode::function(2)), KeyCombination{KeyCode::function(1), {}}, false},
      {"no exit key", key_press(Kind::Esc), std::nullopt, false},
      {"not a key", mouse_at(0, 0), esc, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(exit_key_matches(c.event, c.exit_key), c.matches);
  }
}

TEST(FrameTimer, DropsMissedTicksInsteadOfCatchingUp) {
  const Instant t0{};
  // A thirtieth of a second, cut to whole nanoseconds.
  const auto interval = 33'333'333ns;
  // Woken by the tick: the next one is an interval after waking.
  EXPECT_EQ(next_frame_deadline(t0, t0, t0 + 5ms, interval), t0 + interval);
  // The cycle took 100 ms: the next tick is due at once, the one after a full interval later.
  Instant next = next_frame_deadline(t0, t0, t0 + 100ms, interval);
  // The tick was handled at t0, so the next would fall at t0 + 33 ms, which has long passed at t0
  // + 100 ms. The deadline moves up to the present, and the two ticks missed at about 67 and 100
  // ms are not made up for.
  EXPECT_EQ(next, t0 + 100ms);
  EXPECT_EQ(next_frame_deadline(next, t0 + 100ms, t0 + 101ms, interval), t0 + 100ms + interval);
  // Woken early by input: the deadline stays.
  EXPECT_EQ(next_frame_deadline(t0 + 30ms, t0 + 10ms, t0 + 12ms, interval), t0 + 30ms);
  // Adding the interval would pass the largest Instant. That has to panic, because a wrapped
  // deadline would lie in the past and make the loop spin.
  EXPECT_THROW(next_frame_deadline(Instant::max() - 1ns, Instant::max() - 1ns, t0, interval), vantok::Panic);
}

TEST(FrameTimer, RestsWhileNothingMovesOrIsDue) {
  const Instant t0{};
  // Each source gets an instant of its own, so the deadline that comes back tells which source was
  // chosen.
  const Instant tick = t0 + 33ms, app = t0 + 250ms, fence = t0 + 1s;
  struct Case {
    const char* name;
    CyclePacing pacing;
    std::optional<Instant> deadline;
  };
  // The fence's time-out can be set without a frame waiting for it; the cases use this to show
  // that it then must not wake the loop.
  auto frame_limited = [&](bool animating, bool frame_waiting, std::optional<Instant> fenced) {
    CyclePacing p;
    p.next_frame = tick;
    p.animating = animating;
    p.frame_waiting = frame_waiting;
    p.fence_deadline = fenced;
    return p;
  };
  // The frame tick and the fence are set in every self-paced case, though the tick is the earliest
  // instant of all. A result of 250 ms or no deadline at all shows that the tick was ignored.
  auto self_paced = [&](std::optional<Instant> own, bool frame_waiting) {
    CyclePacing p;
    p.self_paced = true;
    p.app_deadline = own;
    p.next_frame = tick;
    p.frame_waiting = frame_waiting;
    p.fence_deadline = fence;
    return p;
  };
  const Instant paste = t0 + 500ms;
  auto with_paste = [&](CyclePacing p) {
    p.paste_deadline = paste;
    return p;
  };
  // The deadline is the earliest of the sources that count. The tick counts while something moves
  // and the application is not self-paced, its own deadline counts when it is, and the fence and
  // paste time-outs count while a frame waits. With a paste at 500 ms and a fence at 300 ms the
  // answer is 300 ms; with no source left the loop sleeps without a deadline.
  const std::vector<Case> cases{
      {"moving: the frame tick", frame_limited(true, false, std::nullopt), tick},
      {"paused: asleep until woken", frame_limited(false, false, std::nullopt), std::nullopt},
      {"paused, no frame waits: the fence does not count", frame_limited(false, false, fence), std::nullopt},
      {"paused, a frame waits for the fence: its time-out", frame_limited(false, true, fence), fence},
      {"moving, a frame waits: the earlier tick", frame_limited(true, true, fence), tick},
      {"no frame limit: asleep until woken", CyclePacing{}, std::nullopt},
      {"self-paced: its own deadline, not the frame tick", self_paced(app, false), app},
      {"self-paced with nothing due: asleep until woken", self_paced(std::nullopt, false), std::nullopt},
      {"self-paced, a frame waits: the fence's time-out", self_paced(std::nullopt, true), fence},
      {"self-paced, a frame waits for a paste: the paste's time-out", with_paste(self_paced(std::nullopt, true)),
       paste},
      {"a frame waits for a paste and the fence: the earlier", with_paste(frame_limited(false, true, t0 + 300ms)),
       t0 + 300ms},
      {"paused, a paste comes in but no frame waits", with_paste(frame_limited(false, false, std::nullopt)),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cycle_deadline(c.pacing), c.deadline);
  }
}

EventLoop<ScriptedApp> inline_loop(RenderBuilder builder = {}) {
  // The builder is taken by value, so a test can pass one with options already set and still get
  // inline mode at 80 by 10.
  return EventLoop<ScriptedApp>(builder.inline_mode(true).size(80, 10), ScriptedApp{});
}

TEST(Viewport, InlineResizes) {
  auto loop = inline_loop();
  auto& renderer = loop.renderer();
  EXPECT_EQ(loop.core().terminal_size(), (Size{80, 10})) << "the builder's size until a resize";

  // The last argument marks the resize at the start of a run. The terminal's height of 24 is
  // recorded, but the buffer keeps the 10 lines the builder asked for; the later resizes pass
  // false and let it grow.
  loop.handle_resize(80, 24, true);
  EXPECT_EQ(renderer.terminal_height(), 24);
  EXPECT_EQ(renderer.buffer().size(), (Size{80, 10})) << "the start can only make the buffer shorter";
  EXPECT_EQ(renderer.lines(), 10);

  // Stands for a frame of 5 lines already on screen with 3 lines below it, so the following
  // resizes have counts to keep or drop.
  renderer.set_prev_lines(5);
  renderer.set_lines_below(3);
  loop.handle_resize(100, 24, false);
  EXPECT_EQ(renderer.buffer().size(), (Size{100, 24}));
  EXPECT_EQ(renderer.lines(), 24);
  EXPECT_EQ(renderer.prev_lines(), 5);
  EXPECT_EQ(renderer.lines_below(), 3) << "a width change leaves the line counts alone";

  loop.handle_resize(100, 40, false);
  EXPECT_EQ(renderer.lines_below(), 3) << "a taller terminal keeps the lines below";
  // The old frame no longer matches what the terminal shows after a resize, so the next one must
  // not be drawn as a difference against it.
  EXPECT_FALSE(renderer.buffer().has_previous_frame());
  loop.handle_resize(100, 6, false);
  EXPECT_EQ(renderer.lines_below(), 0) << "a shorter terminal drops them";
  // Five lines still fit into a terminal of 6, so this count survives the shrinking. The resize to
  // 0 below cuts it to 1.
  EXPECT_EQ(renderer.prev_lines(), 5);

  // A reported height of 0 is treated as 1, which keeps the line counts and the buffer from going
  // down to nothing.
  loop.handle_resize(100, 0, false);
  EXPECT_EQ(renderer.terminal_height(), 1);
  EXPECT_EQ(renderer.prev_lines(), 1);

  // The terminal offers 200 lines, but the inline height of the builder, 50 unless set, is the
  // upper limit.
  loop.handle_resize(100, 200, false);
  EXPECT_EQ(renderer.buffer().height(), 50) << "at most the builder's inline height";
}

TEST(Viewport, OriginNeverStartsMidLine) {
  // The pipe stands in for the terminal's output, so the bytes written can be compared afterwards.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Terminal terminal(-1, fds[1]);
  auto loop = inline_loop();
  auto& renderer = loop.renderer();
  ASSERT_TRUE(loop.core().set_inline_origin(renderer, terminal, 0, 7).has_value());
  EXPECT_EQ(renderer.origin_row(), 7);
  // Column 5 means the cursor stands behind other text. The loop moves it to the start of the next
  // line, so the origin becomes column 0 of row 8 instead of row 7.
  ASSERT_TRUE(loop.core().set_inline_origin(renderer, terminal, 5, 7).has_value());
  EXPECT_EQ(renderer.origin_col(), 0);
  EXPECT_EQ(renderer.origin_row(), 8);
  // Once no write end is open, the read below returns 0 instead of blocking should nothing have
  // been written.
  close(fds[1]);
  char buf[16];
  ssize_t n = read(fds[0], buf, sizeof buf);
  // A single "next line" sequence is expected from both calls together: the call at column 0 had
  // nothing to move and wrote nothing.
  EXPECT_EQ(std::string(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0))), "\x1b[1E");
  close(fds[0]);
  // Column 3 needs the cursor moved, and the write to descriptor -1 fails; the caller gets that
  // error.
  EXPECT_FALSE(loop.core().set_inline_origin(renderer, Terminal(-1, -1), 3, 0).has_value());
}

TEST(Viewport, ReservedLastLineAndViewportLines) {
  auto loop = inline_loop(RenderBuilder().reserve_last_line(true));
  loop.handle_resize(80, 30, false);
  // One of the 30 lines is held back. The same limit of 29 later cuts the request for 100 viewport
  // lines, while 12 passes as it is.
  EXPECT_EQ(loop.renderer().buffer().height(), 29);
  loop.set_viewport_lines(12);
  EXPECT_EQ(loop.renderer().lines(), 12);
  loop.set_viewport_lines(100);
  EXPECT_EQ(loop.renderer().lines(), 29);
}

TEST(Viewport, FullscreenResizeLeavesRoomForTheOrigin) {
  RenderBuilder builder;
  EventLoop<ScriptedApp> loop(builder.size(80, 24).pos(2, 3), ScriptedApp{});
  loop.handle_resize(100, 30, false);
  // The origin at column 2, row 3 takes its share of the terminal: 100 - 2 columns and 30 - 3
  // lines.
  EXPECT_EQ(loop.renderer().buffer().size(), (Size{98, 27}));
  EXPECT_EQ(loop.renderer().lines(), 27);
}

TEST(Dispatch, FullscreenCountsNonEmptyBatchesAsChanged) {
  RenderBuilder builder;
  EventLoop<ScriptedApp> loop(builder.size(10, 2), ScriptedApp{});
  // A reference to the application inside the renderer, not a copy, so setting fail_dispatch later
  // affects the one the loop dispatches to.
  auto& app = loop.renderer().content();
  auto capture = log::CaptureSink::install(log::Level::Error);
  EXPECT_FALSE(loop.core().dispatch_events(loop.renderer(), app, {}));
  app.fail_dispatch = true;
  // In fullscreen the answer depends on whether the batch held events. A failed dispatch is logged
  // and still counts as a change, since the application may have handled part of the batch.
  EXPECT_TRUE(loop.core().dispatch_events(loop.renderer(), app, std::vector<Event>{Event{FocusGained{}}}));
  EXPECT_EQ(capture->messages("vantok_render::event_loop"),
            std::vector<std::string>{"Error processing events: IO error: dispatch failed"});
  EXPECT_EQ(app.batches.size(), 2u) << "an empty batch is dispatched too";
}

TEST(Dispatch, InlineFailureCountsAsUnchanged) {
  auto loop = inline_loop();
  auto& app = loop.renderer().content();
  app.fail_dispatch = true;
  auto capture = log::CaptureSink::install(log::Level::Error);
  // Inline mode takes the answer from the dispatch result itself; a failure carries none, so it
  // counts as unchanged, unlike in fullscreen.
  EXPECT_FALSE(loop.core().dispatch_events(loop.renderer(), app, std::vector<Event>{Event{FocusGained{}}}));
  EXPECT_EQ(capture->messages("vantok_render::event_loop").size(), 1u);
}

TEST(EventLoop, RefusesToRunInsideARuntime) {
  RenderBuilder builder;
  Runtime runtime;
  // run() starts a runtime of its own and cannot do so from inside another. It must return an
  // error that names run_async, the way to run within an existing runtime.
  auto result = runtime.block_on([&] { return builder.build_event_loop(ScriptedApp{}).run(); });
  ASSERT_FALSE(result.has_value());
  ASSERT_TRUE(result.error().is<RuntimeCreation>());
  EXPECT_NE(result.error().message().find("run_async"), std::string::npos);
}

// The wait and the bursts over a pipe standing in for the terminal.
class Sources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pipe has to exist before the terminal and the input stream are built on its read end,
    // which is why input_ is an optional filled in here.
    ASSERT_EQ(pipe(fds_), 0);
    terminal_ = Terminal(fds_[0], -1);
    input_.emplace(*InputStream::create(terminal_));
  }
  void TearDown() override {
    close(fds_[0]);
    if (fds_[1] >= 0) close(fds_[1]);
  }
  void type(std::string_view bytes) { ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // Closing the write end gives the reader an end of file, as a vanished terminal would. Leaving
  // -1 behind keeps TearDown from closing the descriptor a second time.
  void hang_up() { close(std::exchange(fds_[1], -1)); }

  int fds_[2] = {-1, -1};
  Terminal terminal_{-1, -1};
  std::optional<InputStream> input_;
  Runtime runtime_;
  RenderBuilder builder_;
};

TEST_F(Sources, BurstTakesAtMostMaxEvents) {
  EventLoopCore core(builder_);
  type(std::string(25, 'x'));
  // The event already in the batch counts towards the limit of 10, so the first burst reads 9
  // keys. The second reads 10 and the third the remaining 6, which makes up the 25 typed.
  std::vector<Event> batch{Event{FocusGained{}}};
  EXPECT_EQ(core.read_burst(batch, *input_), BurstOutcome::Done);
  EXPECT_EQ(batch.size(), 10u);
  batch.clear();
  EXPECT_EQ(core.read_burst(batch, *input_), BurstOutcome::Done);
  EXPECT_EQ(batch.size(), 10u);
  batch.clear();
  EXPECT_EQ(core.read_burst(batch, *input_), BurstOutcome::Done);
  EXPECT_EQ(batch.size(), 6u);
}

TEST_F(Sources, BurstStopsAtTheExitKeyAndTheEnd) {
  EventLoopCore core(builder_.exit_key(KeyCombination{KeyCode::character('q'), {}}));
  type("abqc");
  std::vector<Event> batch;
  // The exit key ends the burst without being added to the batch, while the keys before it are
  // kept for dispatch.
  EXPECT_EQ(core.read_burst(batch, *input_), BurstOutcome::ExitKey);
  EXPECT_EQ(batch, (std::vector<Event>{key_press(KeyCode::character('a')), key_press(KeyCode::character('b'))}));
  hang_up();
  auto capture = log::CaptureSink::install(log::Level::Warn);
  batch.clear();
  // The end of the input comes together with the last key, so a caller has to handle the batch
  // before acting on the outcome.
  EXPECT_EQ(core.read_burst(batch, *input_), BurstOutcome::InputEnded);
  EXPECT_EQ(batch, std::vector<Event>{key_press(KeyCode::character('c'))}) << "the key behind the exit key stays unread until then";
  EXPECT_EQ(capture->messages("vantok_render::event_loop"), std::vector<std::string>{"Event stream ended"});
}

TEST_F(Sources, WaitAnswersFromEachSource) {
  EventLoopCore core(builder_);
  WakeHandle wake = WakeHandle::create();
  // The third argument asks for an immediate return. Without it this call would sleep for good,
  // having neither a deadline nor a wake handle and no input.
  EXPECT_TRUE(std::holds_alternative<WaitTick>(core.wait(std::nullopt, nullptr, true, false, *input_, runtime_)));
  // A deadline that has already been reached gives a tick at once.
  EXPECT_TRUE(std::holds_alternative<WaitTick>(
      core.wait(std::chrono::steady_clock::now(), nullptr, false, false, *input_, runtime_)));
  wake.wake();
  wake.wake();
  wake.wake();
  EXPECT_TRUE(std::holds_alternative<WaitTick>(core.wait(std::nullopt, &wake, false, false, *input_, runtime_)));
  EXPECT_FALSE(wake.take()) << "three wakes give one return";
  // An Esc byte may also begin a longer sequence, so the k is delivered first and the Esc is
  // settled when nothing follows it in time.
  type("k\x1b");
  auto event = core.wait(std::nullopt, &wake, false, false, *input_, runtime_);
  ASSERT_TRUE(std::holds_alternative<Event>(event));
  EXPECT_EQ(std::get<Event>(event), Event{key_press(KeyCode::character('k'))});
  EXPECT_TRUE(std::holds_alternative<ExitKeyPressed>(core.wait(std::nullopt, &wake, false, false, *input_, runtime_)))
      << "a lone Esc, settled by its timeout, is the default exit key";
  hang_up();
  EXPECT_TRUE(std::holds_alternative<InputEnded>(core.wait(std::nullopt, &wake, false, false, *input_, runtime_)));
}

// The terminal's answer lets a frame that waits for it go; with none
// waiting it wakes nothing, or an animation would draw as fast as the
// terminal answers.
TEST_F(Sources, DeviceRepliesEndTheWaitOnlyForAWaitingFrame) {
  EventLoopCore core(builder_);
  type("\x1b[?62c");
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + std::chrono::milliseconds(300);
  // No frame waits, so the reply must not cut the 300 ms short. It is read and kept all the same,
  // as the check of has_device_replies() shows.
  EXPECT_TRUE(std::holds_alternative<WaitTick>(core.wait(deadline, nullptr, false, false, *input_, runtime_)));
  EXPECT_GE(std::chrono::steady_clock::now(), deadline) << "woken by the answer";
  EXPECT_TRUE(input_->has_device_replies());
  const auto far = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The reply kept from the first wait is enough to end this one now that a frame waits. The
  // deadline 30 seconds away is there to tell an early return from a timed-out one.
  EXPECT_TRUE(std::holds_alternative<WaitTick>(core.wait(far, nullptr, false, true, *input_, runtime_)));
  EXPECT_LT(std::chrono::steady_clock::now(), far);
}

TEST(ReadErrors, AreLoggedUntilTheyPersist) {
  // Reading a directory fails the same way every time without the terminal
  // being gone: each failure is logged, and the stream ends instead of spinning.
  int fd = open("/", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  Terminal terminal(fd, -1);
  auto input = InputStream::create(terminal);
  Runtime runtime;
  // Braces are needed: with parentheses, core(RenderBuilder()) would declare a function.
  EventLoopCore core{RenderBuilder()};
  auto capture = log::CaptureSink::install(log::Level::Error);
  // A single call takes all the failures: it retries after each one and returns when the limit of
  // consecutive errors is reached.
  EXPECT_TRUE(std::holds_alternative<InputEnded>(core.wait(std::nullopt, nullptr, false, false, *input, runtime)));
  auto messages = capture->messages("vantok_render::event_loop");
  // One less than the limit, because the failure that reaches it ends the stream instead of being
  // logged as another read error.
  EXPECT_EQ(messages.size(), std::size_t(InputStream::MAX_CONSECUTIVE_ERRORS - 1));
  EXPECT_EQ(messages.front(), "Error reading event: Is a directory (os error 21)");
  close(fd);
}

}  // namespace
}  // namespace vantok::render
