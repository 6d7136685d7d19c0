// Frames with raster content: synchronized-update brackets, the inline
// raster frame with its padding lines, Sixel tiles, unchanged frames and the
// recovery after a raster frame that was cut off.

#include <gtest/gtest.h>

#include "raster_fixtures.hpp"
#include "renderer_fixtures.hpp"
#include "terminal_bytes.hpp"
#include "vantok/render/render_builder.hpp"

namespace vantok::render {
namespace {

using testing::ControlledSink;
using testing::esc;
using testing::Painter;
using testing::readable;
using testing::SinkControl;

// Sixel output a renderer may use inline; a cell height of 2 pixels leaves
// 2 lines of band padding below the content.
RasterCapabilities inline_sixel() {
  // A Sixel band is 6 pixels high, so with cells 2 pixels high an image of one cell touches 6 / 2
  // = 3 lines: its own and the 2 padding lines.
  return RasterCapabilities{CellPixels{4, 2}, true, false, true, true};
}
// One cell is as high as one 6-pixel band here, so a tile one cell high ends on its own line and
// needs no padding below it.
RasterCapabilities fullscreen_sixel() {
  return RasterCapabilities{CellPixels{4, 6}, true, true, false, true};
}

// Fills exactly one cell of inline_sixel(); against the 6-pixel cells of fullscreen_sixel() it is
// shorter than the cell it is placed in.
RasterFragment red_cell() { return testing::solid_cell(Rgb{255, 0, 0}, 4, 2); }

// An inline renderer 4 columns wide on a terminal `rows` high, with Sixel.
RenderBuilder inline_sixel_builder(std::uint16_t rows) {
  return RenderBuilder().size(4, rows).inline_mode(true).raster_request(RasterRequest::explicit_output(inline_sixel()));
}

// The parts spell the escape byte as ESC and esc() turns that into the real byte, so the result
// can be compared with raw output, and its size() can serve as a byte budget for a sink that
// fails.
std::string join(std::initializer_list<const char*> parts) {
  std::string all;
  for (const char* p : parts) all += esc(p);
  return all;
}

// Splits `bytes` at the one Sixel image (DCS ... ST) it holds.
struct AroundTile {
  std::string before, tile, after;
};
// Without a complete image everything lands in `before` and `tile` stays empty, which is why a
// test also checks that `tile` is not empty. The search for the terminator begins at the
// introducer, and `end + 2` keeps the two bytes of ST with the tile.
AroundTile around_tile(const std::string& bytes) {
  const std::size_t start = bytes.find("\x1bP");
  const std::size_t end = bytes.find("\x1b\\", start);
  if (start == std::string::npos || end == std::string::npos) return {bytes, "", ""};
  return {bytes.substr(0, start), bytes.substr(start, end + 2 - start), bytes.substr(end + 2)};
}

TEST(RendererRaster, DefaultBuilderRefusesRasterContentAndWritesNothing) {
  std::string bytes;
  auto renderer = RenderBuilder().size(4, 2).build_render(Painter{}, TerminalWriter(bytes));
  ASSERT_TRUE(renderer.render());
  // Drops the output of the first, text-only frame, so that the empty check below speaks for the
  // refused frame alone.
  bytes.clear();
  renderer.content().paint = [](Chunk& c) { return c.set_raster(1, 1, red_cell()); };
  IoResult result = renderer.render();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "native Sixel requires inline mode or an alternate screen");
  EXPECT_EQ(result.error().kind(), IoError::Kind::Unsupported);
  EXPECT_EQ(bytes, "");
  // The refusal comes before the first byte is written. The screen therefore still shows the
  // earlier frame, which stays valid as the base for the next comparison, and the renderer knows
  // the terminal's state.
  EXPECT_FALSE(renderer.buffer().has_raster_content());
  EXPECT_TRUE(renderer.buffer().has_previous_frame());
  EXPECT_FALSE(renderer.uncertain());
}

TEST(RendererRaster, InlineFrameGrowsIntoItsPaddingLinesAndCommitsBelowThem) {
  std::string bytes;
  auto renderer = inline_sixel_builder(8).build_render(Painter{}, TerminalWriter(bytes));
  renderer.set_lines(5);
  ASSERT_TRUE(renderer.render());
  ASSERT_EQ(renderer.prev_lines(), 5);

  bytes.clear();
  // Six lines of content and two of padding fill the 8 terminal lines exactly.
  renderer.set_lines(6);
  renderer.content().paint = [image = red_cell()](Chunk& c) -> RenderResult<void> {
    if (auto r = c.set_char(2, 0, U'x', {}); !r) return r;
    return c.set_raster(0, 5, image);
  };
  ASSERT_TRUE(renderer.render());

  const AroundTile parts = around_tile(bytes);
  EXPECT_EQ(readable(parts.before),
            readable(join({"ESC[?2026h", "ESC[0m", "\r", "\r\n", "\r\n", "\r\n", "ESC7",
                           // the lines not drawn before: 5, 6 and 7
                           "ESC8", "ESC[2F", "ESC[1G", "ESC[2K", "ESC8", "ESC[1F", "ESC[1G", "ESC[2K", "ESC8",
                           "ESC[1G", "ESC[2K",
                           // the changed cell of the old lines
                           "ESC8", "ESC[7F", "ESC[3G", "ESC[0m", "x",
                           // the new line, but the cell under the image
                           "ESC8", "ESC[2F", "ESC[2G", "ESC[0m", "   ",
                           // the tile
                           "ESC8", "ESC[2F", "ESC[1G"})));
  EXPECT_EQ(readable(parts.after), readable(join({"ESC8", "ESC[0m", "ESC[2F", "ESC[?2026l"})));
  EXPECT_FALSE(parts.tile.empty());
  EXPECT_EQ(renderer.prev_lines(), 6);
  EXPECT_EQ(renderer.lines_below(), 2);
  EXPECT_FALSE(renderer.saved_cursor_lines());

  // The same frame again: no tile and no cell, only the way down to the
  // padding and back.
  bytes.clear();
  ASSERT_TRUE(renderer.render());
  // The padding lines exist by now, so a plain move two lines down is enough and no CR LF is
  // needed. The saved position is taken anew in each inline raster frame, even when nothing is
  // drawn between save and restore.
  EXPECT_EQ(readable(bytes),
            readable(join({"ESC[?2026h", "ESC[0m", "\r", "ESC[2E", "ESC7", "ESC8", "ESC[0m", "ESC[2F", "ESC[?2026l"})));

  bytes.clear();
  renderer.set_origin(0, 3);
  ASSERT_TRUE(renderer.commit());
  EXPECT_EQ(readable(bytes), readable(join({"\r\n", "\r\n", "\r\n"})));
  // The old origin 3 plus 6 content lines plus 2 padding lines gives 11, so later output starts
  // clear of the picture's bands.
  EXPECT_EQ(renderer.origin_row(), 11);
  EXPECT_EQ(renderer.prev_lines(), 0);
  EXPECT_EQ(renderer.lines_below(), 0);
}

// xterm keeps a picture's pixels past an erase of its lines and paints them
// again when it redraws its window; characters written over them take them
// off. A frame that takes pictures away writes blanks over each line it
// erases; one that keeps them erases nothing.
TEST(RendererRaster, InlineFrameThatTakesPicturesAwayWritesOverTheLinesItErases) {
  std::string bytes;
  auto renderer = inline_sixel_builder(8).build_render(Painter{}, TerminalWriter(bytes));
  renderer.set_lines(3);
  renderer.content().paint = [image = red_cell()](Chunk& c) { return c.set_raster(0, 1, image); };
  ASSERT_TRUE(renderer.render());
  const auto erased_lines = [&] {
    std::size_t erased = 0;
    for (std::size_t at = bytes.find("\x1b[2K"); at != std::string::npos; at = bytes.find("\x1b[2K", at + 1)) {
      // The erase sequence is 4 bytes long, so the text after it starts at `at + 4`. It has to be
      // 4 blanks, the full width of the viewport, followed at once by the next escape sequence.
      EXPECT_EQ(bytes.substr(at + 4, 5), "    \x1b") << readable(bytes);
      ++erased;
    }
    return erased;
  };
  bytes.clear();
  renderer.content().paint = [](Chunk& c) { return c.set_char(1, 1, U'x', {}); };
  ASSERT_TRUE(renderer.render());
  EXPECT_EQ(erased_lines(), 5u) << readable(bytes);  // three lines and the two the bands reached

  bytes.clear();
  // The frame before this one held no picture any more, so there is nothing left to take away and
  // no line is erased.
  ASSERT_TRUE(renderer.render());
  EXPECT_EQ(bytes.find("\x1b[2K"), std::string::npos) << readable(bytes);
}

TEST(RendererRaster, PaddingThatCannotFitTheTerminalRefusesTheFrame) {
  std::string bytes;
  auto renderer = inline_sixel_builder(20).build_render(
      Painter{[](Chunk& c) { return c.set_raster(0, 0, red_cell()); }}, TerminalWriter(bytes));
  renderer.set_terminal_height(2);
  renderer.set_lines(2);
  // Shortening the viewport cannot help here: even one content line with 2 padding lines needs 3,
  // and the terminal has 2.
  IoResult result = renderer.render();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "inline viewport is too short for raster content and Sixel padding");
  EXPECT_EQ(bytes, "");

