// The pet's overlay handler, called directly with frames and mirrors: the
// clock, deadlines, owed DEL bytes, resize, output targets, the watcher and
// the mouse hooks.

#include <string>

#include <gtest/gtest.h>

#include "wavelorn_pet/session/pet_clock.hpp"
#include "wavelorn_pet/overlay_setup.hpp"
#include "wavelorn_pet/session/pet_session.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using namespace std::chrono_literals;
using Clock = overlay::OverlayClock;

const Clock::time_point kStart = Clock::time_point{} + 1000s;

std::shared_ptr<const Pack> shared_empty_pack() {
  static const auto pack = std::make_shared<const Pack>();
  return pack;
}

PetSessionState state_with(FeatureSet features) {
  auto state = PetSessionState::create(Pet::create(*shared_empty_pack(), std::move(features), false), shared_empty_pack(), false,
                                       false, kStart);
  return state;
}

overlay::OverlayFrame frame_at_time(Clock::time_point now, overlay::ScreenMirror* restore) {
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
  // Drawn at frame 15: the behaviour's next step is frame 18, also when the
  // loop asks after it.
  EXPECT_EQ(session.next_deadline(kStart + 500ms), kStart + 600ms) << "a drawn pet at rest";
  EXPECT_EQ(session.next_deadline(kStart + 700ms), kStart + 600ms) << "a step asked about late";
  state.pet.tween.x = Tween{0, 30, 0, 100};
  EXPECT_EQ(session.next_deadline(kStart + 500ms), kStart + 533'333'334ns) << "a moving pet";
  state.pet.tween = MotionTween{};
  state.pet.treat_record = PetCell{3, 3};
  EXPECT_EQ(session.next_deadline(kStart + 500ms), kStart + 500ms) << "a drawn fish to erase";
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
  EXPECT_NE(out.find("\x1bP0;1q"), std::string::npos) << "the whale is drawn";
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
