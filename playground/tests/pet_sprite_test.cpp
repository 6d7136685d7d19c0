// The frame tables, lift curves, swallow and composition of the pet's sprite.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "vantok/render/panic.hpp"
#include "wavelorn_pet/animation/frame_table.hpp"
#include "wavelorn_pet/animation/pet_animation.hpp"
#include "wavelorn_pet/animation/sprite.hpp"
#include "wavelorn_pet/pet/fish_map.hpp"
#include "wavelorn_pet/pet/swallow.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// "60x4 61" -> 60 60 60 60 61: one frame per counter of a cycle.
std::vector<int> cycle(const std::string& text) {
  // A token without an x counts once: find returns npos, and substr(0, npos) is then the whole
  // token.
  std::vector<int> out;
  std::istringstream in(text);
  std::string item;
  while (in >> item) {
    const auto times = item.find('x');
    const int frame = std::stoi(item.substr(0, times));
    const int count = times == std::string::npos ? 1 : std::stoi(item.substr(times + 1));
    out.insert(out.end(), count, frame);
  }
  return out;
}

// The expected frames are written in the notation that cycle() expands. The dice and the direction
// are inputs because some actions choose other frames by them.
struct TableCase {
  PetAction action;
  std::uint32_t action_dice;
  bool facing_left;
  std::string frames;
};

// The direction changes frames only in some rows: Puzzled turns from 55 to 56, and Burp swaps 22
// to 24 for 27 to 29. Both Rest rows last 79 counters; with dice 1 the cycle also shows frame 42
// at places 60 to 62 (32 + 2 + 26 = 60).
const std::vector<TableCase> kTables = {
    {PetAction::Bob, 0, 0, "60x4 61x4 62x4 63x4"},
    {PetAction::Leap, 0, 1, "60x4 61x4 62x4 63x4"},
    {PetAction::Dive, 0, 0, "43 35 34 33 30"},
    {PetAction::Swim, 0, 0, "30x2 31 32x2 31"},
    {PetAction::Surface, 0, 0, "33 34 35 43"},
    {PetAction::LookUp, 0, 0, "51x2 52x2 53x2 54x2 53x2 52x2 51x4"},
    {PetAction::Arrive, 0, 0, "33 34 35 36x2 37x2 38x10 39x2"},
    {PetAction::Cheer, 0, 0, "39x2 36x2 37x8 40x2 39x2"},
    {PetAction::Bubbles, 0, 0, "0 1x2 2 3x2 4 5 6 7 8 9x2 10 11 12 13 14 15 16 17 18 19"},
    {PetAction::Hearts, 0, 0, "64x2 65x2 66x2 67x2 68x2 69x2 70x2 71x2 72x2 73x2"},
    {PetAction::Startle, 0, 0, "57x2 58x6 59 40 39x2"},
    {PetAction::Puzzled, 0, 0, "55x16"},
    {PetAction::Puzzled, 0, 1, "56x16"},
    {PetAction::Bite, 0, 0, "48x4 42x4 50x4 49x4"},
    {PetAction::EatTreat, 0, 1, "48x4 42x4 50x4 49x4"},
    {PetAction::Burp, 0, 0, "20x2 21x2 22 23x2 24x2 25 26x2 19x2"},
    {PetAction::Burp, 0, 1, "20x2 21x2 27 28x2 29x2 25 26x2 19x2"},
    {PetAction::Nap, 0, 0, "44x8 45x8 46x8 47x8 46x8 45x8"},
    {PetAction::Rest, 0, 0, "19x32 41x2 19x45"},
    {PetAction::Rest, 1, 0, "19x32 41x2 19x26 42x3 19x16"},
};

TEST(PetFrameTables, EveryActionShowsItsFrameAtEveryCounterOfTwoCycles) {
  for (const TableCase& c : kTables) {
    const std::vector<int> expected = cycle(c.frames);
    PetAnimation animation;
    animation.action = c.action;
    animation.action_dice = c.action_dice;
    animation.facing_left = c.facing_left;
    // Rest starts part of the way into its cycle, by the dice modulo 21, so the expected index is
    // shifted by the same amount. Dice 1 makes counter 0 show place 1.
    const std::size_t offset = c.action == PetAction::Rest ? c.action_dice % 21 : 0;
    // The second cycle checks that the table wraps round when the counter runs past its end.
    for (std::size_t counter = 0; counter < 2 * expected.size(); ++counter) {
      animation.counter = static_cast<std::uint16_t>(counter);
      EXPECT_EQ(animation.frame(), expected[(counter + offset) % expected.size()])
          << "action " << static_cast<int>(c.action) << " facing left " << c.facing_left << " counter " << counter;
    }
  }
}

