// Whole runs of the event loop inside this test process (in a child whose
// terminal is a pseudo terminal driven by the test): the order of dispatch,
// update, quit test and drawing, and how failures end or do not end a run.

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "vantok/render/event_loop.hpp"
#include "vantok/render/log.hpp"
#include "terminal_side.hpp"
#include "vantok/test_support/pty_child.hpp"

namespace vantok::render {
namespace {

using namespace std::chrono_literals;

// Runs `body` in a child process on a pseudo terminal while `drive` plays the
// terminal; returns the report the body produced.
std::string run_on_pty(const std::function<std::string()>& body, const std::function<void(TerminalSide&)>& drive) {
  int report[2];
  if (pipe(report) != 0) return "no pty";
  test_support::PtyChild child(
      [&] {
        close(report[0]);
        const std::string result = body();
        (void)!write(report[1], result.data(), result.size());
        return 0;
      },
      winsize{24, 80, 0, 0});
  close(report[1]);
  if (!child.started()) {
    close(report[0]);
    return "no pty";
  }
  TerminalSide side(child.master(), 24, 80);
  if (drive) drive(side);
  side.drain();
  std::string result;
  char buf[1024];
  ssize_t n;
  while ((n = read(report[0], buf, sizeof buf)) > 0) result.append(buf, static_cast<std::size_t>(n));
  close(report[0]);
  child.wait();
  return result;
}

// An application that records what the loop does with it; each test sets
// the answers it needs.
class Recorder : public Application {
 public:
  std::vector<std::size_t> batch_sizes;
  std::string keys;
  std::vector<int> drawn_before_key;  // for each key, the frames drawn before it came
  std::vector<std::size_t> pastes;   // the length of each paste
  int draws_before_paste = 0;
  int draws = 0;
  int updates = 0;
  std::vector<Instant> instants;  // handed to each update
  bool one_per_cycle = false;
  bool commit = false;
  std::function<bool(Recorder&)> quit = [](Recorder& r) { return r.keys.find('q') != std::string::npos; };
  std::function<RenderResult<bool>(Recorder&)> on_update = [](Recorder&) { return false; };
  std::function<RenderResult<void>(Recorder&)> on_draw = [](Recorder&) { return RenderResult<void>{}; };
  std::optional<WakeHandle> wake;

