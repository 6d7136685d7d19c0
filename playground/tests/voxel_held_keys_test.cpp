#include <gtest/gtest.h>

#include <cmath>

#include "voxel/held_keys.hpp"
#include "voxel_worlds.hpp"

namespace vantok::playground::voxel {
namespace {

using render::KeyCode;
using render::KeyEvent;
using render::KeyEventKind;
using render::KeyModifiers;

using testing::E;
using testing::press;
using testing::W;

HeldKeys keys_in_mode(bool independent) {
  HeldKeys keys;
  keys.independent = independent;
  return keys;
}

KeyEvent repeat(KeyCode code) { return {code, {}, KeyEventKind::Repeat, {}}; }
KeyEvent release(KeyCode code) { return {code, {}, KeyEventKind::Release, {}}; }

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
  // Keys with payloads stay distinct keys.
  EXPECT_TRUE(keys.track(press(KeyCode::function(5)), true));
  EXPECT_TRUE(keys.track(press(KeyCode::function(6)), true));
}

TEST(VoxelHeldKeys, ShiftedLettersAreTheSameKey) {
  HeldKeys keys = keys_in_mode(true);
  EXPECT_TRUE(keys.track(press(KeyCode::character(U'W'), KeyModifiers::SHIFT), true));
  EXPECT_TRUE(keys.held.contains(W));
  EXPECT_FALSE(keys.track(press(W), true));
  EXPECT_FALSE(keys.track(release(KeyCode::character(U'W')), true));
  EXPECT_TRUE(keys.held.empty());
}

TEST(VoxelHeldKeys, LegacyModeRepeatsOnlyMovementKeys) {
  HeldKeys keys = keys_in_mode(false);
  struct Case {
    KeyEvent event;
    bool act;
  };
  const Case cases[] = {
      {press(W), true},
      {press(W), true},
      {repeat(W), true},
      {repeat(KeyCode::Kind::Left), true},
      {repeat(KeyCode::character(U' ')), true},
      {repeat(KeyCode::character(U'C')), true},
      {repeat(E), false},
      {repeat(KeyCode::character(U'1')), false},
      {repeat(KeyCode::Kind::Enter), false},
      {press(E), true},
      {release(W), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keys.track(c.event, true), c.act)
        << static_cast<int>(c.event.kind) << " " << static_cast<std::uint32_t>(c.event.code.character());
  }
  EXPECT_TRUE(keys.pressed.empty());
  EXPECT_TRUE(keys.held.empty());
}

TEST(VoxelHeldKeys, ModifiersOtherThanShiftAreNotActedOn) {
  for (const bool independent : {false, true}) {
    for (const std::uint8_t modifier : {KeyModifiers::ALT, KeyModifiers::CONTROL, KeyModifiers::SUPER}) {
      HeldKeys keys = keys_in_mode(independent);
      EXPECT_FALSE(keys.track(press(W, modifier | KeyModifiers::SHIFT), true));
      EXPECT_TRUE(keys.held.empty());
    }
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
  keys.held = {W, KeyCode::character(U'd'), KeyCode::Kind::Left, KeyCode::Kind::Down, KeyCode::character(U'c')};
  const MoveAxes a = keys.axes(0.5);
  EXPECT_DOUBLE_EQ(a.forward, 3.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(a.strafe, 3.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(a.yaw, -1.35);
  EXPECT_DOUBLE_EQ(a.pitch, -1.125);
  EXPECT_DOUBLE_EQ(a.vertical, -3.0);

  keys.held = {KeyCode::character(U's'), W, KeyCode::character(U' ')};
  const MoveAxes b = keys.axes(0.5);
  EXPECT_EQ(b.forward, 0.0);
  EXPECT_EQ(b.strafe, 0.0);
  EXPECT_DOUBLE_EQ(b.vertical, 3.0);
}

}  // namespace
}  // namespace vantok::playground::voxel
