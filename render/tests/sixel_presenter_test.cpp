#include "vantok/render/sixel_presenter.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "raster_fixtures.hpp"
#include "vantok/test_support/sixel_image.hpp"

namespace vantok::render {
namespace {

using testing::fragment_of;
using testing::text;

RasterCapabilities verified(std::uint16_t w, std::uint16_t h) { return {CellPixels{w, h}, true, true, true, true}; }

using testing::kRed;

// The bands' reach below the content, and never less than one line: a
// picture ending on the screen's last line scrolls xterm's screen.
TEST(SixelPresenter, InlinePaddingLinesFollowTheCellHeight) {
  Buffer buffer(4, 2);
  ASSERT_TRUE(buffer.set_raster(0, 0, testing::solid_cell(kRed)));
  for (auto [height, lines] : {std::pair{1, 5}, {2, 2}, {16, 1}, {17, 1}, {18, 1}, {12, 1}, {24, 1}, {6, 1}, {5, 1}}) {
    SixelPresenter presenter(verified(8, static_cast<std::uint16_t>(height)), false);
    auto padding = presenter.validate_inline(buffer);
    ASSERT_TRUE(padding) << height;
    EXPECT_EQ(*padding, lines) << height;
  }
}

TEST(SixelPresenter, PolicyMessagesInOrder) {
  Buffer raster(4, 2);
  ASSERT_TRUE(raster.set_raster(0, 0, testing::solid_cell(kRed)));
  struct Case {
    RasterCapabilities caps;
    bool inline_mode, alt_screen, append_newline;
    std::string_view message;
  } cases[] = {
      {{}, true, false, false, "Sixel support is unknown or unavailable"},
      {{CellPixels{8, 16}, true, true, false, true}, true, false, false,
       "inline Sixel requires verified EL 2 graphics erasure and graphics following text scrolling"},
      {{CellPixels{8, 16}, true, true, true, false}, true, false, false,
       "graphics erase, palette, and non-scrolling behavior have not been verified"},
      {{}, false, false, false, "native Sixel requires inline mode or an alternate screen"},
      {{CellPixels{8, 16}, true, false, true, true}, false, true, false,
       "graphics erase, palette, and non-scrolling behavior have not been verified"},
      {{std::nullopt, true, true, true, true}, false, true, false,
       "native Sixel requires RasterCapabilities.cell_pixels: set Some(CellPixels { width, height }) explicitly or "
       "call CellPixels::probe before starting input"},
      {verified(1024, 65), true, false, false,
       "unsupported cell pixels 1024x65: dimensions must be 1..=1024 and area <=65536; use actual physical pixels "
       "per character cell, not terminal columns x rows"},
      {verified(8, 16), true, false, true, "native Sixel does not support appended-newline output"},
      {verified(8, 16), false, true, true, "native Sixel does not support appended-newline output"},
  };
  for (const Case& c : cases) {
    SixelPresenter presenter(c.caps, c.alt_screen);
    auto plan = presenter.prepare(raster, 0, 0, c.inline_mode, c.append_newline, false);
    ASSERT_FALSE(plan) << c.message;
    EXPECT_EQ(plan.error().kind(), IoError::Kind::Unsupported);
    EXPECT_EQ(plan.error().message(), c.message);
  }

  // Without raster content nothing is checked and nothing is drawn.
  SixelPresenter unverified({}, false);
  Buffer text_only(4, 2);
  auto plan = unverified.prepare(text_only, 0, 0, true, true, false);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->tiles.empty());
  EXPECT_FALSE(plan->has_raster || plan->raster_active || plan->erase);

