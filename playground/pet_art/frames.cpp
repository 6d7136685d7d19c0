/*
 * Draws one animation frame: draw_frame turns the index into a pose function and, for most runs of
 * frames, a position k counted from 0 within the run. A pose function starts from a default
 * figure, changes a few fields, paints it and then adds any signs or effects on top. Jumps and
 * rising marks are computed from k alone, so no state carries over from one frame to the next. The
 * transformation also scales and tints the canvas and puts both back before its effects.
 */
#include "frames.hpp"

#include <cmath>
#include <numbers>

#include "figures.hpp"

namespace pet_art {
namespace {

// Matches the point where draw_girl puts the mouth of an unshifted figure; the two must move
// together or the bubbles leave from the wrong place.
constexpr Point kMouth{159, 175};
constexpr Point kBodyCentre{160, 200};

// Arms: elbow and hand for the usual poses.
constexpr Arm kBackDown{{126, 228}, {121, 250}};
constexpr Arm kFrontDown{{174, 228}, {179, 250}};
constexpr Arm kBackHolding{{118, 232}, {110, 210}, true};
constexpr Arm kFrontHolding{{150, 236}, {142, 214}, true};
constexpr Arm kBackToMouth{{116, 222}, {118, 184}, true};
constexpr Arm kFrontToMouth{{148, 230}, {140, 186}, true};
constexpr Arm kBackUp{{116, 180}, {112, 150}};
constexpr Arm kFrontUp{{186, 178}, {194, 150}};
constexpr Arm kBackTogether{{130, 232}, {146, 220}, true};
constexpr Arm kFrontTogether{{168, 232}, {156, 220}, true};

Girl standing() { return Girl{}; }

// 0..18: blowing bubbles from the mouth, then they burst into sparkles.
void blowing(int k, Canvas& canvas) {
  Girl girl;
  // Lips pucker for two frames and relax on the third until the bubbles burst at k = 13.
  girl.mouth = k < 13 ? (k % 3 == 2 ? Mouth::Smile : Mouth::Pucker) : Mouth::Smile;
  girl.eyes = k < 13 ? Eyes::Open : Eyes::Happy;
  girl.back = kBackTogether;
  girl.front = kFrontTogether;
  girl.shift.y = k % 4 == 1 ? -1.0 : 0.0;
  draw_girl(canvas, girl);
  for (int i = 0; i < 5; ++i) {
    // Bubble i starts at frame 2 * i, so at k = 10 the five ages are 10, 8, 6, 4 and 2; the oldest
    // then has radius 21 and the youngest 11.4.
    const int age = k - 2 * i;
    if (age < 0 || age > 12) continue;
    const double drift = age * 9.0;
    const Point at{kMouth.x + 14 + drift * 0.8 + 6 * std::sin(i * 1.7 + age * 0.6), kMouth.y - 6 - drift * 1.1};
    if (k < 13) bubble(canvas, at, 4.0 + age * 1.7 + i);
  }
  if (k >= 13) {
    // Runs from 1 at k = 13 down to 1/6 at k = 18, so the last sparkles are still faintly visible,
    // while their reach grows from 30 to 65.
    const double fade = 1.0 - (k - 13) / 6.0;
    for (int i = 0; i < 5; ++i) {
      const double angle = i * 1.26 + k * 0.35;
      const double reach = 30 + (k - 13) * 7.0;
      sparkle(canvas, {206 + reach * std::cos(angle) * 0.8, 110 + reach * std::sin(angle) * 0.7},
              8 + ((i + k) % 3) * 3.0, fade);
    }
  }
}

void chewing(int k, Canvas& canvas) {
  Girl girl;
  girl.mouth = k == 0 ? Mouth::Full : Mouth::Chew;
  girl.eyes = Eyes::Happy;
  girl.blush = 0.9;
  girl.shift.y = k == 0 ? 0.0 : -1.0;
  draw_girl(canvas, girl);
}

// The hiccup: a small jump and a sign beside the head, on the side given.
void hiccup(int k, bool sign_right, Canvas& canvas) {
  static constexpr double kJump[] = {-5.0, -9.0, -3.0};
  Girl girl;
  girl.shift.y = kJump[k];
  girl.eyes = k == 1 ? Eyes::Wide : Eyes::Closed;
  girl.mouth = k == 1 ? Mouth::Open : Mouth::Pucker;
  girl.blush = 0.9;
  girl.back = {{128, 222}, {128, 238}};
  girl.front = {{172, 222}, {172, 238}};
  draw_girl(canvas, girl);
  const double size = 10.0 + k * 3.0;
  // The sign moves with the jump as well as rising by 6 a frame: its y goes 105, 95, 95.
  hiccup_sign(canvas, {sign_right ? 222.0 : 80.0, 110.0 - k * 6.0 + kJump[k]}, size);
}

void settling(int k, Canvas& canvas) {
  Girl girl;
  girl.eyes = k == 0 ? Eyes::Closed : Eyes::Happy;
  girl.mouth = k == 0 ? Mouth::Flat : Mouth::Smile;
  // Continues the landing of the last hiccup frame: -3, then -2, then 0.
  girl.shift.y = k == 0 ? -2.0 : 0.0;
  draw_girl(canvas, girl);
}

void swimming(int k, Canvas& canvas) {
  static constexpr double kTail[] = {1.0, 0.0, -1.0};
  draw_whale(canvas, {kTail[k], -kTail[k], k == 1});
}

// The transformation: the whale shrinks into light, the girl grows out of it.
void transforming(int k, Canvas& canvas) {
  switch (k) {
    case 0:  // still mostly the whale
      // Shrinks about the body's centre: a model point 100 to the right of it lands 70 to the
      // right.
      canvas.place(kBodyCentre, 0.7, {0, 0});
      canvas.tint({255, 250, 220, 255}, 0.45);
      draw_whale(canvas, {0.3, 0.0, false});
      break;
    case 1:  // all light
      glow(canvas, {160, 196}, 46, 62);
      break;
    default:  // mostly the girl
      canvas.place(kBodyCentre, 0.9, {0, 0});
      canvas.tint({255, 250, 220, 255}, 0.45);
      draw_girl(canvas, {.eyes = Eyes::Closed});
      break;
  }
  // Placement and tint stay on the canvas until changed, so both go back to neutral here;
  // otherwise the ring and sparkles would be shrunk and tinted with the figure.
  canvas.place(kBodyCentre, 1.0, {0, 0});
  canvas.tint({}, 0.0);
  light_ring(canvas, {160, 206 - k * 14.0}, 100 - k * 6.0, 1.0);
  for (int i = 0; i < 4; ++i) {
    const double angle = i * std::numbers::pi / 2.0 + k * 0.7;
    sparkle(canvas, {160 + 112 * std::cos(angle), 196 + 86 * std::sin(angle)}, 9 + (i % 2) * 4.0);
  }
}

void girl_in_ring(Canvas& canvas) {
  draw_girl(canvas, {.eyes = Eyes::Happy});
  light_ring(canvas, {160, 244}, 80, 0.8);
  sparkle(canvas, {230, 120}, 10);
  sparkle(canvas, {88, 150}, 7);
}

// 36..40: cheering.
void cheering(int k, Canvas& canvas) {
  Girl girl;
  switch (k) {
    case 0:  // hands together
      girl.back = kBackTogether;
      girl.front = kFrontTogether;
      girl.eyes = Eyes::Happy;
      break;
    case 1:  // hands up
      girl.back = kBackUp;
      girl.front = kFrontUp;
      girl.eyes = Eyes::Happy;
      girl.mouth = Mouth::Open;
      girl.shift.y = -3;
      break;
    case 2:  // arms wide, laughing
      girl.back = {{112, 196}, {96, 176}};
      girl.front = {{190, 196}, {206, 176}};
      girl.eyes = Eyes::Happy;
      girl.mouth = Mouth::Wide;
      girl.blush = 0.9;
      break;
    case 3:  // standing
      girl.mouth = Mouth::Open;
      break;
    default:  // eyes closed
      girl.eyes = Eyes::Closed;
      break;
  }
  draw_girl(canvas, girl);
}

// The eating gestures, with a hand where the fish is held.
void eating(int frame, Canvas& canvas) {
  Girl girl;
  girl.blush = 0.8;
  // Compares the absolute index, not an offset: 48 holds, 49 falls to the last branch and 50 has
  // the widest mouth.
  if (frame == 48) {
    girl.back = kBackHolding;
    girl.front = kFrontHolding;
    girl.mouth = Mouth::Open;
  } else if (frame == 50) {
    girl.back = kBackToMouth;
    girl.front = kFrontToMouth;
    girl.mouth = Mouth::Wide;
  } else {
    girl.back = kBackToMouth;
    girl.front = {{150, 232}, {138, 200}, true};
    girl.mouth = Mouth::Full;
    girl.eyes = Eyes::Happy;
  }
  draw_girl(canvas, girl);
}

void waving(Canvas& canvas) {
  Girl girl;
  girl.back = {{108, 214}, {104, 186}, true};
  girl.mouth = Mouth::Open;
  draw_girl(canvas, girl);
  canvas.fill(curve({88, 172}, {84, 182}, {88, 192}, 2.4), {29, 23, 57, 255});
}

void napping(int k, Canvas& canvas) {
  Girl girl;
  girl.eyes = Eyes::Closed;
  girl.mouth = k % 2 == 0 ? Mouth::Flat : Mouth::Pucker;
  // The head sinks one unit a frame on top of the body's own 0.8, and the marks build up 1, 2, 3,
  // 3 over the four frames.
  girl.head = {-2, 3.0 + k};
  girl.back = kBackTogether;
  girl.front = kFrontTogether;
  girl.shift.y = k * 0.8;
  girl.blush = 0.4;
  draw_girl(canvas, girl);
  for (int i = 0; i <= k && i < 3; ++i) {
    nap_mark(canvas, {204 + i * 22.0 + k * 2.0, 112 - i * 26.0 - k * 3.0}, 12 + i * 6.0);
  }
}

void looking_up(int k, Canvas& canvas) {
  Girl girl;
  girl.eyes = Eyes::Up;
  girl.head = {1.0 + k * 0.5, -1.0 - k};
  girl.mouth = k == 2 ? Mouth::Open : Mouth::Smile;
  girl.sway = k * 2.0;
  draw_girl(canvas, girl);
  if (k == 3) sparkle(canvas, {214, 92}, 10);
}

void puzzled(bool mark_right, Canvas& canvas) {
  Girl girl;
  girl.head = {mark_right ? 2.0 : -2.0, 2};
  girl.mouth = Mouth::Flat;
  girl.front = {{180, 222}, {170, 196}, true};
  draw_girl(canvas, girl);
  question_mark(canvas, {mark_right ? 222.0 : 84.0, 104}, 34);
}

void startled(int k, Canvas& canvas) {
  static constexpr double kJump[] = {-10.0, -14.0, -4.0};
  Girl girl;
  girl.shift.y = kJump[k];
  girl.eyes = Eyes::Wide;
  girl.mouth = k == 2 ? Mouth::Open : Mouth::Wide;
  if (k < 2) {
    girl.back = kBackUp;
    girl.front = kFrontUp;
  } else {
    girl.back = {{124, 222}, {116, 236}};
    girl.front = {{176, 222}, {184, 236}};
  }
  draw_girl(canvas, girl);
  exclamation_mark(canvas, {214, 84 + kJump[k]}, 22 + k * 4.0);
  if (k == 1) {
    for (int i = 0; i < 3; ++i) {
      const double angle = -0.9 + i * 0.45;
      // Dashes from radius 70 to 88 around (150, 140), at -2.1, -1.65 and -1.2 radians; with y
      // downwards these point up and fan out above the head.
      const Point from{150 + 70 * std::cos(angle - 1.2), 140 + 70 * std::sin(angle - 1.2)};
      const Point to{150 + 88 * std::cos(angle - 1.2), 140 + 88 * std::sin(angle - 1.2)};
      canvas.fill(capsule(from, to, 2.0), {29, 23, 57, 255});
    }
  }
}

void bobbing(int k, Canvas& canvas) {
  static constexpr double kRise[] = {0.0, -2.0, -3.0, -1.0};
  Girl girl;
  girl.shift.y = kRise[k];
  girl.sway = k < 2 ? k * 2.0 : (4 - k) * 2.0;
  girl.back.hand.x -= k % 2 == 0 ? 0.0 : 3.0;
  girl.front.hand.x += k % 2 == 0 ? 0.0 : 3.0;
  // Cancels the body's shift, which arm_parts adds to the hands: at k = 2 the height is 250 + 3 -
  // 3, so the hands stay level while the shoulders rise.
  girl.back.hand.y -= kRise[k];
  girl.front.hand.y -= kRise[k];
  girl.mouth = k == 2 ? Mouth::Open : Mouth::Smile;
  draw_girl(canvas, girl);
}

void hearts(int k, Canvas& canvas) {
  Girl girl;
  girl.eyes = Eyes::Happy;
  girl.blush = 1.0;
  girl.back = kBackTogether;
  girl.front = kFrontTogether;
  girl.mouth = k % 4 == 3 ? Mouth::Open : Mouth::Smile;
  girl.shift.y = k % 2 == 0 ? 0.0 : -2.0;
  draw_girl(canvas, girl);
  for (int i = 0; i < 3; ++i) {
    // A new heart starts three frames after the one before: at k = 9 the ages are 9, 6 and 3. A
    // heart rises 8 a frame and stops growing at age 4, with size 15.
    const int age = k - 3 * i;
    if (age < 0) continue;
    const Point at{200 - i * 56.0 + 8 * std::sin(age * 0.9), 128 - age * 8.0};
    heart(canvas, at, 9 + std::min(age, 4) * 1.5);
  }
}

}  // namespace

// The limits ascend, and a test relies on those above it having returned, so 28 gives hiccup(1,
// false). Keep limits and offsets in step: hiccup, swimming, startled and bobbing index small
// tables with k.
void draw_frame(int index, Canvas& canvas) {
  if (index <= 18) return blowing(index, canvas);
  if (index == 19) return draw_girl(canvas, standing());
  if (index <= 21) return chewing(index - 20, canvas);
  if (index <= 24) return hiccup(index - 22, true, canvas);
  if (index <= 26) return settling(index - 25, canvas);
  if (index <= 29) return hiccup(index - 27, false, canvas);
  if (index <= 32) return swimming(index - 30, canvas);
  if (index <= 35) return transforming(index - 33, canvas);
  if (index <= 40) return cheering(index - 36, canvas);
  if (index == 41) return draw_girl(canvas, {.eyes = Eyes::Closed});
  if (index == 42) return waving(canvas);
  if (index == 43) return girl_in_ring(canvas);
  if (index <= 47) return napping(index - 44, canvas);
  if (index <= 50) return eating(index, canvas);
  if (index <= 54) return looking_up(index - 51, canvas);
  if (index <= 56) return puzzled(index == 55, canvas);
  if (index <= 59) return startled(index - 57, canvas);
  if (index <= 63) return bobbing(index - 60, canvas);
  return hearts(index - 64, canvas);
}

}  // namespace pet_art
