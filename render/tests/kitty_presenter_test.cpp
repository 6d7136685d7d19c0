/*
 * Checks the exact escape sequences KittyPresenter produces for the rasters in a Buffer, and the
 * state it carries from one frame to the next. Frames runs the normal cycle of draw, prepare,
 * begin_write, commit and buffer swap, so a later frame is compared with the one before it. The
 * tests of interrupted writes and refusals call the presenter directly and leave steps out.
 * Placements and deletions are matched as text, while uploaded pictures are put together from
 * their chunks, decoded and compared by size or pixels.
 */
#include "vantok/render/kitty_presenter.hpp"

#include <set>
#include <string_view>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "raster_fixtures.hpp"
#include "vantok/test_support/kitty_payload.hpp"

namespace vantok::render {
namespace {

using testing::count;
using testing::fragment_of;
using testing::text;

using testing::kRed;

// Presenter and buffer live as long as the struct, so a second call of frame() sees the ids and
// placements the first one committed. A test that needs a clean start makes another Frames or
// resets both members.
struct Frames {
  KittyPresenter presenter;
  Buffer buffer;
  CellPixels cell;

  // With the default cell of 8 x 16 pixels, an area of 10 x 5 cells is 80 x 80 pixels; the
  // expected sizes in the tests follow from this product.
  Frames(std::uint16_t w, std::uint16_t h, CellPixels c = {8, 16}) : buffer(w, h), cell(c) {}

  // Prepares, "writes" and commits one frame; returns its output.
  KittyPlan frame(const std::function<void(Buffer&)>& draw, bool inline_mode = false, std::uint16_t rows = 1) {
    draw(buffer);
    auto plan = presenter.prepare(buffer, cell, 0, 0, inline_mode, rows);
    EXPECT_TRUE(plan) << plan.error().message();
    // commit takes the plan by move, so the copy for the caller has to be made before it.
    KittyPlan copy = *plan;
    presenter.begin_write(*plan);
    presenter.commit(std::move(*plan));
    // The swap comes after the commit: the frame just drawn becomes the previous one that the next
    // prepare compares with, and it must match what the presenter has recorded as placed.
    buffer.swap_frames();
    return copy;
  }
};

// For frames with a single picture: the map's value is the image id, and its key does not matter
// here.
std::uint32_t only_id(const KittyResidentMap& map) {
  EXPECT_EQ(map.size(), 1u);
  return map.begin()->second;
}

TEST(KittyPresenter, FirstFrameGolden) {
  // A cell of 2 x 1 pixels makes the 2 x 1 raster fill exactly one cell, so the whole output is
  // one upload and one placement.
  Frames f(6, 3, {2, 1});
  Raster image = *Raster::create(2, 1, kRed);
  KittyPlan plan = f.frame([&](Buffer& b) { ASSERT_TRUE(b.set_raster(2, 1, fragment_of(image))); });
  const std::uint32_t id = only_id(plan.next_resident);
  const std::string out = text(plan.output);
  const std::string header = fmt::format("\x1b_Ga=t,f=100,t=d,i={},q=2,m=0;", id);
  // Cell (2, 1) counts from zero and the terminal from one, hence row 2, column 3. The cursor is
  // saved with ESC 7 and restored with ESC 8. The literals are split before 7 and 8 because a hex
  // escape would otherwise take the digit in as part of its number.
  const std::string placement = fmt::format(
      "\x1b" "7\x1b[2;3H\x1b_Ga=p,i={0},p=1,x=0,y=0,w=2,h=1,c=1,r=1,z=1,C=1,q=2\x1b\\\x1b" "8", id);
  ASSERT_TRUE(out.starts_with(header)) << out;
  ASSERT_TRUE(out.ends_with(placement)) << out;
  const std::size_t end = out.find("\x1b\\", header.size());
  const auto picture = test_support::png_decoded(
      test_support::base64_decoded(std::string_view(out).substr(header.size(), end - header.size())));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->rgba, (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 0, 0, 255}));
  // The terminator is two bytes long, so this says that the placement follows the upload with
  // nothing in between.
  EXPECT_EQ(end + 2, out.size() - placement.size());
  EXPECT_TRUE(plan.has_raster);
  EXPECT_TRUE(plan.raster_active);
}