  // 20 lines of terminal, 19 of viewport: the frame lends one line to the
  // padding and gets it back for the next drawing.
  renderer.set_terminal_height(20);
  renderer.set_lines(19);
  std::uint16_t offered = 0;
  renderer.content().paint = [&offered](Chunk& c) {
    offered = c.area().height;
    return c.set_raster(0, 18, red_cell());
  };
  ASSERT_TRUE(renderer.render());
  EXPECT_EQ(offered, 19);
  EXPECT_EQ(renderer.lines(), 18);
  EXPECT_EQ(renderer.deferred_lines(), 1);
  EXPECT_FALSE(renderer.buffer().previous_raster_at(0, 18));  // blanked below the shortened viewport
  // The deferred line is added back before painting, 18 + 1 = 19, so repeated frames do not shrink
  // the area step by step.
  ASSERT_TRUE(renderer.render());
  EXPECT_EQ(offered, 19);
}

TEST(RendererRaster, FullscreenSixelFrameSkipsCoveredCellsAndPlacesTilesAtTheOrigin) {
  std::string bytes;
  auto renderer = RenderBuilder()
                      .size(3, 2)
                      .pos(10, 4)
                      .alt_screen(true)
                      .raster_request(RasterRequest::explicit_output(fullscreen_sixel()))
                      .build_render(Painter{[](Chunk& c) -> RenderResult<void> {
                                      if (auto r = c.set_char(0, 0, U'a', {}); !r) return r;
                                      return c.set_raster(1, 0, testing::solid_cell(Rgb{0, 0, 255}, 4, 6));
                                    }},
                                    TerminalWriter(bytes));
  ASSERT_TRUE(renderer.render());
  const AroundTile parts = around_tile(bytes);
  // Positions are absolute and count from 1: origin (10, 4) becomes row 5, column 11. The image
  // covers column 12, so the text jumps from 11 to 13, and the tile is placed at column 12 after
  // all the text.
  EXPECT_EQ(readable(parts.before), readable(join({"ESC[?2026h", "ESC[0m", "ESC[5;11H", "a", "ESC[5;13H", " ", "ESC[6;11H",
                                                   "   ", "ESC7", "ESC[5;12H"})));
  EXPECT_EQ(readable(parts.after), readable(join({"ESC8", "ESC[0m", "ESC[?2026l"})));
}