TEST(PetFrameTables, RestOffsetByTheGeneratorBlinksEarlier) {
  PetAnimation animation;
  animation.action_dice = 20;
  for (std::uint16_t counter = 0; counter < 79; ++counter) {
    animation.counter = counter;
    // The blink is at places 32 and 33 of the cycle; an offset of 20 brings it to counters 12 and
    // 13.
    EXPECT_EQ(animation.frame(), counter == 12 || counter == 13 ? 41 : 19) << counter;
  }
}

TEST(PetFrameTables, BiteTimeline) {
  // The bite runs on sub-frames, not on counters. Frame 31 covers subs 12 to 74, which is where
  // the swallow is painted, and the whole lasts 12 + 63 + 6 + 3 = 84 subs.
  const std::vector<int> expected = cycle("43x3 35x3 34x3 33x3 31x63 33x2 34x2 35x2 43x3");
  ASSERT_EQ(expected.size(), 84u);
  for (std::uint32_t sub = 0; sub < expected.size(); ++sub) EXPECT_EQ(bite_frame(sub), expected[sub]) << sub;
  // Past the end the bite stays on its last frame instead of wrapping or reading beyond the table.
  EXPECT_EQ(bite_frame(200), 43);
}

TEST(PetFrameTables, ConsecutiveFramesOfEveryAnimationDiffer) {
  std::vector<std::vector<int>> animations;
  for (const TableCase& c : kTables) animations.push_back(cycle(c.frames));
  animations.push_back(cycle("43 35 34 33 31 33 34 35 43"));  // the bite
  for (const std::vector<int>& frames : animations) {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      // The modulo also pairs the last frame with the first, where a looping animation starts
      // again. Equal numbers are skipped, since a held frame is meant to repeat; two different
      // numbers must not have the same image.
      const int a = frames[i], b = frames[(i + 1) % frames.size()];
      if (a != b) {
        EXPECT_NE(frame_image(a), frame_image(b)) << a << " then " << b;
      }
    }
  }
}

// Lift curves.
struct LiftCase {
  PetAction action;
  std::uint16_t counter;
  std::uint8_t phase;
  std::uint32_t action_dice;
  double sub_step;
  std::uint32_t room;
  // An empty lift means that the action gives none, or that there is no room; a lift of 0.0 is a
  // pose that stands on the ground.
  std::optional<double> lift;
  // pose_offset() takes neither the sub-step nor the room, so it can exceed the lift: a leap held
  // to 7 by the room still has offset 13.
  std::uint16_t offset;
};

