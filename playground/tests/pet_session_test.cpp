// The pet's overlay handler, called directly with frames and mirrors: the
// clock, deadlines, owed DEL bytes, resize, output targets, the watcher and
// the mouse hooks.

#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "wavelorn_pet/session/pet_clock.hpp"
#include "wavelorn_pet/overlay_setup.hpp"
#include "wavelorn_pet/session/pet_session.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using namespace std::chrono_literals;

const render::Instant kStart = render::Instant{} + 1000s;

std::shared_ptr<const Pack> shared_empty_pack() {
  static const auto pack = std::make_shared<const Pack>();
  return pack;
}

PetSessionState state_with(FeatureSet features) {
  auto state = PetSessionState::create(Pet::create(*shared_empty_pack(), std::move(features), false), shared_empty_pack(), false,
                                       false, kStart);
  return state;
}

overlay::OverlayFrame frame_at_time(render::Instant now, overlay::ScreenMirror* restore) {
  overlay::OverlayFrame f;
  f.now = now;
  f.start = kStart;
  f.restore = restore;
  f.cell_pixels = {8, 16};
  f.cols = 80;
  f.rows = 24;
  return f;
}

TEST(PetClock, IntegerFramesAndTheirInstants) {
  EXPECT_EQ(frame_at(kStart, kStart + 500ms), 15u);
  EXPECT_EQ(frame_instant(kStart, 16), kStart + 533'333'334ns);
  EXPECT_EQ(frame_instant(kStart, 30), kStart + 1s);
  for (std::uint64_t t = 0; t < 100; ++t) {
    EXPECT_EQ(frame_at(kStart, frame_instant(kStart, t)), t);
    EXPECT_EQ(frame_at(kStart, frame_instant(kStart, t) - 1ns), t == 0 ? 0 : t - 1);
  }
}

TEST(PetSession, NextDeadline) {
  auto state = state_with({});
  PetSession session(state);
  EXPECT_EQ(session.next_deadline(kStart + 500ms), std::nullopt) << "a pet never drawn";
  std::string out;
  ASSERT_TRUE(session.tick(frame_at_time(kStart + 500ms, nullptr), out));
  // Drawn at frame 15 and resting: it sleeps until the step that changes
  // it, and that step stays due when the loop asks after it.
  const auto rest = session.next_deadline(kStart + 500ms);
  ASSERT_TRUE(rest.has_value()) << "a drawn pet at rest";
  EXPECT_GE(*rest, kStart + 600ms) << "no sooner than the behaviour's next step";
  EXPECT_EQ(session.next_deadline(*rest + 100ms), rest) << "a step asked about late";
  state.pet.tween.x = Tween{0, 30, 0, 100};
  EXPECT_EQ(session.next_deadline(kStart + 500ms), kStart + 533'333'334ns) << "a moving pet";
  state.pet.tween = MotionTween{};
  state.pet.treat_record = PetCell{3, 3};
  EXPECT_EQ(session.next_deadline(kStart + 500ms), kStart + 500ms) << "a drawn fish to erase";
}

// The pet over a stretch of frames on a manual clock, ticked on every frame
// or only at its own deadlines, the bell rung once in between: what it drew
// at which frame, and how often it was woken.
struct PetRun {
  std::map<std::uint64_t, std::string> drawn;
  std::size_t wakes = 0;
  // Woken while the whale rested before and after, and nothing drawn.
  std::size_t idle_wakes = 0;
};

bool whale_resting(const PetAnimation& a) { return a.action == PetAction::Rest || a.action == PetAction::Nap; }

PetRun run_pet(const FeatureSet& features, std::uint32_t seed, std::uint64_t frames, std::uint64_t bell_frame,
               bool every_frame) {
  const render::ManualClock clock;
  const render::Instant start = clock.now();
  auto state = PetSessionState::create(Pet::create(*shared_empty_pack(), features, false), shared_empty_pack(), false,
                                       false, start);
  state.pet.animation.chase_dice = seed;
  state.pet.animation.action_dice = seed;
  state.clock = std::make_shared<const render::ManualClock>(clock);
  PetSession session(state);
  const auto move_to = [&](render::Instant at) { clock.advance(at - clock.now()); };
  // Between two frames, as a bell comes.
  const render::Instant bell_at = frame_instant(start, bell_frame) + 10ms;
  bool rung = false;
  PetRun run;
  render::Instant at = start;
  // The bell comes with output, after which the overlay ticks at once.
  render::Instant next = start;
  while (frame_at(start, next) < frames && run.wakes <= frames) {
    const bool bell = !rung && bell_at < next;
    at = bell ? bell_at : next;
    move_to(at);
    if (bell) {
      rung = true;
      session.on_bell();
    }
    const bool rested = whale_resting(state.pet.animation);
    overlay::OverlayFrame frame;
    frame.now = at;
    frame.start = start;
    frame.cell_pixels = {8, 16};
    frame.cols = 80;
    frame.rows = 24;
    std::string out;
    EXPECT_TRUE(session.tick(frame, out));
    ++run.wakes;
    const std::uint64_t f = frame_at(start, at);
    if (!out.empty()) {
      run.drawn[f] += out;
    } else if (rested && whale_resting(state.pet.animation)) {
      ++run.idle_wakes;
    }
    const auto deadline = session.next_deadline(at);
    // The tick that was due is still due, unless the bell brought one on.
    if (bell) {
      if (!every_frame && deadline) next = std::min(next, std::max(*deadline, at + 1ns));
      continue;
    }
    if (every_frame) {
      next = frame_instant(start, f + 1);
    } else if (!deadline || *deadline <= at) {
      ADD_FAILURE() << "no deadline ahead at frame " << f;
      break;
    } else {
      next = *deadline;
    }
  }
  return run;
}

