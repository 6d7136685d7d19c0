/*
 * Checks how key events become actions and movement, in terminals that report key releases and in
 * those that do not. The first tests feed events to HeldKeys::track, whose result says whether the
 * event acts, and look at the two sets it keeps: pressed for keys that are down and held for
 * movement keys. Another turns held keys into movement for one tick. The last sends raw terminal
 * bytes through the decoder and the whole runtime, and reads the result from the drawn frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <vantok/render/input_decoder.hpp>
#include <vantok/render/terminal_probe.hpp>
#include <vantok/tui/runtime/clock.hpp>

#include "common/frame_text.hpp"
#include "voxel/app.hpp"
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

// With independent set, releases are expected and keys are remembered between events. Without it
// each event stands alone.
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
  // A release does not act itself, but it must clear both sets, or the next press would be taken
  // for a repeat.
  EXPECT_FALSE(keys.track(release(W), true));
  EXPECT_TRUE(keys.held.empty());
  EXPECT_TRUE(keys.pressed.empty());
  EXPECT_TRUE(keys.track(press(W), true));

  // Non-movement keys are tracked in `pressed` only.
  EXPECT_TRUE(keys.track(press(E), true));
  // The second press is refused because of pressed alone, as this key does not enter held.
  EXPECT_FALSE(keys.track(press(E), true));
  EXPECT_FALSE(keys.held.contains(E));
  // Keys with payloads stay distinct keys.
  EXPECT_TRUE(keys.track(press(KeyCode::function(5)), true));
  EXPECT_TRUE(keys.track(press(KeyCode::function(6)), true));
}

TEST(VoxelHeldKeys, ShiftedLettersAreTheSameKey) {
  HeldKeys keys = keys_in_mode(true);
  EXPECT_TRUE(keys.track(press(KeyCode::character(U'W'), KeyModifiers::SHIFT), true));
  // The key is stored in its unshifted form. Otherwise a W pressed with Shift and released without
  // it would not match, and the player would keep walking.
  EXPECT_TRUE(keys.held.contains(W));
  EXPECT_FALSE(keys.track(press(W), true));
  EXPECT_FALSE(keys.track(release(KeyCode::character(U'W')), true));
  EXPECT_TRUE(keys.held.empty());
}

TEST(VoxelHeldKeys, LegacyModeRepeatsOnlyMovementKeys) {
  // No release can be relied on in this mode, so nothing may be remembered: a stored key would
  // block each later press of it.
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
  // All cases run through the same HeldKeys in order, so the second press of W also shows that the
  // first left no trace.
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
      // Shift is added to show that it does not make the other modifier acceptable.
      EXPECT_FALSE(keys.track(press(W, modifier | KeyModifiers::SHIFT), true));
      EXPECT_TRUE(keys.held.empty());
    }
  }
}

TEST(VoxelHeldKeys, DisabledGameRecordsPressesButHoldsNothing) {
  HeldKeys keys = keys_in_mode(true);
  // The press still counts as an action while the game is disabled; only the movement is withheld.
  EXPECT_TRUE(keys.track(press(W), false));
  EXPECT_TRUE(keys.held.empty());
  EXPECT_TRUE(keys.pressed.contains(W));
  // Still down when the game resumes: it acts again only after a new press.
  EXPECT_FALSE(keys.track(press(W), true));
  EXPECT_TRUE(keys.held.empty());
}

TEST(VoxelHeldKeys, AxesPerTick) {
  HeldKeys keys = keys_in_mode(true);
  // Over half a second a speed of 6 gives 3.0. Forward and strafe together share that length, so
  // each gets 3 / sqrt(2), about 2.12. The arrows turn at 2.7 and 2.25 per second, giving -1.35
  // and -1.125.
  keys.held = {W, KeyCode::character(U'd'), KeyCode::Kind::Left, KeyCode::Kind::Down, KeyCode::character(U'c')};
  const MoveAxes a = keys.axes(0.5);
  EXPECT_DOUBLE_EQ(a.forward, 3.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(a.strafe, 3.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(a.yaw, -1.35);
  EXPECT_DOUBLE_EQ(a.pitch, -1.125);
  EXPECT_DOUBLE_EQ(a.vertical, -3.0);

  // W and S cancel, which leaves a direction of length zero. The exact zeros below rule out a
  // division by that length, which would give NaN.
  keys.held = {KeyCode::character(U's'), W, KeyCode::character(U' ')};
  const MoveAxes b = keys.axes(0.5);
  EXPECT_EQ(b.forward, 0.0);
  EXPECT_EQ(b.strafe, 0.0);
  EXPECT_DOUBLE_EQ(b.vertical, 3.0);
}

// Shifted punctuation in the keyboard protocol goes down as its shifted key
// and comes up as either form: a release in any form lets go of the press.
// Fed as terminal bytes, read from the drawn frame (is the guide open?).
TEST(VoxelHeldKeys, ShiftedKeyReleasedInEitherFormTogglesTheGuideAgain) {
  const std::string shift_down = "\x1b[57441;2u", shift_up = "\x1b[57441;1:3u";
  // After the modifier field, :2 marks a repeat and :3 a release, and no suffix means a press.
  // 47:63 names the key both as '/' and as '?', while up_base gives only 47, as happens when Shift
  // is already up.
  const std::string question = "\x1b[47:63;2u", question_repeat = "\x1b[47:63;2:2u";
  const std::string up_shifted = "\x1b[47:63;2:3u", up_base = "\x1b[47;1:3u";
  struct Step {
    std::string bytes;
    bool guide_open;
  };
  // releases is what the terminal is said to support, and it decides which of the two key modes
  // the case exercises.
  struct Case {
    std::string_view name;
    bool releases;
    std::vector<Step> steps;
    std::string walk;  // W pressed once the guide is closed
  };
  // Steps with only repeats or releases must leave the guide as it was. If a release in the other
  // form were missed, the next press would look like a repeat and the guide would stay open.
  const Case cases[] = {
      {"Shift let go first",
       true,
       {{shift_down + question, true}, {shift_up + up_base, true}, {shift_down + question, false}, {shift_up + up_base, false}},
       "\x1b[119u"},
      {"Shift let go last",
       true,
       {{shift_down + question, true}, {up_shifted + shift_up, true}, {shift_down + question, false}, {up_shifted + shift_up, false}},
       "\x1b[119u"},
      {"held with repeats, then let go",
       true,
       {{question, true}, {question_repeat + question_repeat, true}, {up_base, true}, {question, false}, {up_shifted, false}},
       "\x1b[119u"},
      {"one in each form",
       true,
       {{question, true}, {up_base, true}, {question, false}, {up_shifted, false}, {question, true}, {up_base, true}, {question, false}},
       "\x1b[119u"},
      {"legacy form, no releases", false, {{"?", true}, {"?", false}, {"?", true}, {"?", false}}, "w"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const tui::ManualClock clock;
    // Each case gets a new runtime, so no key or open guide carries over.
    VoxelRuntime runtime = headless_voxel(World::generate(), clock, 100, 30);
    runtime.core().report_input_capabilities(render::InputCapabilities{c.releases, true});
    render::InputDecoder decoder;
    // Plays one frame: decodes the bytes, keeps the results that are events, moves the clock on by
    // one tick and steps the runtime. A failed ASSERT_TRUE leaves only this lambda, so the loop
    // over the steps continues.
    const auto type = [&](const std::string& bytes) {
      std::vector<render::DecodedInput> decoded;
      decoder.feed(bytes, decoded);
      std::vector<render::Event> events;
      for (const auto& d : decoded) {
        if (const auto* e = std::get_if<render::Event>(&d)) events.push_back(*e);
      }
      clock.advance(kFrameTick);
      ASSERT_TRUE(runtime.step(events));
    };
    type("");
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      type(c.steps[i].bytes);
      // The guide's title on the screen stands for its state, so drawing is tested along with the
      // toggle.
      const bool open = row_text(runtime.frame().cells()).find("FIELD GUIDE") != std::string::npos;
      EXPECT_EQ(open, c.steps[i].guide_open) << "after step " << i;
    }
    const Vec3 before = runtime.state().player;
    type(c.walk);
    // In the cases with releases W is never let go and keeps moving the player; in the legacy case
    // these empty frames let its single impulse play out.
    for (int i = 0; i < 10; ++i) type("");
    EXPECT_NE(runtime.state().player, before) << "walking works once the guide is closed";
  }
}

}  // namespace
}  // namespace vantok::playground::voxel