TEST(PetLift, CurvesByAction) {
  // The jumps are parabolas, height * 4 * t * (1 - t). Leap peaks at t = (19 + 0.5) / 39 = 0.5.
  // Startle at counter 2 has t = 2.5 / 10 = 0.25, and the room of 2 replaces its height of 5,
  // giving 1.5; its offset uses t = 0.2 and the full height, 3.2, rounded to 3. Bob follows the
  // phase, not the counter: the values fit (1 - cos(2 * pi * p / 12)) / 2 with p as phase plus
  // sub-step, so 4 gives 0.75 and 5 + 1 gives 1.
  const std::vector<LiftCase> cases = {
      {PetAction::Leap, 19, 0, 8, 0.5, 20, 13.0, 13},       // the peak of the highest leap
      {PetAction::Leap, 19, 0, 17, 0.5, 7, 7.0, 13},        // never above the room
      {PetAction::Leap, 0, 0, 0, 0.0, 20, 0.0, 0},
      {PetAction::Leap, 39, 0, 0, 0.0, 20, 0.0, 0},  // landed
      {PetAction::Bob, 10, 4, 0, 0.0, 5, 0.75, 1},
      {PetAction::Bob, 10, 2, 0, 1.0, 5, 0.5, 0},  // the sub-step moves the phase too
      {PetAction::Bob, 10, 5, 0, 1.0, 5, 1.0, 1},
      {PetAction::Cheer, 8, 0, 0, 0.0, 9, 3.0, 3},
      {PetAction::Cheer, 1, 0, 0, 0.0, 9, 0.0, 0},
      {PetAction::Startle, 5, 0, 0, 0.0, 9, 5.0, 5},
      {PetAction::Startle, 2, 0, 0, 0.5, 2, 2 * 4 * 0.25 * 0.75, 3},
      {PetAction::Rest, 5, 0, 0, 0.0, 9, std::nullopt, 0},
      {PetAction::Hearts, 5, 0, 0, 0.0, 9, std::nullopt, 0},
      {PetAction::Cheer, 8, 0, 0, 0.0, 0, std::nullopt, 3},  // no room: none
  };
  for (const LiftCase& c : cases) {
    PetAnimation animation;
    animation.action = c.action;
    animation.counter = c.counter;
    animation.phase = c.phase;
    animation.action_dice = c.action_dice;
    const auto lift = animation.pose_lift(c.sub_step, c.room);
    SCOPED_TRACE(::testing::Message() << "action " << static_cast<int>(c.action) << " counter " << c.counter);
    // Presence is asserted first, so both optionals may be dereferenced below.
    ASSERT_EQ(lift.has_value(), c.lift.has_value());
    if (lift) {
      EXPECT_NEAR(*lift, *c.lift, 1e-6);
    }
    EXPECT_EQ(animation.pose_offset(), c.offset);
  }
}

TEST(PetLift, StillOrHeldNeverLifts) {
  for (const bool still : {true, false}) {
    PetAnimation animation;
    // Counter 19 is near the top of the leap, where a free pet would lift clearly, so either flag
    // alone must suppress it.
    animation.action = PetAction::Leap;
    animation.counter = 19;
    if (still) {
      animation.still = 1;
    } else {
      animation.dragged = true;
    }
    EXPECT_EQ(animation.pose_lift(0.5, 10), std::nullopt);
    EXPECT_EQ(animation.pose_offset(), 0);
  }
}

// The swallow.
TEST(PetSwallow, EnvelopeOverTheBite) {
  // The envelope exists for subs 13 to 74 only, inside the span of frame 31. The mouth is shut
  // again from sub 60, while the gulp runs from 59 to 72 and the blush fades last.
  EXPECT_EQ(gulp_envelope(12), std::nullopt);
  EXPECT_EQ(gulp_envelope(75), std::nullopt);
  for (std::uint32_t sub = 13; sub <= 74; ++sub) {
    const auto envelope = gulp_envelope(sub);
    ASSERT_TRUE(envelope) << sub;
    EXPECT_EQ(envelope->gulping, sub >= 59 && sub <= 72) << sub;
    if (sub >= 60) {
      EXPECT_EQ(envelope->open_x, 0.0) << sub;
      EXPECT_EQ(envelope->open_y, 0.0) << sub;
      EXPECT_EQ(swallow_pixel(*envelope, 31, 266, 200), std::nullopt) << "the jaw is shut at " << sub;
    }
  }
  // jaw (0.36 + 0.64 s(1/12)) times s(1/10) at the first sub.
  EXPECT_NEAR(gulp_envelope(13)->open_x, (0.36 + 0.64 * (3.0 - 1.0 / 6.0) / 144.0) * 0.028, 1e-9);
  // The mouth opens along x before y. In the line above, s is the smoothstep t * t * (3 - 2 * t):
  // s(1/10) = 0.028, and s(1/12) = (3 - 1/6) / 144.
  EXPECT_EQ(gulp_envelope(13)->open_y, 0.0);
  // Sub 24 is 12 steps after sub 12, so the jaw term reaches s(12/12) = 1 and the factor 0.36 +
  // 0.64 is 1.
  EXPECT_NEAR(gulp_envelope(24)->open_x, 1.0, 1e-9);  // jaw 1 and fully open
  EXPECT_EQ(gulp_envelope(69)->blush, 1.0);
  EXPECT_LT(gulp_envelope(74)->blush, 0.1);
}