  RenderResult<void> dispatch_event(std::span<const Event> batch) override {
    batch_sizes.push_back(batch.size());
    for (const Event& e : batch) {
      if (const auto* key = std::get_if<KeyEvent>(&e); key && key->code.is(KeyCode::Kind::Char)) {
        keys += static_cast<char>(key->code.character());
        drawn_before_key.push_back(draws);
      }
      if (const auto* paste = std::get_if<PasteEvent>(&e)) {
        pastes.push_back(paste->text.size());
        draws_before_paste = draws;
      }
    }
    return {};
  }
  RenderResult<bool> update(Instant now) override {
    ++updates;
    instants.push_back(now);
    return on_update(*this);
  }
  bool should_quit() override { return quit(*this); }
  bool one_event_per_cycle() override { return one_per_cycle; }
  bool pending_commit() override { return commit; }
  std::optional<WakeHandle> wake_handle() override { return wake; }
  void complete_commit() override {
    commit = false;
    ++commits;
  }
  int commits = 0;
  RenderResult<Size> draw(Chunk& chunk) {
    ++draws;
    if (auto failed = on_draw(*this); !failed) return std::unexpected(failed.error());
    (void)chunk.set_string(0, 0, fmt::format("draws {} keys {}", draws, keys), Style{});
    return chunk.area().size();
  }
  std::string nonempty_batches() const {
    std::string sizes;
    for (std::size_t n : batch_sizes) {
      if (n) sizes += std::to_string(n);
    }
    return sizes;
  }
};

// Types three keys once the first frame is shown, then 'q' once they are.
void type_abc_then_quit(TerminalSide& side) {
  side.wait_for("draws 1 keys");
  side.type("abc");
  side.wait_for("keys abc");
  side.type("q");
}

RenderBuilder fullscreen() {
  RenderBuilder builder;
  builder.size(80, 24).raw_mode(true);
  return builder;
}

std::string outcome(const RenderResult<Recorder>& ran) {
  return ran ? std::string("ok") : ran.error().message();
}

// A direct application gets the queued events in one batch; one that asks
// for one event per cycle gets a cycle per event and is drawn only after the
// last of them. Either way the three keys cost one frame.
TEST(LoopRun, BatchesAndFramesOfQueuedEvents) {
  for (bool one_per_cycle : {false, true}) {
    SCOPED_TRACE(one_per_cycle);
    std::string report = run_on_pty(
        [&] {
          Recorder app;
          app.one_per_cycle = one_per_cycle;
          auto ran = fullscreen().build_event_loop(std::move(app)).run();
          return fmt::format("{} batches {} draws {}", outcome(ran), ran->nonempty_batches(), ran->draws);
        },
        type_abc_then_quit);
    EXPECT_EQ(report, one_per_cycle ? "ok batches 1111 draws 2" : "ok batches 31 draws 2");
  }
}

// A flood of keys, all ready at once, reaches the application in batches of
// the builder's `max_events` and costs one frame: the loop draws once the
// input has nothing more ready.
TEST(LoopRun, AFloodOfReadyKeysIsDrawnOnce) {
  constexpr std::size_t kKeys = 1000;
  std::string report = run_on_pty(
      [] {
        Recorder app;
        app.quit = [](Recorder& r) { return r.keys.find('q') != std::string::npos; };
        auto ran = fullscreen().max_events(256).build_event_loop(std::move(app)).run();
        std::string sizes;
        for (std::size_t n : ran->batch_sizes) {
          if (n) sizes += (sizes.empty() ? "" : " ") + std::to_string(n);
        }
        return fmt::format("{} batches {} draws {}", outcome(ran), sizes, ran->draws);
      },
      [](TerminalSide& side) {
        side.wait_for("draws 1 keys");
        side.type(std::string(kKeys, 'a'));
        side.wait_for("draws 2 keys aaa");
        side.type("q");
      });
  EXPECT_EQ(report, "ok batches 256 256 256 232 1 draws 2");
}

// A paste that takes many reads reaches the application as one event, and
// no frame is drawn while it comes in, though the application changes on
// every cycle at 100 frames a second; the Esc behind it, which takes the
// escape timeout to be told from a sequence, waits for no frame either.
TEST(LoopRun, APasteComingInHoldsFramesBackAndArrivesWhole) {
  std::string text;
  while (text.size() < (std::size_t{4} << 20)) text += "pasted text, line after line\r";
  std::string report = run_on_pty(
      [] {
        Recorder app;
        app.on_update = [](Recorder&) { return true; };
        auto ran = fullscreen().fps(100).exit_key(KeyCombination{KeyCode(KeyCode::Kind::Esc), {}})
                       .build_event_loop(std::move(app))
                       .run();
        if (!ran || ran->drawn_before_key.empty()) return outcome(ran) + " without keys";
        std::string pastes;
        for (std::size_t n : ran->pastes) pastes += std::to_string(n) + " ";
        // Frames from the key typed just before the paste to the paste, and after it.
        const int during = ran->draws_before_paste - ran->drawn_before_key.front();
        return fmt::format("{} pastes {}keys {} frames during the paste {} after it {}", outcome(ran), pastes,
                           ran->keys, during, ran->draws - ran->draws_before_paste);
      },
      [&](TerminalSide& side) {
        side.wait_for("draws 5 keys");
        // Written beside the reading of the frames, which a loop that drew
        // between the paste's reads would fill the terminal with.
        std::thread typist([&] { side.type("s\x1b[200~" + text + "\x1b[201~\x1b"); });
        side.drain();
        typist.join();
      });
  // A frame may have begun just before the paste's first read, and one may
  // follow should the paste's end and the Esc come in different reads.
  const std::string whole = fmt::format("ok pastes {} keys s frames during the paste ", text.size());
  ASSERT_TRUE(report.starts_with(whole)) << report;
  int during = -1, after = -1;
  ASSERT_EQ(std::sscanf(report.c_str() + whole.size(), "%d after it %d", &during, &after), 2) << report;
  EXPECT_LE(during, 1) << report;
  EXPECT_LE(after, 1) << report;
}

// Each update gets the instant of the builder's clock at its cycle: here a
// manual clock that moves a second after each update and nowhere else.
TEST(LoopRun, UpdatesGetTheInstantOfTheBuildersClock) {
  std::string report = run_on_pty(
      [] {
        const ManualClock clock;
        const Instant start = clock.now();
        Recorder app;
        app.on_update = [clock](Recorder&) {
          clock.advance(std::chrono::seconds(1));
          return false;
        };
        auto ran = fullscreen().clock(std::make_shared<const ManualClock>(clock)).build_event_loop(std::move(app)).run();
        std::string seconds;
        for (Instant at : ran->instants) {
          seconds += fmt::format(" {}", std::chrono::duration_cast<std::chrono::seconds>(at - start).count());
        }
        return fmt::format("{} updates {} at{}", outcome(ran), ran->updates, seconds);
      },
      [](TerminalSide& side) {
        side.wait_for("draws 1 keys");
        side.type("a");
        side.wait_for("keys a");
        side.type("q");
      });
  EXPECT_EQ(report, "ok updates 3 at 0 1 2");
}

TEST(LoopRun, ExitKeyInABurstLetsTheEventsBeforeItThrough) {
  std::string report = run_on_pty(
      [] {
        Recorder app;
        app.quit = [](Recorder&) { return false; };
        auto ran = fullscreen().exit_key(KeyCombination{KeyCode::character('x'), {}}).build_event_loop(std::move(app)).run();
        return fmt::format("{} keys {} draws {}", outcome(ran), ran->keys, ran->draws);
      },
      [](TerminalSide& side) {
        side.wait_for("draws 1 keys");
        side.type("abxc");
      });
  EXPECT_EQ(report, "ok keys ab draws 2");
}

TEST(LoopRun, FailedUpdateStillChecksQuit) {
  std::string report = run_on_pty(
      [] {
        auto capture = log::CaptureSink::install(log::Level::Error);
        Recorder app;
        app.on_update = [](Recorder&) -> RenderResult<bool> {
          return std::unexpected(RenderError(IoError(IoError::Kind::Other, "no state")));
        };
        app.quit = [](Recorder& r) { return r.updates == 1; };
        auto ran = fullscreen().build_event_loop(std::move(app)).run();
        auto messages = capture->messages("vantok_render::event_loop");
        return fmt::format("{} updates {} draws {} {}", outcome(ran), ran->updates, ran->draws,
                           messages.empty() ? "" : messages.front());
      },
      {});
  EXPECT_EQ(report, "ok updates 1 draws 0 Error updating render state: IO error: no state");
}

TEST(LoopRun, RenderFailuresEndTheRunOnlyWhenUnsupportedOrDisconnected) {
  struct Case {
    IoError error;
    std::string expected;
  };
  for (const Case& c : {Case{IoError(IoError::Kind::Other, "flaky"), "ok draws 3 Error rendering: flaky"},
                        Case{IoError(IoError::Kind::Unsupported, "flaky"), "IO error: flaky draws 1 "},
                        Case{IoError::from_os(EIO), "IO error: Input/output error (os error 5) draws 1 "}}) {
    SCOPED_TRACE(c.expected);
    std::string report = run_on_pty(
        [&] {
          auto capture = log::CaptureSink::install(log::Level::Error);
          Recorder app;
          app.on_draw = [&](Recorder& r) -> RenderResult<void> {
            if (r.draws < 3) return std::unexpected(RenderError(c.error));
            return {};
          };
          app.on_update = [](Recorder&) { return true; };
          app.quit = [](Recorder& r) { return r.draws == 3; };
          auto ran = fullscreen().fps(100).build_event_loop(std::move(app)).run();
          auto messages = capture->messages("vantok_render::event_loop");
          return fmt::format("{} draws {} {}", ran ? "ok" : ran.error().message(), ran ? ran->draws : 1,
                             messages.empty() ? "" : messages.front());
        },
        {});
    EXPECT_EQ(report, c.expected);
  }
}

TEST(LoopRun, CommitOutsideInlineModeEndsTheRun) {
  std::string report = run_on_pty(
      [] {
        Recorder app;
        app.commit = true;
        auto ran = fullscreen().build_event_loop(std::move(app)).run();
        return outcome(ran);
      },
      {});
  EXPECT_EQ(report, "IO error: frame commits require inline terminal mode");
}

TEST(LoopRun, InlineCommitIsFollowedByACycleWithoutInput) {
  std::string report = run_on_pty(
      [] {
        Recorder app;
        app.commit = true;
        app.quit = [](Recorder& r) { return r.updates == 2; };
        RenderBuilder builder;
        auto ran = builder.inline_mode(true).size(80, 3).raw_mode(true).build_event_loop(std::move(app)).run();
        std::string sizes;
        for (std::size_t n : ran->batch_sizes) sizes += std::to_string(n);
        return fmt::format("{} commits {} draws {} batches {}", outcome(ran), ran->commits, ran->draws, sizes);
      },
      [](TerminalSide& side) {
        side.wait_for_bytes("\x1b[6n");
        side.type("k\x1b[3;1R\x1b[?62c");  // a key typed before the reply waits behind the commit
      });
  EXPECT_EQ(report, "ok commits 1 draws 1 batches 0");
}

TEST(LoopRun, WakeHandleReplacesTheFrameTimer) {
  std::string report = run_on_pty(
      [] {
        Recorder app;
        app.wake = WakeHandle::create();
        std::thread waker;
        std::atomic<bool> woken = false;
        bool second_after_wake = false;
        app.on_update = [&](Recorder& r) -> RenderResult<bool> {
          if (r.updates == 1) {
            waker = std::thread([handle = *r.wake, &woken] {
              // Real time on purpose: the frame timer, had it stayed, would run many cycles meanwhile.
              std::this_thread::sleep_for(200ms);
              woken = true;
              handle.wake();
            });
          }
          if (r.updates == 2) second_after_wake = woken;
          return false;
        };
        app.quit = [](Recorder& r) { return r.updates == 2; };
        auto ran = fullscreen().fps(100).build_event_loop(std::move(app)).run();
        waker.join();
        return fmt::format("{} updates {} {} the wake", outcome(ran), ran->updates,
                           second_after_wake ? "after" : "before");
      },
      {});
  EXPECT_EQ(report, "ok updates 2 after the wake") << "the frame limit of 100 would have cycled before the wake";
}

}  // namespace
}  // namespace vantok::render