  text_only.mark_raster_composition();
  EXPECT_EQ(unverified.prepare(text_only, 0, 0, true, false, false).error().message(),
            "Sixel raster output does not support this visual composition");
  EXPECT_EQ(unverified.validate_inline(text_only).error().message(),
            "Sixel raster output does not support this visual composition");
}

// A full screen's tiles are lifted so that their bands end inside it, and
// above its last line: a picture that reaches the last line scrolls xterm.
TEST(SixelPresenter, FullscreenLiftsTilesSoBandsNeverScroll) {
  const struct {
    std::uint16_t cell_height, row;
    std::optional<std::uint16_t> drawn_from;  // absent: too short
    std::uint16_t picture_height = 0;
  } cases[] = {
      {16, 21, 21, 16},  {16, 22, 20, 48},  {16, 23, std::nullopt}, {17, 21, 21, 17}, {17, 22, 17, 102},
      {17, 23, std::nullopt}, {18, 22, 22, 18}, {18, 23, std::nullopt}, {2, 21, 19, 6}, {2, 22, std::nullopt},
  };
  constexpr std::uint16_t kRows = 24;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "cell height " << c.cell_height << ", row " << c.row);
    SixelPresenter presenter(verified(8, c.cell_height), true);
    Buffer buffer(3, kRows);
    ASSERT_TRUE(buffer.set_raster(1, c.row, testing::solid_cell(kRed, 8, c.cell_height)));
    auto plan = presenter.prepare(buffer, 0, 0, false, false, false);
    if (!c.drawn_from) {
      ASSERT_FALSE(plan);
      EXPECT_EQ(plan.error().message(),
                "fullscreen viewport is too short to position a complete Sixel band without scrolling");
      continue;
    }
    ASSERT_TRUE(plan) << plan.error().message();
    ASSERT_EQ(plan->tiles.size(), 1u);
    EXPECT_EQ(plan->tiles[0].column, 1);
    EXPECT_EQ(plan->tiles[0].row, *c.drawn_from);
    const std::string bytes = text(*plan->tiles[0].bytes);
    EXPECT_TRUE(bytes.starts_with(fmt::format("\x1bP7;1;0q\"1;1;8;{}#", c.picture_height))) << bytes.substr(0, 20);
    // Its bands, whole, end above the last line.
    const unsigned bands = (c.picture_height + 5u) / 6u;
    EXPECT_EQ(testing::count(bytes, "-"), bands - 1);
    EXPECT_LE(*c.drawn_from * c.cell_height + bands * 6u, (kRows - 1u) * c.cell_height);
  }

  SixelPresenter presenter(verified(8, 16), true);
  for (std::uint16_t rows : {1, 2}) {
    Buffer short_screen(3, rows);
    ASSERT_TRUE(short_screen.set_raster(0, 0, testing::solid_cell(kRed, 8, 16)));
    EXPECT_EQ(presenter.prepare(short_screen, 0, 0, false, false, false).error().message(),
              "fullscreen viewport is too short to position a complete Sixel band without scrolling")
        << rows;
  }
}

// Draws `raster` at (x, 0) over 2 x 1 cells, prepares and commits the frame.
struct SixelFrames {
  SixelPresenter presenter{verified(4, 6), true};
  Buffer buffer{6, 3};

  SixelPlan frame(const std::function<void(Buffer&)>& draw) {
    draw(buffer);
    auto plan = presenter.prepare(buffer, 0, 0, false, false, false);
    EXPECT_TRUE(plan) << plan.error().message();
    SixelPlan copy = *plan;
    presenter.mark_output_in_progress();
    presenter.accept(std::move(*plan));
    buffer.swap_frames();
    return copy;
  }
};

TEST(SixelPresenter, SendsOnlyChangedTilesAndErasesWhatLeft) {
  SixelFrames f;
  Raster image = *Raster::create(8, 6, kRed);
  const auto draw = [&](std::uint16_t x) {
    return [&, x](Buffer& b) { testing::place(b, image, x, 0, 2, 1); };
  };

  SixelPlan first = f.frame(draw(0));
  EXPECT_EQ(first.tiles.size(), 2u);
  EXPECT_FALSE(first.erase);
  EXPECT_TRUE(first.has_raster);

  SixelPlan same = f.frame(draw(0));
  EXPECT_TRUE(same.tiles.empty());
  EXPECT_FALSE(same.erase);

  // Text written next to the image does not resend it.
  SixelPlan with_text = f.frame([&](Buffer& b) {
    draw(0)(b);
    (void)b.set(4, 0, Stylized::from_text("x"), true);
  });
  EXPECT_TRUE(with_text.tiles.empty());

  // A new version: both cells hold new fragments, but only the first one's
  // picture changed. Its opaque tile covers the old image: nothing is erased.
  image.set_pixel(0, 0, {0, 0, 255});
  SixelPlan changed = f.frame(draw(0));
  ASSERT_EQ(changed.tiles.size(), 1u);
  EXPECT_EQ(changed.tiles[0].column, 0);
  EXPECT_FALSE(changed.erase);

  SixelPlan moved = f.frame(draw(1));  // cell (0, 0) lost its image
  EXPECT_TRUE(moved.erase);
  EXPECT_EQ(moved.tiles.size(), 2u);

  SixelPlan removed = f.frame([](Buffer&) {});
  EXPECT_TRUE(removed.erase);
  EXPECT_FALSE(removed.has_raster);
  EXPECT_TRUE(removed.tiles.empty());
  ASSERT_TRUE(removed.change_parameter.has_value());
  EXPECT_EQ(removed.change_parameter->height, 6);

  SixelPlan quiet = f.frame([](Buffer&) {});
  EXPECT_FALSE(quiet.erase);
  EXPECT_FALSE(quiet.change_parameter.has_value());
  EXPECT_EQ(f.presenter.tiles_written(), 5u);
}