TEST(KittyPresenter, UnchangedFramesWriteNothing) {
  Frames f(10, 4);
  Raster image = *Raster::create(16, 16, kRed);
  // The same lambda draws both frames: a frame shows only what is drawn into it, so leaving the
  // raster out of the second one would delete it instead of keeping it.
  const auto draw = [&](Buffer& b) { testing::place(b, image, 1, 1, 3, 2); };
  KittyPlan first = f.frame(draw);
  EXPECT_EQ(count(text(first.output), "a=t,"), 1u);
  EXPECT_EQ(count(text(first.output), "a=p,"), 1u);  // 3 x 2 cells merge into one placement
  KittyPlan second = f.frame(draw);
  EXPECT_TRUE(second.output.empty());
  EXPECT_TRUE(second.raster_active);
  EXPECT_EQ(second.next_resident, first.next_resident);
  EXPECT_EQ(second.next_placements, first.next_placements);
}

TEST(KittyPresenter, MovedRasterIsPlacedAgainWithoutUpload) {
  Frames f(10, 4);
  Raster image = *Raster::create(16, 16, kRed);
  KittyPlan first = f.frame([&](Buffer& b) { testing::place(b, image, 1, 1, 2, 2); });
  const std::uint32_t id = only_id(first.next_resident);
  // One column to the right: cell (2, 1) becomes the cursor position 2;3 looked for below.
  KittyPlan moved = f.frame([&](Buffer& b) { testing::place(b, image, 2, 1, 2, 2); });
  const std::string out = text(moved.output);
  EXPECT_EQ(count(out, "a=t,"), 0u);
  EXPECT_EQ(count(out, "d=I"), 0u);
  // The new placement gets the next free number; then the old one goes.
  const auto placed = out.find(fmt::format("\x1b[2;3H\x1b_Ga=p,i={},p=2,", id));
  const auto deleted = out.find(fmt::format("\x1b_Ga=d,d=i,i={},p=1,q=2\x1b\\", id));
  ASSERT_NE(placed, std::string::npos) << out;
  ASSERT_NE(deleted, std::string::npos) << out;
  // With the new placement first, there is no moment at which the picture is missing from the
  // screen.
  EXPECT_LT(placed, deleted);
}

TEST(KittyPresenter, NewVersionUploadsUnderNewIdsAndDeletesOldOnesLast) {
  Frames f(10, 4);
  Raster image = *Raster::create(16, 16, kRed);
  const auto draw = [&](Buffer& b) { testing::place(b, image, 0, 0, 2, 2); };
  const std::uint32_t old_id = only_id(f.frame(draw).next_resident);
  // The same Raster object is drawn at the same cells, so the changed pixel alone must cause the
  // upload.
  image.set_pixel(3, 3, {0, 255, 0});
  KittyPlan changed = f.frame(draw);
  const std::uint32_t new_id = only_id(changed.next_resident);
  EXPECT_NE(new_id, old_id);
  const std::string out = text(changed.output);
  EXPECT_TRUE(out.starts_with(fmt::format("\x1b_Ga=t,f=100,t=d,i={},", new_id)));
  // The old picture stays up until its successor is uploaded and placed. Reusing the id would
  // replace the data under a picture still on the screen.
  EXPECT_TRUE(out.ends_with(fmt::format("\x1b_Ga=d,d=I,i={},q=2\x1b\\", old_id))) << out;
}