TEST(PetSwallow, ThroatCarriesTheGulpLine) {
  const GulpEnvelope gulp = *gulp_envelope(65);
  // The line's colour is taken from a pixel of the frame itself, so the test follows the artwork
  // when it is redrawn.
  const Rgba line = sprite_pixel(31, 235, 180);
  struct Case {
    std::uint32_t x, y;
    Rgba colour;
  };
  // d is the distance from column 236. The line is four pixels thick and sags away from the
  // centre: 3 rows lower at d 7, 6 rows at d 10, and it ends after that. Other throat pixels are
  // filled from column 220 or 221 of the same frame.
  for (const Case& c : std::vector<Case>{
           {236, 175, line}, {236, 178, line}, {236, 179, sprite_pixel(31, 220, 179)},  // centre line at 175..178
           {229, 178, line}, {229, 177, sprite_pixel(31, 220, 177)},                    // d 7: 178..181
           {246, 181, line}, {246, 185, sprite_pixel(31, 220, 184)},                    // d 10: 181..184
           {247, 181, sprite_pixel(31, 220, 181)},                                      // d 11: no line
           {224, 190, sprite_pixel(31, 221, 194)}, {240, 162, sprite_pixel(31, 220, 162)},
       }) {
    EXPECT_EQ(swallow_pixel(gulp, 31, c.x, c.y), c.colour) << c.x << "," << c.y;
  }
  // An empty result means that the frame's own pixel stays; column 223 is just outside the throat.
  EXPECT_EQ(swallow_pixel(gulp, 31, 223, 170), std::nullopt);
  // Without the gulp the throat keeps its pixels.
  EXPECT_EQ(swallow_pixel(*gulp_envelope(58), 31, 236, 176), std::nullopt);
}

TEST(PetSwallow, BlushAndOpenMouth) {
  const GulpEnvelope open = *gulp_envelope(40);
  EXPECT_EQ(swallow_pixel(open, 31, 215, 200), (Rgba{247, 165, 183, 255}));
  EXPECT_EQ(swallow_pixel(open, 31, 203, 194), std::nullopt);  // outside the ellipse
  // Inside the open mouth: the interior and the tongue, framed by the outline.
  int interior = 0, tongue = 0;
  for (std::uint32_t y = 174; y <= 258; ++y) {
    for (std::uint32_t x = 248; x <= 288; ++x) {
      // The ranges are the whole jaw region, columns 248 to 288. An empty result equals neither
      // colour, so untouched pixels are not counted.
      const auto pixel = swallow_pixel(open, 31, x, y);
      interior += pixel == Rgba{94, 56, 82, 255} ? 1 : 0;
      tongue += pixel == Rgba{235, 146, 158, 255} ? 1 : 0;
    }
  }
  // The limits are far below the real areas on purpose of shape alone: they require both colours
  // to be present without fixing the exact outline.
  EXPECT_GT(interior, 50);
  EXPECT_GT(tongue, 10);
  // Above the mouth the upper jaw is stretched from its own column.
  EXPECT_EQ(swallow_pixel(open, 31, 260, 174), sprite_pixel(31, 260, 174));
  // Outside the jaw region nothing changes.
  EXPECT_EQ(swallow_pixel(open, 31, 247, 200), std::nullopt);
  EXPECT_EQ(swallow_pixel(open, 31, 289, 200), std::nullopt);
}

// The fish.
TEST(PetFish, MapColoursAndUnknownLetter) {
  EXPECT_EQ(fish_color('a'), (Rgba{218, 145, 85, 255}));
  EXPECT_EQ(fish_color('c'), (Rgba{255, 255, 170, 255}));
  EXPECT_EQ(fish_color('e'), (Rgba{36, 36, 0, 255}));
  EXPECT_EQ(fish_color('g'), (Rgba{255, 182, 85, 255}));
  EXPECT_EQ(fish_color('k'), (Rgba{109, 72, 0, 255}));
  EXPECT_EQ(fish_color('r'), (Rgba{182, 109, 0, 255}));
  try {
    fish_color('x');
    FAIL();
  } catch (const vantok::Panic& p) {
    EXPECT_EQ(p.message(), "internal error: entered unreachable code: unknown fish sprite color");
  }
  for (const std::string_view row : kFishMap) {
    ASSERT_EQ(row.size(), kFishMapWidth);
    for (const char c : row) {
      // A letter without a colour panics, so the bare call is the check. A dot is a transparent
      // cell and never reaches fish_color.
      if (c != '.') fish_color(c);
    }
  }
}