// A raster redrawn every frame (a turning plot) with parts whose pictures
// stay the same: only the cells whose pictures changed are sent again, also
// when the picture changes back to one sent before.
TEST(SixelPresenter, ResendsOnlyCellsWhosePicturesChanged) {
  SixelFrames f;
  const auto frame_of = [&](Rgb left, Rgb right) {
    Raster image = *Raster::create(8, 6, kRed);
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 8; ++x) image.set_pixel(x, y, x < 4 ? left : right);
    }
    return f.frame([image](Buffer& b) { testing::place(b, image, 0, 0, 2, 1); });
  };
  const Rgb blue{0, 0, 255};
  const Rgb green{0, 255, 0};
  struct Step {
    Rgb left, right;
    std::vector<std::uint16_t> sent;
  };
  const std::vector<Step> steps{
      {kRed, blue, {0, 1}},   // the first frame draws everything
      {kRed, blue, {}},       // another raster, the same pictures
      {green, blue, {0}},     // the left picture changed
      {kRed, blue, {0}},      // and back again: the cached tile is sent
      {kRed, green, {1}},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    SixelPlan plan = frame_of(steps[i].left, steps[i].right);
    EXPECT_FALSE(plan.erase);
    std::vector<std::uint16_t> sent;
    for (const SixelTile& tile : plan.tiles) sent.push_back(tile.column);
    EXPECT_EQ(sent, steps[i].sent);
    ASSERT_EQ(plan.current.size(), 2u);
    for (const SixelCellFragment& cell : plan.current) EXPECT_NE(cell.shown, nullptr);
  }
  // A moved image still erases what the terminal showed under the cell it left.
  Raster image = *Raster::create(4, 6, kRed);
  SixelPlan moved = f.frame([&](Buffer& b) { testing::place(b, image, 1, 0, 1, 1); });
  EXPECT_TRUE(moved.erase);
  EXPECT_EQ(moved.tiles.size(), 1u);
}

TEST(SixelPresenter, UnacceptedOutputErasesNextFrame) {
  SixelFrames f;
  Raster image = *Raster::create(4, 6, kRed);
  f.frame([&](Buffer& b) { testing::place(b, image, 0, 0, 1, 1); });
  testing::place(f.buffer, image, 0, 0, 1, 1);
  f.presenter.mark_output_in_progress();  // written, but never accepted
  auto plan = f.presenter.prepare(f.buffer, 0, 0, false, false, false);
  ASSERT_TRUE(plan);
  EXPECT_TRUE(plan->erase);
  EXPECT_EQ(plan->tiles.size(), 1u);

  f.presenter.reset();
  EXPECT_FALSE(f.presenter.output_in_progress());
  EXPECT_TRUE(f.presenter.committed_tiles().empty());
}

TEST(SixelPresenter, AnchoredFragmentsAreTransparentAndTrackedByCells) {
  SixelFrames f;
  Raster image = *Raster::create(4, 6, kRed);
  SixelPlan first = f.frame([&](Buffer& b) { ASSERT_TRUE(b.anchor_raster(2, 1, fragment_of(image))); });
  EXPECT_TRUE(first.raster_active);
  ASSERT_EQ(first.tiles.size(), 1u);
  EXPECT_EQ(first.tiles[0].column, 2);

  SixelPlan same = f.frame([&](Buffer& b) { ASSERT_TRUE(b.anchor_raster(2, 1, fragment_of(image))); });
  EXPECT_TRUE(same.tiles.empty());
  EXPECT_TRUE(same.raster_active);

  SixelPlan gone = f.frame([](Buffer&) {});
  EXPECT_TRUE(gone.raster_active);  // the committed frame had anchors
  EXPECT_FALSE(gone.erase);         // no raster-layer tiles were on screen
}

}  // namespace
}  // namespace vantok::render

