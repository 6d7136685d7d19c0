// The pet's pictures through render's Sixel encoder, decoded, beside the
// pet's own encoder: the same pixels drawn with the same colour registers,
// the same pixels left alone, colours no further from the sprite's.

#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/render/sixel_picture.hpp"
#include "vantok/test_support/sixel_image.hpp"
#include "wavelorn_pet/animation/embedded_frames.hpp"
#include "wavelorn_pet/animation/sprite.hpp"
#include "wavelorn_pet/pet/fish.hpp"
#include "wavelorn_pet/pet/sixel.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

struct PetPictureCase {
  std::string name;
  std::uint32_t width;
  std::vector<std::uint8_t> rgba;
  std::uint16_t x_offset, y_offset;
};

std::vector<PetPictureCase> pet_pictures() {
  std::vector<PetPictureCase> out;
  const std::pair<std::uint16_t, std::uint16_t> offsets[] = {{0, 0}, {5, 11}, {7, 2}};
  std::size_t turn = 0;
  for (const std::uint32_t size : {48u, 120u, 192u}) {
    for (std::size_t frame = 0; frame < kFrameCount; ++frame) {
      for (const bool mirror : {false, true}) {
        const auto [x, y] = offsets[turn++ % 3];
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

double distance(std::uint8_t a, double ideal) { return std::abs(a - ideal); }

TEST(PetSixelPictures, RenderEncoderDrawsThePetsPixels) {
  std::size_t old_total = 0, new_total = 0;
  for (const PetPictureCase& c : pet_pictures()) {
    std::string old_bytes;
    encode_sixel_picture(old_bytes, c.width, c.rgba, c.x_offset, c.y_offset);
    const auto new_bytes =
        render::encode_sixel_rgba(static_cast<std::uint16_t>(c.width), c.rgba, {c.x_offset, c.y_offset});
    ASSERT_TRUE(new_bytes) << c.name;
    old_total += old_bytes.size();
    new_total += new_bytes->size();
    std::printf("%s: %zu -> %zu bytes\n", c.name.c_str(), old_bytes.size(), new_bytes->size());
    const auto before = test_support::decode_sixel_image(old_bytes);
    const auto after = test_support::decode_sixel_image(std::string_view(
        reinterpret_cast<const char*>(new_bytes->data()), new_bytes->size()));
    ASSERT_TRUE(before && after) << c.name;
    EXPECT_TRUE(after->clear_background) << c.name;
    ASSERT_EQ(after->width, before->width) << c.name;
    ASSERT_EQ(after->height, before->height) << c.name;
    EXPECT_EQ(after->registers, before->registers) << c.name;
    for (const auto& [reg, colour] : after->colours) {
      const double ideal[3] = {(reg >> 5) * 255.0 / 7, ((reg >> 2) & 7) * 255.0 / 7, (reg & 3) * 255.0 / 3};
      for (int k = 0; k < 3; ++k) {
        EXPECT_LE(distance(colour[k], ideal[k]), distance(before->colours.at(reg)[k], ideal[k])) << c.name;
      }
    }
  }
  std::printf("all pictures: %zu -> %zu bytes\n", old_total, new_total);
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
