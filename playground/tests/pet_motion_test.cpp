// Easing the whale's position and its bite path.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "wavelorn_pet/animation/bite_motion.hpp"
#include "wavelorn_pet/animation/motion_tween.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

constexpr TweenLayout kLayout{80, 24, 8, 16};
using Position = std::pair<std::uint32_t, std::uint32_t>;

TEST(PetMotion, TweenValuesAreIntegerEasings) {
  const Tween tween{30, 6, 0, 8};
  std::vector<std::uint32_t> values;
  for (std::uint64_t f = 29; f <= 36; ++f) values.push_back(tween.value(f));
  // Before the start it counts as the first frame; (8k + 3) / 6 after.
  EXPECT_EQ(values, (std::vector<std::uint32_t>{1, 1, 3, 4, 5, 7, 8, 8}));
  EXPECT_EQ((Tween{0, 0, 5, 9}.value(100)), 9u);
  EXPECT_EQ((Tween{0, 3, 4000000000u, 0}.value(0)), 2666666667u);  // no 32-bit overflow
}

TEST(PetMotion, FirstFrameAndResizeSnap) {
  MotionTween tween;
  EXPECT_EQ(tween.advance(100, 10, 5, kLayout, MotionMode::Normal, std::nullopt, 0), (Position{80, 80}));
  // A normal move eases over the 3 frames of a step.
  EXPECT_EQ(tween.advance(102, 11, 5, kLayout, MotionMode::Normal, std::nullopt, 0), (Position{83, 80}));
  EXPECT_EQ(tween.advance(104, 11, 5, kLayout, MotionMode::Normal, std::nullopt, 0), (Position{88, 80}));
  // A layout change jumps to the new place in the same frame.
  const TweenLayout bigger{100, 30, 10, 20};
  EXPECT_EQ(tween.advance(103, 12, 6, bigger, MotionMode::Normal, std::nullopt, 0), (Position{120, 120}));
  EXPECT_EQ(tween.x.duration, 0u);
  EXPECT_EQ(tween.y.duration, 0u);
}

TEST(PetMotion, DriftMovesOverSixFrames) {
  MotionTween tween;
  tween.advance(99, 10, 5, kLayout, MotionMode::Drifting, std::nullopt, 0);
  std::vector<std::uint32_t> xs;
  for (std::uint64_t f = 102; f < 108; ++f) xs.push_back(tween.advance(f, 11, 5, kLayout, MotionMode::Drifting, std::nullopt, 0).first);
  EXPECT_EQ(xs, (std::vector<std::uint32_t>{81, 83, 84, 85, 87, 88}));
  // A normal move takes three.
  xs.clear();
  for (std::uint64_t f = 108; f < 111; ++f) xs.push_back(tween.advance(f, 12, 5, kLayout, MotionMode::Normal, std::nullopt, 0).first);
  EXPECT_EQ(xs, (std::vector<std::uint32_t>{91, 93, 96}));
}

TEST(PetMotion, DraggedStartsAtTheFrameItself) {
  MotionTween tween;
  tween.advance(100, 10, 5, kLayout, MotionMode::Normal, std::nullopt, 0);
  EXPECT_EQ(tween.advance(104, 13, 5, kLayout, MotionMode::Dragged, std::nullopt, 0).first, 88u);  // 80 + 24/3
  EXPECT_EQ(tween.x.start, 104u);
}

TEST(PetMotion, MenuOpenFreezesWhereDrawn) {
  MotionTween tween;
  tween.advance(100, 10, 10, kLayout, MotionMode::Normal, std::nullopt, 0);
  const Position drawn = tween.advance(102, 13, 8, kLayout, MotionMode::Normal, PetAction::Leap, 20);
  // Mid-tween toward (104, 128): x (2 * 80 + 104 + 1) / 3; y restarted at 160 + 20,
  // (2 * 180 + 128 + 1) / 3 - 20.
  EXPECT_EQ(drawn, (Position{88, 143}));
  for (std::uint64_t f = 103; f < 110; ++f) {
    EXPECT_EQ(tween.advance(f, 20, 2, kLayout, MotionMode::MenuOpen, PetAction::Leap, 30), drawn) << f;
  }
  // Closing the menu eases on from there.
  const Position after = tween.advance(111, 13, 8, kLayout, MotionMode::Normal, std::nullopt, 0);
  EXPECT_GT(after.first, drawn.first);
}

TEST(PetMotion, NewPoseRestartsTheLiftWhereTheWhaleIs) {
  MotionTween tween;
  tween.advance(99, 10, 10, kLayout, MotionMode::Normal, std::nullopt, 0);
  // A lift of 40 starts: y restarts at 160 + 40 and eases back to 160, so
  // the whale rises smoothly: (200 + 2 * 160 + 1) / 3 - 40.
  EXPECT_EQ(tween.advance(100, 10, 10, kLayout, MotionMode::Normal, PetAction::Leap, 40).second, 133u);
  EXPECT_EQ(tween.y.from, 200u);
  EXPECT_EQ(tween.advance(101, 10, 10, kLayout, MotionMode::Normal, PetAction::Leap, 40).second, 120u);
  // The leap is cut by a gesture two rows higher: y restarts where the whale
  // is drawn (120) and eases to its new row.
  EXPECT_EQ(tween.advance(102, 10, 8, kLayout, MotionMode::Normal, PetAction::Cheer, 0).second, 123u);
  EXPECT_EQ(tween.y.from, 120u);
  EXPECT_EQ(tween.advance(104, 10, 8, kLayout, MotionMode::Normal, PetAction::Cheer, 0).second, 128u);
  // After a pause longer than a step the y tween is not restarted.
  EXPECT_EQ(tween.advance(200, 10, 8, kLayout, MotionMode::Normal, PetAction::Leap, 16).second, 112u);
  EXPECT_EQ(tween.y.from, 120u);
}