namespace vantok::render {
namespace {

// xterm redraws only its newest 16 images on a resize or an uncovered window:
// an inline frame sends each picture as one image (no larger than the 1000
// pixels xterm shows), made of exactly the pixels its cells' tiles show.
TEST(SixelPresenter, InlineFramesSendEachPictureAsFewImages) {
  struct Picture {
    std::uint16_t x, y, columns, rows;
  };
  struct Case {
    std::string_view name;
    std::uint16_t width;
    std::vector<Picture> pictures;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> images;  // where each image starts
  } cases[] = {
      {"one picture", 20, {{2, 1, 5, 3}}, {{2, 1}}},
      {"two side by side", 20, {{0, 0, 4, 2}, {4, 0, 4, 2}}, {{0, 0}, {4, 0}}},
      {"wider than xterm shows", 140, {{0, 0, 130, 1}}, {{0, 0}, {125, 0}}},
  };
  constexpr std::uint16_t kCellWidth = 8, kCellHeight = 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SixelPresenter presenter(verified(kCellWidth, kCellHeight), false);
    Buffer buffer(c.width, 4);
    std::vector<Raster> rasters;
    for (const Picture& p : c.pictures) {
      Raster image = *Raster::create(p.columns * 3u, p.rows * 5u, kRed);
      for (std::uint32_t y = 0; y < image.height(); ++y) {
        for (std::uint32_t x = 0; x < image.width(); ++x) {
          image.set_pixel(x, y, {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60), 128});
        }
      }
      testing::place(buffer, image, p.x, p.y, p.columns, p.rows);
      rasters.push_back(std::move(image));
    }
    auto plan = presenter.prepare(buffer, 0, 0, true, false, false);
    ASSERT_TRUE(plan) << plan.error().message();
    std::vector<std::pair<std::uint16_t, std::uint16_t>> starts;
    for (const SixelTile& tile : plan->tiles) {
      starts.emplace_back(tile.column, tile.row);
      const auto image = test_support::decode_sixel_image(text(*tile.bytes));
      ASSERT_TRUE(image);
      EXPECT_LE(image->width, 1000u);
      // Every pixel is the one the cell under it samples.
      for (std::size_t y = 0; y < image->height; ++y) {
        for (std::size_t x = 0; x < image->width; ++x) {
          const RasterFragment* cell = buffer.raster_at(static_cast<std::uint16_t>(tile.column + x / kCellWidth),
                                                        static_cast<std::uint16_t>(tile.row + y / kCellHeight));
          ASSERT_NE(cell, nullptr);
          const Rgb want = cell->sample(static_cast<std::uint32_t>(x % kCellWidth),
                                        static_cast<std::uint32_t>(y % kCellHeight), kCellWidth, kCellHeight)
                               .value_or(cell->background);
          ASSERT_EQ(image->at(x, y), sixel_palette_index(want)) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(starts, c.images);
    // The next frame, the same pictures in new rasters: nothing to send.
    for (const SixelCellFragment& cell : plan->current) EXPECT_NE(cell.shown, nullptr);
    presenter.accept(std::move(*plan));
    buffer.swap_frames();
    for (std::size_t i = 0; i < c.pictures.size(); ++i) {
      const Picture& p = c.pictures[i];
      Raster again = *Raster::create(rasters[i].width(), rasters[i].height(), kRed);
      for (std::uint32_t y = 0; y < again.height(); ++y) {
        for (std::uint32_t x = 0; x < again.width(); ++x) again.set_pixel(x, y, rasters[i].pixel(x, y));
      }
      testing::place(buffer, again, p.x, p.y, p.columns, p.rows);
    }
    auto next = presenter.prepare(buffer, 0, 0, true, false, false);
    ASSERT_TRUE(next) << next.error().message();
    EXPECT_TRUE(next->tiles.empty());
  }
}

}  // namespace
}  // namespace vantok::render