// The pictures a frame sends, decoded, in the order sent.
std::vector<test_support::DecodedPicture> sent_pictures(std::string_view out) {
  std::vector<test_support::DecodedPicture> pictures;
  std::string base64;
  for (std::size_t at = out.find("\x1b_G"); at != std::string_view::npos; at = out.find("\x1b_G", at + 1)) {
    const std::size_t end = out.find("\x1b\\", at);
    const std::string_view command = out.substr(at, end - at);
    // Continuation chunks carry no a=t, so they are recognised by a payload already begun. With
    // nothing collected, a command that is not an upload is a placement or a deletion and is
    // passed over.
    if (!command.starts_with("\x1b_Ga=t,") && base64.empty()) continue;
    base64 += command.substr(command.find(';') + 1);
    // Only the last chunk has m=0, and the Base64 alphabet has no semicolon, so the payload cannot
    // match by chance. Decoding waits for this chunk because a PNG file may be spread over
    // several.
    if (command.find("m=0;") != std::string_view::npos) {
      auto picture = test_support::png_decoded(test_support::base64_decoded(base64));
      EXPECT_TRUE(picture);
      if (picture) pictures.push_back(std::move(*picture));
      base64.clear();
    }
  }
  return pictures;
}

// A raster at the area's own pixels: tiles of at most 512 pixels a side.
TEST(KittyPresenter, LargeAreasAreCutIntoTilesOfAtMost512Pixels) {
  Frames f(100, 40);
  Raster image = *Raster::create(800, 640, kRed);
  KittyPlan plan = f.frame([&](Buffer& b) { testing::place(b, image, 0, 0, 100, 40); });
  const std::string out = text(plan.output);
  EXPECT_EQ(plan.next_resident.size(), 4u);
  // A multiset, because the four tiles may be sent in any order. The area is 800 x 640 pixels: 800
  // is cut into 512 + 288 and 640 into 512 + 128.
  std::multiset<std::pair<std::uint32_t, std::uint32_t>> sizes;
  for (const auto& picture : sent_pictures(out)) sizes.emplace(picture.width, picture.height);
  EXPECT_EQ(sizes, (std::multiset<std::pair<std::uint32_t, std::uint32_t>>{{512, 512}, {288, 512}, {512, 128}, {288, 128}}));
  EXPECT_EQ(count(out, "a=p,"), 4u);
  // In cells of 8 x 16 pixels, 512 x 512 pixels are 64 columns and 32 rows, and the corner tile of
  // 288 x 128 is 36 columns and 8 rows.
  EXPECT_EQ(count(out, "w=512,h=512,c=64,r=32,"), 1u);
  EXPECT_EQ(count(out, "w=288,h=128,c=36,r=8,"), 1u);
}

// A raster smaller than its area goes out at its own size and kitty
// stretches it over the cells: the picture sent is the raster's pixels, and
// each placement shows the picture's pixels of its cells.
TEST(KittyPresenter, ASmallerRasterGoesAtItsOwnSizeForKittyToStretch) {
  std::vector<Rgb> pixels;
  for (std::uint8_t y = 0; y < 4; ++y) {
    // Each pixel gets its own colour, up to 200 red and 180 green, so a shifted, swapped or
    // resampled picture cannot compare equal.
    for (std::uint8_t x = 0; x < 6; ++x) pixels.push_back({static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 60), 9});
  }
  const Raster image = *Raster::from_pixels(6, 4, {}, std::move(pixels));
  std::vector<std::uint8_t> rgba;
  for (const Rgb& p : image.pixels()) rgba.insert(rgba.end(), {p.r, p.g, p.b, 255});

  // 3 x 2 cells of 4 x 4 pixels: two picture pixels a cell each way.
  Frames whole(5, 3, {4, 4});
  const std::string out = text(whole.frame([&](Buffer& b) { testing::place(b, image, 1, 1, 3, 2); }).output);
  const auto sent = sent_pictures(out);
  ASSERT_EQ(sent.size(), 1u) << out;
  EXPECT_EQ(sent[0].width, 6u);
  EXPECT_EQ(sent[0].height, 4u);
  EXPECT_EQ(sent[0].rgba, rgba);
  EXPECT_EQ(count(out, "a=p,"), 1u) << out;
  EXPECT_EQ(count(out, "x=0,y=0,w=6,h=4,c=3,r=2,"), 1u) << out;

  // The top middle cell covered: the rest is placed as three rectangles.
  Frames covered(5, 3, {4, 4});
  const std::string parts = text(covered.frame([&](Buffer& b) {
    for (std::uint16_t r = 0; r < 2; ++r) {
      for (std::uint16_t c = 0; c < 3; ++c) {
        if (r == 0 && c == 1) continue;
        // The fragment names its place in the full 3 x 2 area, so the cells left over keep showing
        // their own part of the picture although one is missing.
        ASSERT_TRUE(b.set_raster(1 + c, 1 + r, fragment_of(image, 3, 2, c, r)));
      }
    }
  }).output);
  EXPECT_EQ(count(parts, "a=p,"), 3u) << parts;
  // A cell shows 2 x 2 picture pixels, so column 2 starts at x=4 and row 1 at y=2. The hole splits
  // the top row into two single cells; the bottom row stays one rectangle of three.
  for (const char* part : {"x=0,y=0,w=2,h=2,c=1,r=1,", "x=4,y=0,w=2,h=2,c=1,r=1,", "x=0,y=2,w=6,h=2,c=3,r=1,"}) {
    EXPECT_EQ(count(parts, part), 1u) << part << " in " << parts;
  }
}