TEST(RendererRaster, CutOffRasterFrameIsCancelledBeforeTheNextOne) {
  SinkControl sink;
  auto renderer = inline_sixel_builder(4).build_render(
      Painter{[](Chunk& c) { return c.set_raster(0, 0, red_cell()); }},
      TerminalWriter(std::make_unique<ControlledSink>(sink), 0));
  renderer.set_lines(1);
  // Break the terminal right after the cursor position was saved.
  sink.fail_with = EIO;
  // The sink takes exactly these bytes and then fails, so the position is saved on the terminal
  // but nothing that depends on it has been drawn.
  sink.budget = join({"ESC[?2026h", "ESC[0m", "\r", "\r\n", "\r\n", "ESC7"}).size();
  IoResult failed = renderer.render();
  ASSERT_FALSE(failed);
  EXPECT_TRUE(renderer.uncertain());
  EXPECT_TRUE(renderer.presenter().has_unfinished_output());
  // One content line and two padding lines: the saved position lies on the last of the three. The
  // renderer keeps this count so that the next frame can find its way back.
  EXPECT_EQ(renderer.saved_cursor_lines(), 3);
  // A commit relies on knowing where the cursor is, so it is refused until a frame has succeeded
  // again.
  EXPECT_FALSE(renderer.commit());

  sink.fail_with.reset();
  sink.received.clear();
  ASSERT_TRUE(renderer.render());
  // The prefix is 1 + 2 + 8 + 2 = 13 bytes. CAN and ST end any sequence or string left open, the
  // bracket of the broken update is closed, and ESC8 returns to the one position still known, all
  // before the new frame begins.
  EXPECT_EQ(readable(sink.received.substr(0, 13)), readable(join({"\x18", "ESC\\", "ESC[?2026l", "ESC8"})));
  EXPECT_EQ(renderer.prev_lines(), 1);
  EXPECT_FALSE(renderer.uncertain());
  EXPECT_FALSE(renderer.presenter().has_unfinished_output());
}

