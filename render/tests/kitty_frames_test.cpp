// Kitty frames as a terminal receives them: every picture arrives as a PNG
// file of the pixels it shows; a picture the terminal holds is placed
// again, not sent; after a resize everything is sent again.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "raster_fixtures.hpp"
#include "renderer_fixtures.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/test_support/picture_screen.hpp"

namespace vantok::render {
namespace {

using testing::Painter;

constexpr CellPixels kFrameCell{4, 2};

// A picture with a different colour in every pixel, width x height.
Raster gradient(std::uint32_t width, std::uint32_t height, std::uint8_t shade) {
  std::vector<Rgb> pixels;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      pixels.push_back({static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 13), shade});
    }
  }
  return *Raster::from_pixels(width, height, {}, std::move(pixels));
}

// RGBA of the raster's pixels, row by row.
std::vector<std::uint8_t> rgba_of(const Raster& raster) {
  std::vector<std::uint8_t> out;
  for (const Rgb& p : raster.pixels()) out.insert(out.end(), {p.r, p.g, p.b, 255});
  return out;
}

struct KittyTerminal {
  std::string bytes;
  test_support::PictureScreen screen{8, 12, kFrameCell.width, kFrameCell.height};
  Renderer<Painter> renderer = RenderBuilder()
                                   .size(12, 8)
                                   .alt_screen(true)
                                   .raster_request(RasterRequest::fullscreen_session(RasterSupport::kitty(kFrameCell)))
                                   .build_render(Painter{}, TerminalWriter(bytes));

  // Draws the raster over columns x rows cells at (x, y), renders and feeds
  // the frame to the screen; returns the frame's bytes.
  std::string frame(const Raster& raster, std::uint16_t x, std::uint16_t y, std::uint16_t columns,
                    std::uint16_t rows) {
    renderer.content().paint = [=](Chunk& chunk) -> RenderResult<void> {
      for (std::uint16_t r = 0; r < rows; ++r) {
        for (std::uint16_t c = 0; c < columns; ++c) {
          if (auto set = chunk.set_raster(x + c, y + r, testing::fragment_of(raster, columns, rows, c, r)); !set) {
            return set;
          }
        }
      }
      return {};
    };
    bytes.clear();
    EXPECT_TRUE(renderer.render());
    screen.feed(bytes);
    return bytes;
  }

  // The pixels of the image placed at (row, column).
  std::vector<std::uint8_t> shown_at(int row, int column) const {
    for (const test_support::PlacedPicture& p : screen.pictures()) {
      if (p.row != row || p.column != column) continue;
      const auto found = screen.kitty_images().find(p.image);
      if (found != screen.kitty_images().end()) return found->second.bytes;
    }
    return {};
  }
};

TEST(KittyFrames, PicturesArriveAsPngFilesOfTheirPixels) {
  KittyTerminal terminal;
  const Raster first = gradient(4 * kFrameCell.width, 3 * kFrameCell.height, 40);
  const std::string bytes = terminal.frame(first, 2, 1, 4, 3);
  EXPECT_EQ(testing::count(bytes, "\x1b_Ga=t,f=100,t=d,"), 1u) << bytes;
  EXPECT_EQ(testing::count(bytes, "\x1b_Ga=t,"), 1u);
  EXPECT_EQ(terminal.shown_at(1, 2), rgba_of(first));

  const Raster turned = gradient(4 * kFrameCell.width, 3 * kFrameCell.height, 200);
  terminal.frame(turned, 2, 1, 4, 3);
  EXPECT_EQ(terminal.screen.kitty_transmissions(), 2);
  EXPECT_EQ(terminal.shown_at(1, 2), rgba_of(turned));
  EXPECT_EQ(terminal.screen.kitty_images().size(), 1u) << "the first picture was deleted";
}

// A plot drawn again each frame is a new raster with the same pixels: the
// terminal keeps showing the image it has; moved, it is placed again.
TEST(KittyFrames, UnchangedPixelsArePlacedNotSent) {
  KittyTerminal terminal;
  terminal.frame(gradient(16, 6, 90), 0, 0, 4, 3);
  ASSERT_EQ(terminal.screen.kitty_transmissions(), 1);

  EXPECT_EQ(terminal.frame(gradient(16, 6, 90), 0, 0, 4, 3), "");
  const std::string moved = terminal.frame(gradient(16, 6, 90), 5, 2, 4, 3);
  EXPECT_EQ(testing::count(moved, "a=t,"), 0u) << moved;
  EXPECT_EQ(testing::count(moved, "a=p,"), 1u) << moved;
  EXPECT_EQ(terminal.screen.kitty_transmissions(), 1);
  EXPECT_EQ(terminal.shown_at(2, 5), rgba_of(gradient(16, 6, 90)));
  EXPECT_EQ(terminal.screen.pictures().size(), 1u) << "the old placement was deleted";
}

// A resize may have cleared the terminal's images: the next frame sends its
// pictures again under new ids.
TEST(KittyFrames, AfterAResizeEveryPictureIsSentAgain) {
  KittyTerminal terminal;
  const Raster picture = gradient(16, 6, 10);
  terminal.frame(picture, 0, 0, 4, 3);
  terminal.renderer.buffer().resize(11, 8);
  const std::string again = terminal.frame(picture, 0, 0, 4, 3);
  EXPECT_EQ(testing::count(again, "a=t,"), 1u) << again;
  EXPECT_EQ(terminal.screen.kitty_transmissions(), 2);
  EXPECT_EQ(terminal.shown_at(0, 0), rgba_of(picture));
  EXPECT_EQ(terminal.screen.kitty_images().size(), 1u);
}

}  // namespace
}  // namespace vantok::render
