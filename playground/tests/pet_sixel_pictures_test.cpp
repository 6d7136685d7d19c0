// The pet's pictures as Sixel images, decoded: every pixel of half alpha or
// more drawn in its fixed-palette register, every other pixel and the offset's
// margin left as the screen shows them.

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/render/sixel.hpp"
#include "vantok/render/sixel_picture.hpp"
#include "vantok/test_support/sixel_image.hpp"
#include "wavelorn_pet/animation/embedded_frames.hpp"
#include "wavelorn_pet/animation/sprite.hpp"
#include "wavelorn_pet/pet/fish.hpp"
#include "wavelorn_pet/pet/pet.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// One picture to encode. There is no height field: `expect_shows` works it out as rgba.size() / 4
// / width, so `rgba` must hold whole rows of four bytes a pixel. `name` is only used to identify
// the picture in failure messages.
struct PetPictureCase {
  std::string name;
  std::uint32_t width;
  std::vector<std::uint8_t> rgba;
  std::uint16_t x_offset, y_offset;
};

// Every frame both ways at the smallest, a middle and the largest size, with
// the fish in hand, during the swallow, and the treat at its sizes.
std::vector<PetPictureCase> pet_pictures() {
  std::vector<PetPictureCase> out;
  const std::pair<std::uint16_t, std::uint16_t> offsets[] = {{0, 0}, {5, 11}, {7, 2}};
  std::size_t turn = 0;
  for (const std::uint32_t size : {48u, 120u, 192u}) {
    for (std::size_t frame = 0; frame < kFrameCount; ++frame) {
      for (const bool mirror : {false, true}) {
        const auto [x, y] = offsets[turn++ % 3];
        // `turn` runs on across frames and sizes, so the offsets keep rotating: frame 0 gets {0,
        // 0}, its mirror {5, 11}, frame 1 {7, 2} and its mirror {0, 0} again. With two pictures a
        // frame and three offsets, any three frames in a row give both directions every offset.
        out.push_back({"frame " + std::to_string(frame) + (mirror ? " mirrored" : "") + " at " + std::to_string(size),
                       size, compose_sprite(frame, size, mirror, std::nullopt, std::nullopt), x, y});
      }
    }
    for (std::uint16_t counter = 0; counter < 16; counter += 5) {
      out.push_back({"fish in hand " + std::to_string(counter), size,
                     compose_sprite(19, size, false, fish_in_hand(counter), std::nullopt), 3, 9});
    }
    for (std::uint32_t sub = 13; sub < 75; sub += 20) {
      out.push_back({"swallow " + std::to_string(sub), size,
                     compose_sprite(19, size, true, std::nullopt, gulp_envelope(sub)), 1, 4});
    }
  }
  for (const auto& [w, h] : {std::pair{24u, 12u}, std::pair{36u, 18u}, std::pair{48u, 24u}}) {
    out.push_back({"treat " + std::to_string(w), w, fish_image(w, h), 0, 0});
  }
  return out;
}