TEST(RendererRaster, KittyFramesWriteCommandsOnceAndDeleteImagesThatWentAway) {
  std::string bytes;
  auto renderer = RenderBuilder()
                      .size(4, 2)
                      .alt_screen(true)
                      .raster_request(RasterRequest::fullscreen_session(RasterSupport::kitty(CellPixels{4, 2})))
                      .build_render(Painter{[image = red_cell()](Chunk& c) { return c.set_raster(1, 1, image); }},
                                    TerminalWriter(bytes));
  ASSERT_TRUE(renderer.render());
  EXPECT_TRUE(bytes.starts_with(join({"ESC[?2026h", "ESC[0m", "ESC[1;1H"})));
  EXPECT_NE(bytes.find("\x1b_G"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with(join({"ESC[?2026l"})));

  bytes.clear();
  ASSERT_TRUE(renderer.render());
  // Unlike the inline Sixel frame, an unchanged frame here writes nothing at all, not even the
  // synchronized-update brackets.
  EXPECT_EQ(readable(bytes), "");

  bytes.clear();
  renderer.content().paint = nullptr;
  ASSERT_TRUE(renderer.render());
  // Kitty images are kept apart from the text, so blank cells would not remove one; it takes a
  // graphics command.
  EXPECT_NE(bytes.find("\x1b_G"), std::string::npos) << readable(bytes);
  EXPECT_FALSE(renderer.presenter().has_unfinished_output());
}

TEST(RendererRaster, TileCutOffInTheMiddleIsTerminatedAndCancelled) {
  SinkControl sink;
  auto renderer = RenderBuilder()
                      .size(3, 2)
                      .alt_screen(true)
                      .raster_request(RasterRequest::explicit_output(fullscreen_sixel()))
                      .build_render(Painter{[](Chunk& c) { return c.set_raster(1, 0, red_cell()); }},
                                    TerminalWriter(std::make_unique<ControlledSink>(sink), 0));
  sink.fail_with = EIO;
  // Only one write fails and later ones get through, so the cleanup after the error shows up in
  // what the sink received.
  sink.fail_once = true;
  // The budget ends right after the DCS introducer, which leaves the terminal inside an open Sixel
  // string.
  sink.budget = join({"ESC[?2026h", "ESC[0m", "ESC[1;1H", " ", "ESC[1;3H", " ", "ESC[2;1H", "   ", "ESC7", "ESC[1;2H",
                      "ESCP"})
                    .size();
  IoResult result = renderer.render();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_code(), EIO);
  // ST has to come first, since the terminal would otherwise read the following sequences as image
  // data. Then the cursor and attributes are restored, and the general cancel sequence closes the
  // synchronized update.
  EXPECT_TRUE(sink.received.ends_with(join({"ESCP", "ESC\\", "ESC8", "ESC[0m", "\x18", "ESC\\", "ESC[?2026l", "ESC[0m"})))
      << readable(sink.received);
  EXPECT_FALSE(renderer.buffer().has_previous_frame());
  EXPECT_TRUE(renderer.uncertain());
}

TEST(RendererRaster, CutOffKittyFrameDeletesTheImagesInFlightFirst) {
  SinkControl sink;
  auto renderer = RenderBuilder()
                      .size(4, 2)
                      .alt_screen(true)
                      .raster_request(RasterRequest::fullscreen_session(RasterSupport::kitty(CellPixels{4, 2})))
                      .build_render(Painter{[image = red_cell()](Chunk& c) { return c.set_raster(0, 0, image); }},
                                    TerminalWriter(std::make_unique<ControlledSink>(sink), 0));
  sink.fail_with = EPIPE;
  sink.budget = 40;  // inside the image upload
  ASSERT_FALSE(renderer.render());
  ASSERT_TRUE(renderer.presenter().has_unfinished_output());

  sink.fail_with.reset();
  sink.received.clear();
  ASSERT_TRUE(renderer.render());
  const std::string cancel = join({"\x18", "ESC\\", "ESC[?2026l"});
  EXPECT_TRUE(sink.received.starts_with(cancel)) << readable(sink.received);
  const std::size_t deletion = sink.received.find("a=d");
  const std::size_t upload = sink.received.find("a=t");
  EXPECT_NE(deletion, std::string::npos) << readable(sink.received);
  // The deletion must go out before the upload, as one sent afterwards could remove the image just
  // transmitted. In the graphics protocol a=d deletes and a=t transmits.
  EXPECT_LT(deletion, upload);
  EXPECT_FALSE(renderer.presenter().has_unfinished_output());
  EXPECT_FALSE(renderer.uncertain());
}

}  // namespace
}  // namespace vantok::render