// Woken only at its deadlines, the pet draws exactly what it draws when
// ticked on every frame (so no deadline comes later than a change), and a
// whale at rest sleeps until its next blink or change of action instead of
// every behaviour step. The bell startles it from its rest at once.
TEST(PetSession, RestingWhaleSleepsUntilItsNextChange) {
  struct Case {
    const char* name;
    FeatureSet features;
    std::uint32_t seed;
    std::uint64_t frames;
    std::uint64_t bell_frame;
  };
  // Without roaming the whale only rests, blinks and startles; roaming, it
  // also bobs, leaps, cheers and naps, moving on every frame.
  const FeatureSet resting = {PetFeature::Bell, PetFeature::Speech, PetFeature::Typing};
  const Case cases[] = {
      {"resting, even blink", resting, 2, 60 * 30, 700},
      {"resting, odd blink", resting, 7, 60 * 30, 1100},
      {"roaming", all_features(), 3, 180 * 30, 2500},
      {"roaming, another seed", all_features(), 11, 180 * 30, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PetRun every = run_pet(c.features, c.seed, c.frames, c.bell_frame, true);
    const PetRun woken = run_pet(c.features, c.seed, c.frames, c.bell_frame, false);
    ASSERT_GT(every.drawn.size(), 10u);
    EXPECT_EQ(woken.drawn.size(), every.drawn.size());
    for (const auto& [f, bytes] : every.drawn) {
      const auto found = woken.drawn.find(f);
      if (found == woken.drawn.end()) {
        ADD_FAILURE() << "frame " << f << " not drawn";
      } else {
        EXPECT_EQ(found->second, bytes) << "frame " << f;
      }
    }
    EXPECT_EQ(woken.idle_wakes, 0u) << woken.wakes << " wakes for " << woken.drawn.size() << " drawings";
    EXPECT_GT(every.idle_wakes, 0u) << "the reference rests too";
  }
}

TEST(PetSession, TakeInputHandsOutOwedDeletes) {
  auto state = state_with(all_features());
  PetSession session(state);
  EXPECT_EQ(session.take_input(), std::nullopt);
  state.pet.nibbled = 3;
  EXPECT_EQ(session.take_input(), std::string(3, '\x7f'));
  EXPECT_EQ(session.take_input(), std::nullopt);
}

TEST(PetSession, TickLendsTheMirrorAndGivesItBack) {
  auto state = state_with({});
  PetSession session(state);
  auto mirror = *overlay::ScreenMirror::new_restore(24, 80, 1, 1);
  mirror.feed("hello");
  const auto frame = frame_at_time(kStart, &mirror);
  std::string out;
  ASSERT_TRUE(session.tick(frame, out));
  EXPECT_FALSE(state.pet.restore_primary);
  EXPECT_FALSE(state.pet.restore_secondary);
  EXPECT_EQ(mirror.cell(0, 0)->text, "h");
  EXPECT_NE(out.find("\x1bP7;1;0q"), std::string::npos) << "the whale is drawn";
  out.clear();
  session.clear(frame, out);
  EXPECT_FALSE(state.pet.drawn_sprite);
  EXPECT_EQ(mirror.cell(0, 4)->text, "o");
}

TEST(PetSession, EchoTargetsAndResize) {
  auto state = state_with(all_features());
  PetSession session(state);
  auto mirror = *overlay::ScreenMirror::new_restore(24, 80, 1, 1);
  auto frame = frame_at_time(kStart, &mirror);
  session.on_output("$ l", frame);
  EXPECT_EQ(state.pet.animation.forage_state, PetAnimation::kActive);
  EXPECT_EQ(state.pet.animation.forage_col, 3u);
  ASSERT_TRUE(state.forage_window);
  session.on_resize();
  EXPECT_EQ(state.pet.animation.forage_state, PetAnimation::kIdle);
  EXPECT_FALSE(state.forage_window);
  EXPECT_TRUE(state.pet.repaint);

  frame.alternate = true;
  session.on_output("s", frame);
  EXPECT_EQ(state.pet.animation.forage_state, PetAnimation::kIdle) << "alternate screen with a known cell size";
  EXPECT_FALSE(state.forage_window);

  auto quiet = state_with({PetFeature::Roam});
  PetSession without(quiet);
  without.on_output("$ l", frame_at_time(kStart, &mirror));
  EXPECT_EQ(quiet.pet.animation.forage_state, PetAnimation::kDisabled);
  EXPECT_FALSE(quiet.echo);
}

TEST(PetSession, PassthroughPressesCloseTheMenuOrTakeTheTreat) {
  auto state = state_with(all_features());
  PetSession session(state);
  const auto right = overlay::MouseReport::make("", 2, 5, 5, false);
  state.pet.menu_open = true;
  state.pet.animation.treat_state = PetAnimation::kTreatDropped;
  session.on_mouse_passthrough(right);
  EXPECT_FALSE(state.pet.menu_open);
  EXPECT_EQ(state.pet.animation.treat_state, PetAnimation::kTreatDropped);
  session.on_mouse_passthrough(right);
  EXPECT_EQ(state.pet.animation.treat_state, PetAnimation::kNoTreat);
}

TEST(TypedEchoWatcher, SkipsRepliesAndBoundsTheTail) {
  TypedEchoWatcher w;
  w.feed("abc");
  EXPECT_EQ(w.typed, "") << "inactive until armed";
  w.active = true;
  w.feed("ab\x1b[?62;c" "c\x1b]11;rgb:0/0/0\x07" "d");
  EXPECT_EQ(w.typed, "abcd");
  EXPECT_TRUE(w.active);
  w.feed(std::string(40, 'x'));
  EXPECT_EQ(w.typed.size(), 32u);
  w.feed("\x7f");
  EXPECT_EQ(w.typed, "");
  w.feed("q\x1b[A");
  EXPECT_FALSE(w.active);
  EXPECT_EQ(w.typed, "");
}

TEST(LocateTypedEcho, FindsTheTailLeftOfTheCursor) {
  TypedEchoWatcher w;
  w.typed = "xabc";
  auto m = *overlay::ScreenMirror::new_restore(24, 80, 1, 1);
  EXPECT_EQ(locate_typed_echo(w, m).tag, TypedEchoLocation::kNone) << "cursor in column 0";
  m.feed("$ abc");
  EXPECT_EQ(locate_typed_echo(w, m), (TypedEchoLocation{5, 1, TypedEchoLocation::kFound, 3}));
  w.typed = "\xe4\xb8\xad";
  m.feed("\r\n\xe4\xb8\xad");
  EXPECT_EQ(locate_typed_echo(w, m), (TypedEchoLocation{1, 2, TypedEchoLocation::kFound, 1}));
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet

namespace vantok::playground::wavelorn_pet {
namespace {

TEST(PetOverlaySetup, OptionsFromTheProbeAndFeatures) {
  Options options;
  options.no_restore = true;
  options.alt_screen = true;
  options.command = {"sh", "-c", "exit 3"};
  const auto kitty = render::RasterSupport::kitty({8, 16});
  auto o = pet_overlay_options(options, {PetFeature::Forage}, kitty);
  EXPECT_EQ(o.cell_pixels, overlay::CellPixelsSetting::kitty({8, 16}));
  EXPECT_TRUE(o.restore) << "forage keeps restoring";
  EXPECT_TRUE(o.alt_screen);
  EXPECT_FALSE(o.mouse_capture);
  EXPECT_EQ(o.command, options.command);
  EXPECT_TRUE(o.hot_key_enabled);
  o = pet_overlay_options(options, {PetFeature::Mouse}, render::RasterSupport::sixel({10, 20}));
  EXPECT_EQ(o.cell_pixels, overlay::CellPixelsSetting::sixel({10, 20}));
  EXPECT_FALSE(o.restore);
  EXPECT_TRUE(o.mouse_capture);

  const IoError timed_out(IoError::Kind::TimedOut, "no reply");
  EXPECT_EQ(probe_failure(timed_out, false).kind(), IoError::Kind::TimedOut);
  EXPECT_EQ(probe_failure(timed_out, false).message(),
            "failed to detect terminal graphics protocol or cell pixel size; child process not started: no reply");
  EXPECT_EQ(probe_failure(timed_out, true).message(), "无法确认终端图形协议或字符格像素尺寸，未启动子进程：no reply");
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