TEST(PetFish, OriginOverTheMeal) {
  // The fish rises by (1, -6) per counter from 0 to 6, rests until 8, then slides 8 pixels right
  // per counter: 104 + 6 * 8 = 152 at counter 15. From 16 on there is no fish.
  const std::vector<std::pair<std::uint16_t, FishInHand>> cases = {
      {0, {90, 196}}, {5, {95, 166}}, {6, {96, 160}}, {8, {96, 160}}, {9, {104, 160}}, {15, {152, 160}}};
  for (const auto& [counter, origin] : cases) EXPECT_EQ(fish_in_hand(counter), origin) << counter;
  EXPECT_EQ(fish_in_hand(16), std::nullopt);
}

// Composition.
Rgba out_pixel(const std::vector<std::uint8_t>& image, std::uint32_t size, std::uint32_t row, std::uint32_t col) {
  // Images are square and stored by rows, four bytes a pixel. The arguments are row then column,
  // whereas sprite_pixel takes x then y.
  const std::uint8_t* p = &image[(static_cast<std::size_t>(row) * size + col) * 4];
  return {p[0], p[1], p[2], p[3]};
}

TEST(PetCompose, NearestScalingAndMirror) {
  const auto small = compose_sprite(19, 48, false, std::nullopt, std::nullopt);
  ASSERT_EQ(small.size(), 48u * 48u * 4u);
  // Output pixel k samples frame pixel (2k + 1) * 160 / 48.
  for (const auto& [k, frame_k] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 3}, {23, 156}, {24, 163}, {47, 316}}) {
    // Both axes are sampled the same way: k = 23 gives 47 * 160 / 48 = 156, rounded down. The pair
    // {k, frame_k} adds the diagonal.
    for (const auto& [m, frame_m] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{{22, 150}, {26, 176}, {k, frame_k}}) {
      EXPECT_EQ(out_pixel(small, 48, k, m), sprite_pixel(19, frame_m, frame_k)) << k << "," << m;
    }
  }
  // At the frame's own size of 320, scaling must change nothing.
  EXPECT_EQ(compose_sprite(31, 320, false, std::nullopt, std::nullopt), frame_image(31));
  const auto plain = compose_sprite(31, 192, false, std::nullopt, std::nullopt);
  const auto mirrored = compose_sprite(31, 192, true, std::nullopt, std::nullopt);
  for (std::uint32_t i = 0; i < 192; i += 7) {
    // Column j of the mirrored image is column 191 - j of the plain one; rows stay where they are.
    for (std::uint32_t j = 0; j < 192; ++j) ASSERT_EQ(out_pixel(mirrored, 192, i, j), out_pixel(plain, 192, i, 191 - j));
  }
}

TEST(PetCompose, FishInHandOverTheFrame) {
  const Rgba k = fish_color('k');
  // Identity scale: frame pixel (x, y) is output pixel (y, x).
  const auto first = compose_sprite(48, 320, false, FishInHand{90, 196}, std::nullopt);
  EXPECT_EQ(out_pixel(first, 320, 196, 120), k);                                   // row 0, column 11
  EXPECT_EQ(out_pixel(first, 320, 196, 119), sprite_pixel(48, 119, 196));           // "." keeps the frame
  EXPECT_EQ(out_pixel(first, 320, 227, 128), k);                                   // row 11, column 14
  EXPECT_EQ(out_pixel(first, 320, 228, 128), sprite_pixel(48, 128, 228));           // below the fish
  // Near the end the fish slides into the mouth and is cut at x 160.
  const auto last = compose_sprite(49, 320, false, FishInHand{152, 160}, std::nullopt);
  EXPECT_EQ(out_pixel(last, 320, 166, 153), sprite_pixel(49, 153, 166));           // row 2, column 0 is "."
  EXPECT_EQ(out_pixel(last, 320, 184, 155), k);                                    // row 9, column 1
  // Offsets 12 and 7 give row 4 and column 2. One pixel further right the cut applies and the
  // frame shows again.
  EXPECT_EQ(out_pixel(last, 320, 172, 159), fish_color(kFishMap[4][2]));
  EXPECT_EQ(out_pixel(last, 320, 172, 160), sprite_pixel(49, 160, 172));
}

