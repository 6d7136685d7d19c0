#include <gtest/gtest.h>

#include <cmath>

#include "voxel/held_keys.hpp"

namespace vantok::playground::voxel {
namespace {

const Key W = Key::character('w');
const Key E = Key::character('e');

HeldKeys keys_in_mode(bool independent) {
  HeldKeys keys;
  keys.independent = independent;
  return keys;
}

KeyStroke press(Key key) { return {key, KeyKind::Press}; }
KeyStroke repeat(Key key) { return {key, KeyKind::Repeat}; }
KeyStroke release(Key key) { return {key, KeyKind::Release}; }

TEST(VoxelHeldKeys, HeldModeActsOncePerPressUntilRelease) {
  HeldKeys keys = keys_in_mode(true);
  EXPECT_TRUE(keys.track(press(W), true));
  EXPECT_TRUE(keys.held.contains(W));
  EXPECT_FALSE(keys.track(repeat(W), true));
  EXPECT_FALSE(keys.track(press(W), true)) << "a second press without release is the terminal repeating";
  EXPECT_FALSE(keys.track(release(W), true));
  EXPECT_TRUE(keys.held.empty());
  EXPECT_TRUE(keys.pressed.empty());
  EXPECT_TRUE(keys.track(press(W), true));

  // Non-movement keys are tracked in `pressed` only.
  EXPECT_TRUE(keys.track(press(E), true));
  EXPECT_FALSE(keys.track(press(E), true));
  EXPECT_FALSE(keys.held.contains(E));
}

TEST(VoxelHeldKeys, ShiftedLettersAreTheSameKey) {
  HeldKeys keys = keys_in_mode(true);
  EXPECT_TRUE(keys.track(press(Key::character('W')), true));
  EXPECT_TRUE(keys.held.contains(W));
  EXPECT_FALSE(keys.track(press(W), true));
  EXPECT_FALSE(keys.track(release(Key::character('W')), true));
  EXPECT_TRUE(keys.held.empty());
}

TEST(VoxelHeldKeys, LegacyModeRepeatsOnlyMovementKeys) {
  HeldKeys keys;
  struct Case {
    KeyStroke event;
    bool act;
  };
  const Case cases[] = {
      {press(W), true},
      {press(W), true},
      {repeat(W), true},
      {repeat(Key{KeyCode::Left}), true},
      {repeat(Key::character(' ')), true},
      {repeat(Key::character('C')), true},
      {repeat(E), false},
      {repeat(Key::character('1')), false},
      {repeat(Key{KeyCode::Other, 7}), false},
      {press(E), true},
      {release(W), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keys.track(c.event, true), c.act) << static_cast<int>(c.event.kind) << " " << c.event.key.payload;
  }
  EXPECT_TRUE(keys.pressed.empty());
  EXPECT_TRUE(keys.held.empty());
}

TEST(VoxelHeldKeys, ModifiersOtherThanShiftAreNotActedOn) {
  for (const bool independent : {false, true}) {
    HeldKeys keys = keys_in_mode(independent);
    EXPECT_FALSE(keys.track({W, KeyKind::Press, true}, true));
    EXPECT_TRUE(keys.held.empty());
  }
}

TEST(VoxelHeldKeys, DisabledGameRecordsPressesButHoldsNothing) {
  HeldKeys keys = keys_in_mode(true);
  EXPECT_TRUE(keys.track(press(W), false));
  EXPECT_TRUE(keys.held.empty());
  EXPECT_TRUE(keys.pressed.contains(W));
  // Still down when the game resumes: it acts again only after a new press.
  EXPECT_FALSE(keys.track(press(W), true));
  EXPECT_TRUE(keys.held.empty());
}

TEST(VoxelHeldKeys, AxesPerTick) {
  HeldKeys keys = keys_in_mode(true);
  keys.held = {W, Key::character('d'), Key{KeyCode::Left}, Key{KeyCode::Down}, Key::character('c')};
  const MoveAxes a = keys.axes(0.5);
  EXPECT_DOUBLE_EQ(a.forward, 3.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(a.strafe, 3.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(a.yaw, -1.35);
  EXPECT_DOUBLE_EQ(a.pitch, -1.125);
  EXPECT_DOUBLE_EQ(a.vertical, -3.0);

  keys.held = {Key::character('s'), W, Key::character(' ')};
  const MoveAxes b = keys.axes(0.5);
  EXPECT_EQ(b.forward, 0.0);
  EXPECT_EQ(b.strafe, 0.0);
  EXPECT_DOUBLE_EQ(b.vertical, 3.0);
}

}  // namespace
}  // namespace vantok::playground::voxel