// The view copies nothing, so the vector must outlive it.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The decoded image shows the picture at the offset and nothing else, in
// colours within rounding of the 3-3-2 palette's.
void expect_shows(std::string_view sixel, std::uint32_t width, std::span<const std::uint8_t> rgba,
                  std::uint16_t x_offset, std::uint16_t y_offset, const std::string& name) {
  // The ASSERTs here leave only this function, so a picture that fails to decode is reported and
  // the caller goes on to its next one.
  const auto image = test_support::decode_sixel_image(sixel);
  ASSERT_TRUE(image) << name;
  EXPECT_TRUE(image->clear_background) << name;
  const std::size_t height = rgba.size() / 4 / width;
  // The size must be exact: a 48 pixel square at {5, 11} has to decode as 53 by 59, although Sixel
  // bands are six rows high and the tenth one reaches row 60.
  ASSERT_EQ(image->width, x_offset + width) << name;
  ASSERT_EQ(image->height, y_offset + height) << name;
  std::size_t wrong = 0;
  for (std::size_t y = 0; y < image->height; ++y) {
    for (std::size_t x = 0; x < image->width; ++x) {
      int expected = test_support::SixelImage::kNone;
      // This test comes before the subtractions below, which are unsigned and would wrap inside
      // the margin. For width 48 at {5, 11}, pixel 6,12 reads byte (1 * 48 + 1) * 4 = 196.
      if (x >= x_offset && y >= y_offset) {
        const std::uint8_t* p = &rgba[((y - y_offset) * width + (x - x_offset)) * 4];
        if (p[3] >= 128) expected = render::sixel_palette_index({p[0], p[1], p[2]});
      }
      // `wrong` goes up on every mismatch, but only the first is described, so a badly broken
      // picture doesn't flood the log. The total shows up in the check after the loops.
      if (image->at(x, y) != expected && wrong++ == 0) {
        ADD_FAILURE() << name << ": pixel " << x << "," << y << " shows " << image->at(x, y) << ", not " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0u) << name;
  for (const auto& [reg, colour] : image->colours) {
    // The register number holds the colour as three bits of red, three of green and two of blue:
    // 182 is 5, 5, 2, or about 182, 182, 170. Sixel states channels in whole percent, steps of
    // 2.55, so rounding alone can shift a value by about 1.3, within the tolerance of 2.
    const double ideal[3] = {(reg >> 5) * 255.0 / 7, ((reg >> 2) & 7) * 255.0 / 7, (reg & 3) * 255.0 / 3};
    for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(colour[k] - ideal[k]), 2.0) << name << " register " << reg;
  }
}

TEST(PetSixelPictures, EveryPictureDecodesToItsPixels) {
  for (const PetPictureCase& c : pet_pictures()) {
    const auto bytes =
        render::encode_sixel_rgba(static_cast<std::uint16_t>(c.width), c.rgba, {c.x_offset, c.y_offset});
    ASSERT_TRUE(bytes) << c.name;
    expect_shows(as_text(*bytes), c.width, c.rgba, c.x_offset, c.y_offset, c.name);
  }
}

// The image a frame's output draws at a cell: the cell and the Sixel after it.
struct DrawnImage {
  int row = 0, col = 0;
  std::string_view sixel;
};

std::optional<DrawnImage> first_image(std::string_view out) {
  const std::size_t dcs = out.find("\x1bP");
  // Searching backwards from the image finds the control sequence nearest before it, which has to
  // be the cursor move that places it.
  const std::size_t cup = out.rfind("\x1b[", dcs);
  if (dcs == std::string_view::npos || cup == std::string_view::npos) return std::nullopt;
  DrawnImage image;
  // The copy into a string gives sscanf the terminating null that a view lacks. A sequence without
  // two numbers yields no image.
  if (std::sscanf(std::string(out.substr(cup, dcs - cup)).c_str(), "\x1b[%d;%dH", &image.row, &image.col) != 2) {
    return std::nullopt;
  }
  // The view runs to the end of `out`, past the image itself, and is valid only until `out`
  // changes.
  image.sixel = out.substr(dcs);
  return image;
}

TEST(PetSixelPictures, TheSwimmingPetAndItsTreatShowTheirPixels) {
  static const Pack replies;
  Pet pet = Pet::create(replies, {PetFeature::Roam, PetFeature::Mouse}, false);
  std::string out;
  std::size_t drawn = 0, shifted_right = 0, shifted_down = 0;
  for (std::uint64_t frame = 0; frame < 400; ++frame) {
    // The chase is set up again as soon as it falls idle, so the pet keeps getting a target: 2
    // when it is right of column 40, otherwise 78.
    if (pet.animation.chase_state == PetAnimation::kIdle) {
      // Across the screen and back, by the pixel, up and down too.
      pet.animation.chase_state = PetAnimation::kActive;
      pet.animation.chase_col = pet.animation.x > 40 ? 2 : 78;
      pet.animation.chase_row = 12;
    }
    out.clear();
    ASSERT_TRUE(pet.update(frame, 80, 24, 10, 20, tui::Instant{} + std::chrono::milliseconds(frame * 33), out));
    const auto image = first_image(out);
    // A frame may write no picture. The counts after the loop make sure that enough frames were
    // compared and that some had a shift in each direction.
    if (!image) continue;
    ASSERT_TRUE(pet.drawn_sprite);
    // The pet's own record of what it drew is the reference: the cell, size, offset and pixels
    // must all match what the output decodes to.
    const DrawnSprite& s = *pet.drawn_sprite;
    EXPECT_EQ(image->row, s.row);
    EXPECT_EQ(image->col, s.col);
    expect_shows(image->sixel, s.size, *s.pixels, s.x_offset, s.y_offset, "frame " + std::to_string(frame));
    ++drawn;
    shifted_right += s.x_offset != 0;
    shifted_down += s.y_offset != 0;
  }
  EXPECT_GT(drawn, 30u);
  EXPECT_GT(shifted_right, 0u);
  EXPECT_GT(shifted_down, 0u);

  // Two columns of 10 pixels are narrower than even a 24 pixel treat. The expected pixels are
  // built from the size the placement returned, so the check holds whatever size it picks.
  for (const std::uint16_t cols : {2, 80}) {
    const FishPlacement fish = fish_placement(20, 12, cols, 24, 10, 20, 6);
    out.clear();
    ASSERT_TRUE(draw_fish(fish, nullptr, out));
    const auto image = first_image(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->row, fish.row);
    EXPECT_EQ(image->col, fish.col);
    expect_shows(image->sixel, fish.width, fish_image(fish.width, fish.height), 0, 0, "treat");
  }
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