TEST(PetMotion, BiteLungesRecoilsAndReturns) {
  // Mouth on the right, bite at column 40, S 96: mouth offset 84 px.
  const PendingBite bite{.col = 40, .row = 10, .reach = 0, .mouth_left = 0, .state = PendingBite::kSingle};
  const BiteArea area{.max_x = 600, .max_y = 300, .size = 96, .cell_w = 8, .cell_h = 16};
  const std::uint32_t x = 300, y = 200;
  const auto mouth_col = [](std::uint32_t px) { return (px + 84) / 8 + 1; };
  EXPECT_EQ(bite_motion(bite, 0, x, y, area), (Position{300, 200}));
  EXPECT_EQ(bite_motion(bite, 12, x, y, area).first, 104u);  // (24 - 0.5) * 8 - 84
  EXPECT_EQ(mouth_col(104), 24u);
  EXPECT_EQ(bite_motion(bite, 60, x, y, area).first, 232u);  // (40 - 0.5) * 8 - 84
  EXPECT_EQ(mouth_col(232), 40u);
  EXPECT_EQ(bite_motion(bite, 68, x, y, area).first, 240u);  // recoiled by 0.08 * 96 = 7.68
  EXPECT_EQ(bite_motion(bite, 83, x, y, area), (Position{300, 200}));
  // The mouth row centres on the bite row: (10 - 0.5) * 16 - 194 * 96 / 320 = 94.
  EXPECT_EQ(bite_motion(bite, 16, x, y, area).second, 94u);
  EXPECT_EQ(bite_motion(bite, 59, x, y, area).second, 94u);
  // It dips by up to 9 % of S around the recoil.
  EXPECT_LT(bite_motion(bite, 65, x, y, area).second, 94u);
  // Clamped to the screen.
  const BiteArea small{.max_x = 100, .max_y = 50, .size = 96, .cell_w = 8, .cell_h = 16};
  const Position kept = bite_motion(bite, 40, 90, 40, small);
  EXPECT_LE(kept.first, 100u);
  EXPECT_LE(kept.second, 50u);
}

TEST(PetMotion, MirroredBiteApproachesFromTheRight) {
  const PendingBite bite{.col = 40, .row = 10, .reach = 0, .mouth_left = 1, .state = PendingBite::kSingle};
  const BiteArea area{.max_x = 600, .max_y = 300, .size = 96, .cell_w = 8, .cell_h = 16};
  const std::uint32_t mouth = 39 * 96 / 320;  // 11
  EXPECT_EQ(bite_motion(bite, 12, 300, 200, area).first, static_cast<std::uint32_t>((56 - 0.5) * 8 - mouth));
  EXPECT_EQ(bite_motion(bite, 60, 300, 200, area).first, static_cast<std::uint32_t>((40 - 0.5) * 8 - mouth));
  EXPECT_EQ(bite_motion(bite, 68, 300, 200, area).first, static_cast<std::uint32_t>(std::round((40 - 0.5) * 8 - mouth - 7.68)));
}

TEST(PetMotion, SweepPassesEachColumnOnce) {
  PendingBite bite{.col = 40, .row = 10, .reach = 0, .mouth_left = 0, .state = PendingBite::kSweeping};
  using Range = std::optional<std::pair<std::uint16_t, std::uint16_t>>;
  EXPECT_EQ(bite_sweep(bite, 16, 30), std::nullopt);  // not before sub 17
  EXPECT_EQ(bite_sweep(bite, 17, 20), std::nullopt);  // not reached the first column yet
  EXPECT_EQ(bite_sweep(bite, 18, 24), (Range{{24, 24}}));
  EXPECT_EQ(bite_sweep(bite, 19, 24), std::nullopt);
  EXPECT_EQ(bite_sweep(bite, 30, 33), (Range{{25, 33}}));
  EXPECT_EQ(bite_sweep(bite, 31, 30), std::nullopt);  // never backwards
  EXPECT_EQ(bite_sweep(bite, 50, 90), (Range{{34, 55}}));
  EXPECT_EQ(bite_sweep(bite, 60, 10), (Range{{56, 56}}));
  EXPECT_EQ(bite.reach, 33);
  EXPECT_EQ(bite_sweep(bite, 70, 10), std::nullopt);

  PendingBite left{.col = 40, .row = 10, .reach = 0, .mouth_left = 1, .state = PendingBite::kSweeping};
  EXPECT_EQ(bite_sweep(left, 20, 50), (Range{{50, 56}}));
  EXPECT_EQ(bite_sweep(left, 60, 0), (Range{{24, 49}}));

  PendingBite edge{.col = 5, .row = 10, .reach = 0, .mouth_left = 1, .state = PendingBite::kSweeping};
  EXPECT_EQ(bite_sweep(edge, 60, 0), (Range{{1, 21}}));
  PendingBite single{.col = 40, .row = 10, .reach = 0, .mouth_left = 0, .state = PendingBite::kSingle};
  EXPECT_EQ(bite_sweep(single, 60, 40), std::nullopt);
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