// How many picture pixels go out for an area: the raster's own where the fit
// enlarges it (at least one a cell), the area's terminal pixels elsewhere.
TEST(KittyPresenter, PicturesAreSentAtTheRastersOwnScale) {
  struct Case {
    std::string_view name;
    std::uint32_t width, height;
    RasterFit fit;
    std::uint16_t columns, rows;
    std::uint32_t sent_width, sent_height;
  } cases[] = {
      {"stretched up", 20, 30, RasterFit::Stretch, 10, 5, 20, 30},
      {"stretched down", 200, 30, RasterFit::Stretch, 10, 5, 80, 30},
      {"fewer pixels than cells", 4, 2, RasterFit::Stretch, 10, 5, 10, 5},
      {"contained, bars beside", 10, 10, RasterFit::Contain, 4, 1, 20, 10},
      {"native", 20, 30, RasterFit::Native, 10, 5, 80, 80},
      {"exact", 80, 80, RasterFit::Contain, 10, 5, 80, 80},
  };
  // The rule holds for each axis by itself: 200 x 30 in 80 x 80 pixels shrinks to 80 across but
  // keeps its 30 rows. Contained, 10 x 10 in 32 x 16 is enlarged 1.6 times, so the full width with
  // its bars is 32 / 1.6 = 20 picture pixels. A 4 x 2 raster over 10 x 5 cells is raised to 10 x
  // 5, as a cell cannot show less than one pixel.
  for (const Case& c : cases) {
    Frames f(12, 6, {8, 16});
    const Raster image = *Raster::create(c.width, c.height, kRed);
    const std::string out = text(f.frame([&](Buffer& b) {
      for (std::uint16_t r = 0; r < c.rows; ++r) {
        for (std::uint16_t col = 0; col < c.columns; ++col) {
          ASSERT_TRUE(b.set_raster(col, r, RasterFragment{image, c.columns, c.rows, col, r, c.fit, RasterAlign::Center,
                                                         RasterAlign::Center, {0, 0, 255}}));
        }
      }
    }).output);
    const auto sent = sent_pictures(out);
    ASSERT_EQ(sent.size(), 1u) << c.name;
    EXPECT_EQ(sent[0].width, c.sent_width) << c.name;
    EXPECT_EQ(sent[0].height, c.sent_height) << c.name;
    // One placement covers the whole area and shows the whole picture, bars included.
    EXPECT_EQ(count(out, fmt::format("w={},h={},c={},r={},", c.sent_width, c.sent_height, c.columns, c.rows)), 1u)
        << c.name << ": " << out;
  }
}