TEST(PetCompose, MirroredBiteShowsTheMouthOnTheLeft) {
  PetAnimation animation;
  animation.action = PetAction::Bite;
  // The sub is counter * 3 plus the frame number within its counter: 13 * 3 + 1 = 40, when the
  // mouth is open.
  animation.counter = 13;  // sub 40 at frame number 1
  for (const std::uint8_t mouth_left : {0, 1}) {
    const PendingBite bite{.col = 40, .row = 5, .reach = 0, .mouth_left = mouth_left, .state = PendingBite::kSingle};
    const SpriteKey key = sprite_key(animation, bite, 1, 192);
    EXPECT_EQ(key.frame, 31);
    EXPECT_EQ(key.bite_sub, 40u);
    EXPECT_EQ(key.mirror, mouth_left == 1);
    ComposedSprite sprite;
    ASSERT_TRUE(sprite.refresh(key));
    int left = 0, right = 0;
    for (std::uint32_t i = 0; i < 192; ++i) {
      for (std::uint32_t j = 0; j < 192; ++j) {
        // The dark interior of the mouth marks which half it is in. Its columns 248 to 288 of 320
        // lie in the right half, so only a mirrored sprite shows it left of column 96.
        if (out_pixel(*sprite.pixels, 192, i, j) == Rgba{94, 56, 82, 255}) ++(j < 96 ? left : right);
      }
    }
    EXPECT_GT(mouth_left ? left : right, 10) << int{mouth_left};
    EXPECT_EQ(mouth_left ? right : left, 0) << int{mouth_left};
  }
}

TEST(PetCompose, KeyReuseWhileOnlyThePositionChanges) {
  PetAnimation animation;
  animation.action = PetAction::EatTreat;
  const PendingBite none;
  // The steps below depend on their order: refresh compares the new key with the one from the call
  // before, and returns true only when it composes a new image.
  ComposedSprite sprite;
  EXPECT_TRUE(sprite.refresh(sprite_key(animation, none, 0, 192)));
  EXPECT_EQ(sprite.key->fish, (FishInHand{90, 196}));
  const auto first = sprite.pixels;
  animation.x = 17;
  animation.lift = 3;
  EXPECT_FALSE(sprite.refresh(sprite_key(animation, none, 1, 192)));  // moved only
  EXPECT_EQ(sprite.pixels, first);
  animation.counter = 1;  // the fish moves
  EXPECT_TRUE(sprite.refresh(sprite_key(animation, none, 3, 192)));
  // Counter 6 switches from frame 48 to 42 and brings the fish to its resting place, so counter 7
  // gives an equal key.
  animation.counter = 6;
  EXPECT_TRUE(sprite.refresh(sprite_key(animation, none, 18, 192)));
  animation.counter = 7;  // the fish rests: same frame, same origin
  EXPECT_FALSE(sprite.refresh(sprite_key(animation, none, 24, 192)));
  EXPECT_TRUE(sprite.refresh(sprite_key(animation, none, 24, 96)));  // another size
  animation.facing_left = true;
  EXPECT_TRUE(sprite.refresh(sprite_key(animation, none, 24, 96)));  // mirrored
  animation.action = PetAction::Rest;
  animation.counter = 1;
  // Leaving the meal drops the fish from the key. Counters 1 and 2 of Rest both show frame 19, so
  // the next call reuses the image.
  EXPECT_TRUE(sprite.refresh(sprite_key(animation, none, 30, 96)));
  EXPECT_EQ(sprite.key->fish, std::nullopt);
  animation.counter = 2;
  EXPECT_FALSE(sprite.refresh(sprite_key(animation, none, 33, 96)));
  // During a bite every sub-frame is its own image.
  animation.action = PetAction::Bite;
  const PendingBite bite{.col = 4, .row = 4, .reach = 0, .mouth_left = 0, .state = PendingBite::kSingle};
  EXPECT_TRUE(sprite.refresh(sprite_key(animation, bite, 33, 96)));
  // Counter 2 with frame numbers 33 and 34 gives subs 6 and 7. Both show frame 34, so it is the
  // sub in the key that forces the second image.
  EXPECT_TRUE(sprite.refresh(sprite_key(animation, bite, 34, 96)));
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
