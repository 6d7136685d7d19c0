// The pet's embedded artwork: every frame decodes, and the frames carry the
// geometry the mouth, the swallow and the fish in hand are placed by.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <thread>
#include <vector>

#include "vantok/render/panic.hpp"
#include "wavelorn_pet/animation/embedded_frames.hpp"
#include "wavelorn_pet/animation/frame_image.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Only full alpha counts, so a half-transparent edge pixel is not opaque. An anchor must lie
// inside the figure, not on its soft rim.
bool opaque(std::size_t frame, std::uint32_t x, std::uint32_t y) { return sprite_pixel(frame, x, y)[3] == 255; }

TEST(PetFrames, EveryFrameDecodesToATransparentSquareWithAFigure) {
  for (std::size_t frame = 0; frame < kFrameCount; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<std::uint8_t>& pixels = frame_image(frame);
    ASSERT_EQ(pixels.size(), 320u * 320u * 4u);
    for (const auto& [x, y] : {std::pair{0u, 0u}, {319u, 0u}, {0u, 319u}, {319u, 319u}}) {
      EXPECT_EQ(sprite_pixel(frame, x, y), (Rgba{0, 0, 0, 0}));
    }
    std::size_t solid = 0;
    // Pixels are four bytes with alpha last, so starting at 3 and stepping by 4 reads the alpha
    // bytes alone.
    for (std::size_t i = 3; i < pixels.size(); i += 4) solid += pixels[i] == 255 ? 1 : 0;
    EXPECT_GT(solid, 5000u);
  }
}

TEST(PetFrames, AnchorsLieOnTheFigure) {
  EXPECT_TRUE(opaque(19, 159, 175)) << "the standing mouth";
  EXPECT_TRUE(opaque(31, 280, 194)) << "the whale's mouth";
  EXPECT_TRUE(opaque(31, 235, 180)) << "the swallow line's colour";
  for (std::uint32_t y = 162; y <= 184; ++y) EXPECT_TRUE(opaque(31, 220, y)) << "throat at y " << y;
  EXPECT_TRUE(opaque(31, 221, 194));
  for (std::uint32_t x = 203; x <= 227; ++x) {
    for (std::uint32_t y = 194; y <= 206; ++y) EXPECT_TRUE(opaque(31, x, y)) << "blush at " << x << "," << y;
  }
  // The upper lip's curve, 190 at its ends and 196 in the middle.
  for (std::uint32_t x = 249; x <= 275; ++x) {
    // The subtraction is done in double, so columns left of 262 do not wrap the unsigned x. At x
    // 255 the curve gives (1 - 49/169) * 6 + 190 = 194.26, which rounds to row 194.
    const double lip = std::max(1.0 - ((x - 262.0) / 13.0) * ((x - 262.0) / 13.0), 0.0) * 6.0 + 190.0;
    EXPECT_TRUE(opaque(31, x, static_cast<std::uint32_t>(std::lround(lip)))) << "lip at x " << x;
  }
  // The swallow line shows against the throat.
  EXPECT_NE(sprite_pixel(31, 235, 180), sprite_pixel(31, 220, 180));
}

TEST(PetFrames, EatingFramesHoldTheFishWhereItLands) {
  // The hands: skin-coloured pixels left of the face in the fish's area.
  const Rgba skin = sprite_pixel(19, 160, 160);
  for (const std::size_t frame : {48u, 42u, 50u, 49u}) {
    std::size_t hand = 0;
    for (std::uint32_t y = 160; y <= 228; ++y) {
      // The colour must match exactly. The block with x from 112 and y up to 190 is left out, so
      // skin there cannot pass for a hand.
      for (std::uint32_t x = 90; x < 160; ++x) hand += sprite_pixel(frame, x, y) == skin && (y > 190 || x < 112) ? 1 : 0;
    }
    EXPECT_GT(hand, 60u) << "frame " << frame;
  }
}

TEST(PetFrames, DecodesOnceAcrossThreads) {
  std::vector<const std::vector<std::uint8_t>*> seen(4);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start, so each writes its own element without
  // a lock. The index is captured by value because the loop goes on changing it. Equal addresses
  // then show that all callers got the same decoded image.
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = &frame_image(7); });
  for (std::thread& t : threads) t.join();
  for (const auto* image : seen) EXPECT_EQ(image, seen.front());
}

// Returns a text in either case, so a decode that wrongly succeeds shows up as a mismatch with "no
// panic".
std::string panic_message(std::span<const std::uint8_t> png) {
  try {
    decode_frame_png(png);
  } catch (const vantok::Panic& p) {
    return p.message();
  }
  return "no panic";
}

TEST(PetFrames, BrokenPngIsAnInternalError) {
  const std::span<const std::uint8_t> good = embedded_frame_png(19);
  const std::vector<std::uint8_t> garbage(100, 0x42);
  EXPECT_EQ(panic_message(garbage), "embedded animation PNG");
  // Twenty bytes hold the 8-byte signature, the chunk's length and type, and only the width of the
  // image header.
  EXPECT_EQ(panic_message(good.first(20)), "embedded animation PNG");  // a cut header
  // Intact header, image data cut short.
  EXPECT_EQ(panic_message(good.first(good.size() / 2)), "embedded animation pixels");
  EXPECT_EQ(decode_frame_png(good), frame_image(19));
}

TEST(PetFrames, OutOfRangeIsAnInternalError) {
  EXPECT_THROW(frame_image(74), vantok::Panic);
  // Column 320 needs its own check: in a row-major buffer, index 0 * 320 + 320 is still valid and
  // would quietly give the first pixel of row 1.
  EXPECT_THROW(sprite_pixel(19, 320, 0), vantok::Panic);
  EXPECT_THROW(sprite_pixel(19, 0, 320), vantok::Panic);
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