TEST(KittyPresenter, LayersGiveZIndices) {
  Frames f(6, 2, {2, 2});
  Raster a = *Raster::create(2, 2, kRed), b = *Raster::create(2, 2, {0, 0, 255}), c = *Raster::create(2, 2, {});
  KittyPlan plan = f.frame([&](Buffer& buf) {
    ASSERT_TRUE(buf.set_raster(0, 0, fragment_of(a)));
    // Both anchored rasters sit on the same cell, so they need different z values; sharing one
    // would leave their stacking undecided.
    ASSERT_TRUE(buf.anchor_raster(3, 1, fragment_of(b)));
    ASSERT_TRUE(buf.anchor_raster(3, 1, fragment_of(c)));
  });
  const std::string out = text(plan.output);
  EXPECT_EQ(count(out, ",z=1,C=1"), 1u);
  EXPECT_EQ(count(out, ",z=2,C=1"), 1u);
  EXPECT_EQ(count(out, ",z=3,C=1"), 1u);
}

TEST(KittyPresenter, InlinePlacementsMoveFromTheSavedCursor) {
  Frames f(6, 3, {2, 2});
  Raster image = *Raster::create(2, 2, kRed);
  // The inline frame is 3 rows high and the saved cursor stands on its last row. A raster in row 2
  // therefore needs only the column, 4 + 1 = 5.
  KittyPlan last_row = f.frame([&](Buffer& b) { ASSERT_TRUE(b.set_raster(4, 2, fragment_of(image))); }, true, 3);
  EXPECT_NE(text(last_row.output).find("\x1b" "8\x1b[5G\x1b_Ga=p,"), std::string::npos);
  // The presenter must not save the cursor itself in inline mode: that would overwrite the saved
  // position which its moves start from.
  EXPECT_EQ(count(text(last_row.output), "\x1b" "7"), 0u);

  // Both sides have to forget: the presenter its ids and placements, the buffer its previous
  // frame. The next output then holds no deletions and can end with the cursor restore.
  f.presenter.reset();
  f.buffer.drop_previous_frame();
  KittyPlan top_row = f.frame([&](Buffer& b) { ASSERT_TRUE(b.set_raster(0, 0, fragment_of(image))); }, true, 3);
  // From the last of 3 rows to row 0 it is 3 - 1 - 0 = 2 lines up, then column 1.
  EXPECT_NE(text(top_row.output).find("\x1b" "8\x1b[2F\x1b[1G\x1b_Ga=p,"), std::string::npos);
  EXPECT_TRUE(text(top_row.output).ends_with("\x1b" "8"));
}

TEST(KittyPresenter, FramesWithoutRastersDeleteWhatIsLeft) {
  Frames f(6, 3);
  Raster image = *Raster::create(8, 16, kRed);
  const std::uint32_t id = only_id(f.frame([&](Buffer& b) { testing::place(b, image, 0, 0, 1, 1); }).next_resident);
  KittyPlan empty = f.frame([](Buffer&) {});
  EXPECT_EQ(text(empty.output), fmt::format("\x1b_Ga=d,d=I,i={},q=2\x1b\\", id));
  EXPECT_FALSE(empty.has_raster);
  // The frame has no raster of its own but still has one to remove, so it counts as active; the
  // frame after it has neither.
  EXPECT_TRUE(empty.raster_active);
  EXPECT_FALSE(f.frame([](Buffer&) {}).raster_active);
}

TEST(KittyPresenter, WithoutPreviousFrameEverythingIsSentAgain) {
  Frames f(6, 3);
  Raster image = *Raster::create(8, 16, kRed);
  const auto draw = [&](Buffer& b) { testing::place(b, image, 0, 0, 1, 1); };
  const std::uint32_t old_id = only_id(f.frame(draw).next_resident);
  // The presenter still knows the old id. It no longer relies on that picture, but has to free it
  // once the new one is in place.
  f.buffer.drop_previous_frame();
  KittyPlan again = f.frame(draw);
  const std::string out = text(again.output);
  EXPECT_EQ(count(out, "a=t,"), 1u);
  EXPECT_NE(only_id(again.next_resident), old_id);
  EXPECT_TRUE(out.ends_with(fmt::format("\x1b_Ga=d,d=I,i={},q=2\x1b\\", old_id)));
}

TEST(KittyPresenter, ClearAfterAnInterruptedFrame) {
  // A presenter that has sent nothing has nothing to clean up, so not even the reset sequences are
  // written.
  KittyPresenter idle;
  std::vector<std::uint8_t> out;
  idle.clear(out);
  EXPECT_TRUE(out.empty());

  Frames f(6, 3);
  Raster image = *Raster::create(8, 16, kRed);
  const std::uint32_t committed =
      only_id(f.frame([&](Buffer& b) { testing::place(b, image, 0, 0, 1, 1); }).next_resident);
  Raster other = *Raster::create(8, 16, {0, 0, 255});
  // The first raster is unchanged since the committed frame and the second is new, which covers
  // both kinds of tile in the interrupted write.
  testing::place(f.buffer, image, 0, 0, 1, 1);
  testing::place(f.buffer, other, 1, 0, 1, 1);
  auto plan = f.presenter.prepare(f.buffer, f.cell, 0, 0, false, 1);
  ASSERT_TRUE(plan);
  f.presenter.begin_write(*plan);  // the write fails: no commit

  // The next frame trusts nothing: every tile is uploaded again.
  auto retry = f.presenter.prepare(f.buffer, f.cell, 0, 0, false, 1);
  ASSERT_TRUE(retry);
  EXPECT_EQ(count(text(retry->output), "a=t,"), 2u);
  EXPECT_EQ(count(text(retry->output), "d=I"), 0u);

  // A failing writer keeps the state so that the clear can be repeated.
  const ByteSink broken{[](std::span<const std::uint8_t>) -> std::expected<void, IoError> {
                          // This sink fails on its first write, so nothing of the clear can count
                          // as done.
                          return std::unexpected(IoError::from_os(EIO));
                        },
                        []() -> std::expected<void, IoError> { return {}; }};
  EXPECT_FALSE(f.presenter.clear(broken));
  EXPECT_TRUE(f.presenter.has_in_flight());

  std::string written;
  bool flushed = false;
  const ByteSink sink{[&](std::span<const std::uint8_t> bytes) -> std::expected<void, IoError> {
                        written.append(bytes.begin(), bytes.end());
                        return {};
                      },
                      [&]() -> std::expected<void, IoError> {
                        flushed = true;
                        return {};
                      }};
  ASSERT_TRUE(f.presenter.clear(sink));
  // The interrupted write may have stopped inside a command. CAN and the string terminator end it,
  // and the last sequence leaves synchronized output, before the deletions are sent.
  EXPECT_TRUE(written.starts_with("\x18\x1b\\\x1b[?2026l"));
  EXPECT_EQ(count(written, "d=I"), 2u);  // the committed id (reused) and the new one
  EXPECT_NE(written.find(fmt::format("i={},", committed)), std::string::npos);
  EXPECT_TRUE(flushed);
  EXPECT_FALSE(f.presenter.has_in_flight());
  EXPECT_TRUE(f.presenter.resident().empty());

  written.clear();
  // After a clear that succeeded no id is left, so repeating it writes nothing.
  ASSERT_TRUE(f.presenter.clear(sink));
  EXPECT_TRUE(written.empty());
}

TEST(KittyPresenter, RefusesCompositionAndBadCells) {
  KittyPresenter presenter;
  Buffer buffer(4, 2);
  buffer.mark_raster_composition();
  EXPECT_EQ(presenter.prepare(buffer, {8, 16}, 0, 0, false, 1).error().message(),
            "Kitty does not support this raster composition");
  Buffer raster(4, 2);
  ASSERT_TRUE(raster.set_raster(0, 0, testing::solid_cell(kRed)));
  // The message gives width x height, so 0x16 means no width and a height of 16, not a hexadecimal
  // number.
  auto bad = presenter.prepare(raster, {0, 16}, 0, 0, false, 1);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().message().starts_with("unsupported cell pixels 0x16"));
  EXPECT_TRUE(presenter.prepare(Buffer(4, 2), {0, 0}, 0, 0, false, 1));  // no rasters: no cell needed
}

}  // namespace
}  // namespace vantok::render
