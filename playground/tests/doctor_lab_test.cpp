/*
 * Tests the doctor's lab without a terminal: its test patterns, its timing, its layout and its
 * keys. The lab is built from a terminal profile and a chosen raster protocol, is moved by update
 * or advance with instants made up by the test, and draws into a buffer whose rows are read back
 * as text. The pattern painters are also called directly, and their cached and uncached results
 * must be equal. No test waits for real time, so every duration below is exact.
 */
#include <chrono>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "doctor/lab.hpp"
#include "doctor/patterns.hpp"
#include "common/frame_text.hpp"
#include "vantok/render/sixel_presenter.hpp"

namespace vantok::playground::doctor {
namespace {

using render::Buffer;
using render::Chunk;
using render::Rgb;

// The cells lie row after row in one span, so row y starts at y times the width.
std::string row(const Buffer& b, std::uint16_t y) {
  return row_text(b.cells().subspan(std::size_t{y} * b.width(), b.width()));
}

// A symbol that is not a single scalar gives 0, which matches none of the border glyphs or blanks
// it is compared with.
char32_t glyph(const Buffer& b, std::uint16_t x, std::uint16_t y) {
  const auto& s = b.cell(x, y).content.symbol;
  return s.is_scalar() ? s.as_scalar() : 0;
}

// A profile without any raster protocol. Tests that need pictures add Kitty or Sixel support to
// their copy.
TerminalProfile plain_profile() {
  TerminalProfile p;
  p.term = "xterm-256color";
  p.terminal_name = "Unknown";
  p.truecolor = true;
  return p;
}

TEST(CalibrationPattern, KnownPoints) {
  EXPECT_EQ(unpack_rgb(calibration_pattern_color(0, 0, 0, 0)), (Rgb{176, 39, 39}));
  EXPECT_EQ(unpack_rgb(calibration_pattern_color(0, 0.9f, 0, 3)), (Rgb{11, 15, 25}));
  EXPECT_EQ(unpack_rgb(calibration_pattern_color(1, 0, 0, 2)), (Rgb{88, 232, 255}));
  EXPECT_EQ(unpack_rgb(calibration_pattern_color(1, 0.55f, -0.9f, 0)), (Rgb{10, 14, 24}));
  // The bottom strip's checker: light squares and grey ones of 255·V.
  EXPECT_EQ(unpack_rgb(calibration_pattern_color(3, -0.99f, 0.63f, 0)), (Rgb{105, 105, 105}));
  // Same strip and same height as the point before, only further to the right: the two points fall
  // on a grey and a light square.
  EXPECT_EQ(unpack_rgb(calibration_pattern_color(3, -0.8f, 0.63f, 0)), (Rgb{235, 240, 250}));
  const Rgb floor = unpack_rgb(calibration_pattern_color(2, 0.99f, 0.99f, 0));
  EXPECT_EQ(floor, (Rgb{10, 14, 24}));
}

TEST(PaintPatterns, BrailleFillsDarkCellsWithTheBackground) {
  canvas::Canvas braille(canvas::PaintMode::Braille);
  Buffer buffer(12, 6);
  Chunk chunk(buffer);
  ASSERT_TRUE(paint_unicode_pattern(braille, 1, 0, {1, 1, 10, 5}, chunk).has_value());
  // The panel covers columns 1 to 10 and rows 1 to 5. Without its border that leaves columns 2 to
  // 9 and rows 2 to 4, the cells visited here.
  for (std::uint16_t y = 2; y < 5; ++y) {
    for (std::uint16_t x = 2; x < 10; ++x) {
      EXPECT_EQ(buffer.cell(x, y).content.style.background().has_value(), true) << x << "," << y;
    }
  }
  EXPECT_EQ(buffer.cell(1, 1), Buffer(12, 6).cell(1, 1)) << "the border is left alone";
  // A panel three columns wide must still be a success and not an error.
  EXPECT_TRUE(paint_unicode_pattern(braille, 1, 0, {0, 0, 3, 5}, chunk).has_value());
}

TEST(PaintPatterns, RasterSizes) {
  struct Case {
    render::Rect panel;
    render::CellPixels cell;
    std::uint32_t width, height;
  };
  // The raster covers the panel without its border, in pixels: 10 × 6 cells of 10 × 20 make 100 ×
  // 120. Larger ones are scaled until the longer side is 360, so 800 × 120 becomes 360 × 54 and 20
  // × 400 becomes 18 × 360. Tiny ones are raised to 16 a side.
  const std::vector<Case> cases = {
      {{0, 0, 12, 8}, {10, 20}, 100, 120},
      {{0, 0, 22, 8}, {40, 20}, 360, 54},
      {{0, 0, 4, 4}, {1, 1}, 16, 16},
      {{0, 0, 4, 22}, {10, 20}, 18, 360},
  };
  for (const auto& c : cases) {
    Buffer buffer(30, 30);
    Chunk chunk(buffer);
    ASSERT_TRUE(paint_pixel_pattern(0, 0, RasterSupport::kitty(c.cell), c.panel, chunk).has_value());
    // The raster is anchored at the first cell inside the border.
    const render::RasterFragment* f = buffer.raster_at(1, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->raster.width(), c.width);
    EXPECT_EQ(f->raster.height(), c.height);
    // The grid counts cells, not pixels: a reduced raster still spans the whole inside of the
    // panel and is stretched over it.
    EXPECT_EQ(f->grid_columns, c.panel.width - 2);
    EXPECT_EQ(f->fit, render::RasterFit::Stretch);
    EXPECT_EQ(f->background, kPanelBackground);
  }
  // Too narrow a panel, or no raster support, is no error: the call succeeds and leaves the buffer
  // without a raster.
  Buffer buffer(10, 10);
  Chunk chunk(buffer);
  EXPECT_TRUE(paint_pixel_pattern(0, 0, RasterSupport::kitty({10, 20}), {0, 0, 3, 6}, chunk).has_value());
  EXPECT_TRUE(paint_pixel_pattern(0, 0, std::nullopt, {0, 0, 8, 6}, chunk).has_value());
  EXPECT_FALSE(buffer.has_raster_content());
}

// A paused lab asks for no frame, and a frame drawn anyway (a key pressed)
// shows the very raster it showed before, which the terminal already has.
// A grid kept from frame to frame (and over a resize) gives every dot the
// colour of the plain formulas, on the pixel panel and on the glyph canvases.
TEST(PaintPatterns, KeptGridsGiveThePlainColours) {
  // The size changes and then returns to the first one, so a grid kept for one size must be
  // renewed in both directions.
  const std::vector<render::Rect> panels = {{0, 0, 38, 47}, {0, 0, 12, 8}, {0, 0, 38, 47}};
  for (int pattern = 0; pattern < kPatternCount; ++pattern) {
    // The cache and the grids live through all times and sizes of one pattern. A new pattern
    // starts with empty ones.
    PixelPatternCache cache;
    std::array<PatternGrid, 3> grids;
    for (const float t : {0.0f, 0.8f, 2.675f, 41.3f}) {
      for (const render::Rect& panel : panels) {
        SCOPED_TRACE(::testing::Message() << "pattern " << pattern << " t " << t << " width " << panel.width);
        Buffer plain(40, 50), kept(40, 50);
        Chunk plain_chunk(plain), kept_chunk(kept);
        const auto support = RasterSupport::kitty({10, 20});
        ASSERT_TRUE(paint_pixel_pattern(pattern, t, support, panel, plain_chunk).has_value());
        ASSERT_TRUE(paint_pixel_pattern(pattern, t, support, panel, kept_chunk, &cache).has_value());
        ASSERT_NE(plain.raster_at(1, 1), nullptr);
        ASSERT_NE(kept.raster_at(1, 1), nullptr);
        const auto a = plain.raster_at(1, 1)->raster.pixels();
        const auto b = kept.raster_at(1, 1)->raster.pixels();
        EXPECT_TRUE(std::ranges::equal(a, b));
        // Each paint mode divides a cell into dots in its own way and so keeps its own grid.
        // Starting again at 0 for every panel gives a mode the same grid as in the frame before.
        std::size_t g = 0;
        for (const auto mode : {canvas::PaintMode::Braille, canvas::PaintMode::HalfBlock, canvas::PaintMode::Quadrant}) {
          canvas::Canvas plain_canvas(mode), kept_canvas(mode);
          Buffer plain_cells(40, 50), kept_cells(40, 50);
          Chunk plain_cells_chunk(plain_cells), kept_cells_chunk(kept_cells);
          ASSERT_TRUE(paint_unicode_pattern(plain_canvas, pattern, t, panel, plain_cells_chunk).has_value());
          ASSERT_TRUE(paint_unicode_pattern(kept_canvas, pattern, t, panel, kept_cells_chunk, &grids[g++]).has_value());
          EXPECT_TRUE(std::ranges::equal(plain_cells.cells(), kept_cells.cells())) << static_cast<int>(mode);
        }
      }
    }
  }
}

TEST(DoctorLabPause, PausedLabAsksForNothingAndKeepsItsRaster) {
  DoctorLab lab(plain_profile(), RasterSupport::kitty({10, 20}));
  const auto t0 = render::Instant{} + std::chrono::hours(1);
  // Frames are 34 ms apart, more than the lab's shortest gap between two drawings. A paused update
  // that gives false is then due to the pause and not to the frame rate.
  const auto frame_at = [&](int frame) { return t0 + frame * std::chrono::milliseconds(34); };
  ASSERT_TRUE(lab.update(frame_at(0)));
  EXPECT_TRUE(lab.update(frame_at(1)).value()) << "a running lab moves";
  EXPECT_TRUE(lab.animating());
  lab.toggle_pause();
  ASSERT_TRUE(lab.paused());
  EXPECT_FALSE(lab.animating()) << "a paused lab wants no frame ticks";
  // Holds the identity of the raster drawn last and is empty before the first frame. The buffer is
  // new each time, so an equal identity means that the lab itself kept the raster.
  std::optional<std::uint64_t> shown;
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(lab.update(frame_at(2 + frame)).value()) << "frame " << frame;
    Buffer buffer(120, 30);
    Chunk chunk(buffer);
    ASSERT_TRUE(lab.draw(chunk).has_value());
    const auto fragments = buffer.raster_fragments();
    ASSERT_FALSE(fragments.empty());
    const std::uint64_t identity = fragments.front().second->raster.identity();
    if (shown) {
      EXPECT_EQ(identity, *shown) << "frame " << frame;
    }
    shown = identity;
  }
}

// Wake-ups between frames (the terminal answering a Sixel fence) draw
// nothing; the next frame covers the whole time since the last.
TEST(DoctorLabPause, DrawsNoMoreOftenThanItsFrameRate) {
  using namespace std::chrono_literals;
  DoctorLab lab(plain_profile(), RasterSupport::sixel({10, 20}));
  const auto t0 = render::Instant{} + 1h;
  ASSERT_TRUE(lab.update(t0));
  // `at` counts from the first update, `drawn` is what update must return, and `time` is the lab's
  // time afterwards.
  struct Step {
    std::chrono::milliseconds at;
    bool drawn;
    float time;
  };
  // After the frame at 33 ms, the calls at 38 and 57 ms come 5 and 24 ms later and change nothing.
  // At 58 ms the gap is 25 ms: the lab draws, and its time goes from 0.033 to 0.058 in one step,
  // so the skipped calls lose no time.
  for (const Step& step : {Step{33ms, true, 0.033f}, Step{38ms, false, 0.033f}, Step{57ms, false, 0.033f},
                           Step{58ms, true, 0.058f}, Step{91ms, true, 0.091f}}) {
    EXPECT_EQ(lab.update(t0 + step.at).value(), step.drawn) << step.at.count() << " ms";
    EXPECT_NEAR(lab.time(), step.time, 1e-6) << step.at.count() << " ms";
  }
}

// With Sixel, a cell whose pixels did not change keeps the raster it showed,
// so the presenter neither encodes nor sends it; frame by frame the terminal
// gets exactly the tiles it gets without that, also where a kept raster is
// given up, and at a scale that is not one to one (10 × 20 cells here).
TEST(DoctorLabSixel, UnchangedCellsKeepTheirRasterAndTheTilesStayTheSame) {
  using Tile = std::tuple<std::uint16_t, std::uint16_t, std::vector<std::uint8_t>>;
  // Counts cells that kept their raster, summed over all runs. Equal tiles alone would also pass
  // if the cache kept nothing at all.
  std::size_t kept_cells = 0;
  for (int pattern = 0; pattern < kPatternCount; ++pattern) {
    for (const render::CellPixels cells : {render::CellPixels{10, 20}, render::CellPixels{7, 15}}) {
      const render::RasterCapabilities terminal{cells, true, true, true, true};
      // Each side has its own presenter and buffer, because both remember earlier frames and the
      // tiles of a frame depend on them.
      struct Side {
        render::SixelPresenter presenter;
        Buffer buffer{40, 14};
      };
      Side keeping{render::SixelPresenter(terminal, false)}, plain{render::SixelPresenter(terminal, false)};
      PixelPatternCache cache;
      for (int frame = 0; frame < 40; ++frame) {
        // The time runs from 0 to 1 over the frames 0 to 30. The last nine frames repeat the
        // picture, a case in which cells can keep their raster.
        const float t = static_cast<float>(std::min(frame, 30)) / 30.0f;  // still at the end
        const auto tiles = [&](Side& side, PixelPatternCache* c) {
          // The frames are swapped before painting, so the buffer still has the previous frame to
          // compare with.
          side.buffer.swap_frames();
          Chunk chunk(side.buffer);
          EXPECT_TRUE(paint_pixel_pattern(pattern, t, RasterSupport::sixel(cells), {0, 0, 40, 14}, chunk, c));
          auto plan = side.presenter.prepare(side.buffer, 0, 0, true, false, false);
          EXPECT_TRUE(plan);
          std::vector<Tile> out;
          if (!plan) return out;
          // The bytes are copied out before the plan is moved into accept, which tells the
          // presenter that this frame was shown. The next prepare builds on it.
          for (const render::SixelTile& tile : plan->tiles) out.emplace_back(tile.column, tile.row, *tile.bytes);
          side.presenter.accept(std::move(*plan));
          return out;
        };
        EXPECT_EQ(tiles(keeping, &cache), tiles(plain, nullptr)) << "pattern " << pattern << ", frame " << frame;
        for (const KeptCellRaster& kept : cache.kept) kept_cells += kept.frames > 0 ? 1 : 0;
      }
    }
  }
  EXPECT_GT(kept_cells, 0u) << "some cells kept their raster";
}

// The viewport keeps its cap when a resize gives the loop a taller buffer.
TEST(DoctorLabDraw, ViewportStaysCappedAfterAResize) {
  DoctorLab lab(plain_profile(), std::nullopt);
  // With 28 rows the lab asks for its cap of 24 at the full width. At 24 rows or fewer there is
  // nothing to cap, and it gives no size.
  EXPECT_EQ(lab.inline_height(144, 28), (render::Size{144, 24}));
  EXPECT_EQ(lab.inline_height(80, 24), std::nullopt);
  EXPECT_EQ(lab.inline_height(80, 12), std::nullopt);
}

// A note too long for the row is shortened; the hint after it stays whole.
TEST(DoctorLabDraw, FooterKeepsItsHint) {
  TerminalProfile profile = plain_profile();
  // These two settings produce notes that together are too long even for 144 columns, so both
  // widths have to shorten them.
  profile.ambiguous_width = AmbiguousWidth::TwoCells;
  profile.multiplexer = "tmux";
  for (const std::uint16_t width : {std::uint16_t{100}, std::uint16_t{144}}) {
    DoctorLab lab(profile, std::nullopt);
    Buffer buffer(width, 28);
    Chunk chunk(buffer);
    ASSERT_TRUE(lab.draw(chunk).has_value());
    std::string footer = row(buffer, 27);
    // On an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    footer.erase(footer.find_last_not_of(' ') + 1);
    EXPECT_TRUE(footer.ends_with("…  (--plain for all notes)")) << width << ": " << footer;
    EXPECT_TRUE(footer.starts_with(" Note: Ambiguous-width chars")) << footer;
  }
}

// The launch line loses whole names where the row is too narrow: never a
// cut word, never a dangling separator.
TEST(DoctorLabDraw, LaunchLineEndsOnAWholeName) {
  struct Case {
    RasterStatus status;
    std::uint16_t width;
    std::string_view line;
  };
  // The full Kitty line takes 78 columns and fits in 80. Up to "clockwork" it takes 71 and fits in
  // 72, but at 50 "voxel" would end at 59, so the whole "try" part goes. Without a raster, "desk"
  // would need 43 columns and is left out at 40.
  const Case cases[] = {
      {RasterStatus::Kitty, 80, " All 8 vantok experiences ready (Kitty) · try: vantok voxel | clockwork | desk"},
      {RasterStatus::Kitty, 72, " All 8 vantok experiences ready (Kitty) · try: vantok voxel | clockwork"},
      {RasterStatus::Kitty, 50, " All 8 vantok experiences ready (Kitty)"},
      {RasterStatus::Kitty, 30, " All 8 vantok experiences"},
      {RasterStatus::UnicodeOnly, 80, " Ready everywhere: voxel · clockwork · desk · hud · jellyfish"},
      {RasterStatus::UnicodeOnly, 40, " Ready everywhere: voxel · clockwork"},
  };
  for (const Case& c : cases) {
    TerminalProfile p = plain_profile();
    p.raster_status = c.status;
    // The preferred protocol has to be set as well, since the lab below is built with it.
    if (c.status == RasterStatus::Kitty) p.kitty_raster = p.preferred_raster = RasterSupport::kitty({10, 20});
    DoctorLab lab(p, p.preferred_raster);
    Buffer buffer(c.width, 24);
    Chunk chunk(buffer);
    ASSERT_TRUE(lab.draw(chunk).has_value());
    std::string footer = row(buffer, 23);
    footer.erase(footer.find_last_not_of(' ') + 1);
    EXPECT_EQ(footer, c.line) << c.width;
  }
}

TEST(DoctorLabDraw, TooSmallChunksDrawNothing) {
  // One size is too narrow and the other too low. The lab still reports the whole chunk as its
  // size and remembers its height, although no cell changes.
  for (const render::Size size : {render::Size{11, 30}, render::Size{40, 5}}) {
    DoctorLab lab(plain_profile(), std::nullopt);
    Buffer buffer(size.width, size.height);
    Chunk chunk(buffer);
    EXPECT_EQ(lab.draw(chunk), size);
    EXPECT_TRUE(render::Cell::slices_equal(buffer.cells(), Buffer(size.width, size.height).cells()));
    EXPECT_EQ(lab.last_height(), size.height);
  }
}

TEST(DoctorLabDraw, Layouts) {
  struct Case {
    render::Size size;
    std::vector<render::Position> top_left;      // ╭ of each panel
    std::vector<render::Position> bottom_left;   // ╰ of each panel
  };
  // 110 columns hold the four panels side by side, 27 apart; the narrower sizes use two rows of
  // two. An odd number of rows gives the extra one to the lower panels: rows 4 to 18 are 15, split
  // into 7 and 8, and rows 4 to 10 are 7, split into 3 and 4.
  const std::vector<Case> cases = {
      {{110, 24}, {{1, 4}, {28, 4}, {55, 4}, {82, 4}}, {{1, 22}, {28, 22}, {55, 22}, {82, 22}}},
      {{72, 20}, {{1, 4}, {36, 4}, {1, 11}, {36, 11}}, {{1, 10}, {36, 10}, {1, 18}, {36, 18}}},
      {{40, 12}, {{1, 4}, {20, 4}, {1, 7}, {20, 7}}, {{1, 6}, {20, 6}, {1, 10}, {20, 10}}},
  };
  for (const auto& c : cases) {
    DoctorLab lab(plain_profile(), std::nullopt);
    Buffer buffer(c.size.width, c.size.height);
    Chunk chunk(buffer);
    ASSERT_EQ(lab.draw(chunk), c.size);
    for (const auto& p : c.top_left) EXPECT_EQ(glyph(buffer, p.x, p.y), U'╭') << c.size.width << ": " << p.x << "," << p.y;
    for (const auto& p : c.bottom_left) EXPECT_EQ(glyph(buffer, p.x, p.y), U'╰') << c.size.width << ": " << p.x << "," << p.y;
    EXPECT_TRUE(row(buffer, 0).starts_with(" VANTOK DOCTOR · Terminal Graphics & Ba")) << row(buffer, 0);
  }
}

TEST(DoctorLabDraw, HeaderOnlyAndTexts) {
  DoctorLab small(plain_profile(), std::nullopt);
  Buffer header_only(40, 8);
  Chunk chunk(header_only);
  ASSERT_TRUE(small.draw(chunk).has_value());
  // At 40 columns the line has no room for the Sixel badge. It is left out whole, and blanks fill
  // the rest after the separator.
  EXPECT_EQ(row(header_only, 1), " Unknown · 40×8 · Cell n/a · Kitty ✗ ·  ");
  // Eight rows are enough for the header but not for panels: the cell where the first panel's
  // corner would stand is blank.
  EXPECT_EQ(glyph(header_only, 1, 4), U' ');

  DoctorLab lab(plain_profile(), std::nullopt);
  Buffer buffer(110, 24);
  Chunk whole(buffer);
  ASSERT_TRUE(lab.draw(whole).has_value());
  EXPECT_TRUE(row(buffer, 2).starts_with(" Pattern: Spectrum Orb   [1-4 / ←→ switch · Space pause · q quit]"));
  EXPECT_NE(row(buffer, 4).find("╭─ Native Raster ─"), std::string::npos);
  EXPECT_NE(row(buffer, 4).find("╭─ Braille 2×4 ─"), std::string::npos);
  EXPECT_NE(row(buffer, 6).find("│ Not detected here."), std::string::npos);
  EXPECT_NE(row(buffer, 8).find("│ Unicode Canvas works"), std::string::npos);
  EXPECT_TRUE(row(buffer, 23).starts_with(
      " Ready everywhere: voxel · clockwork · desk · hud · jellyfish · doctor (pet/draw need Kitty/Sixel)"));

  // A three-row raster panel has no room for the text lines.
  DoctorLab tight(plain_profile(), std::nullopt);
  // 11 rows give panels of three rows each, with a single row inside the border.
  Buffer three(40, 11);
  Chunk c3(three);
  ASSERT_TRUE(tight.draw(c3).has_value());
  EXPECT_EQ(row(three, 6).find("Not detected"), std::string::npos);
}

// The header's badges name what the profile found, also on a terminal with
// only one raster protocol, over the picture drawn with it.
TEST(DoctorLabDraw, BadgesFollowTheRasterProtocols) {
  struct Case {
    const char* name;
    RasterStatus status;
    bool kitty, sixel;
    const char* badges;
    // Defaults to false, so the last case is the one that sets it: Sixel was found but has no cell
    // size, hence a ticked badge without a picture.
    bool sixel_without_cell = false;
  };
  const Case cases[] = {
      {"none", RasterStatus::UnicodeOnly, false, false, "Kitty ✗ · Sixel ✗"},
      {"Kitty only", RasterStatus::Kitty, true, false, "Kitty ✓ · Sixel ✗"},
      {"Sixel only", RasterStatus::Sixel, false, true, "Kitty ✗ · Sixel ✓"},
      {"both", RasterStatus::KittyAndSixel, true, true, "Kitty ✓ · Sixel ✓"},
      // Advertised, but no picture can be sized without the cell.
      {"Sixel without a cell size", RasterStatus::UnicodeOnly, false, false, "Kitty ✗ · Sixel ✓", true},
  };
  for (const Case& c : cases) {
    TerminalProfile p = plain_profile();
    p.raster_status = c.status;
    p.sixel_without_cell = c.sixel_without_cell;
    if (c.kitty) p.kitty_raster = RasterSupport::kitty({10, 20});
    if (c.sixel) p.sixel_raster = RasterSupport::sixel({10, 20});
    // Kitty comes first when both are there. With neither, the Sixel support is empty and the lab
    // gets no raster.
    p.preferred_raster = c.kitty ? p.kitty_raster : p.sixel_raster;
    DoctorLab lab(p, p.preferred_raster);
    Buffer buffer(160, 24);
    Chunk chunk(buffer);
    ASSERT_TRUE(lab.draw(chunk).has_value()) << c.name;
    EXPECT_NE(row(buffer, 1).find(c.badges), std::string::npos) << c.name << ": " << row(buffer, 1);
    EXPECT_EQ(buffer.has_raster_content(), c.kitty || c.sixel) << c.name;
  }
}

TEST(DoctorLabDraw, SixelFooterShowsTheDecoderNote) {
  TerminalProfile p = plain_profile();
  p.terminal_name = "iTerm.app";
  p.raster_status = RasterStatus::KittyAndSixel;
  p.kitty_raster = RasterSupport::kitty({10, 20});
  p.sixel_raster = RasterSupport::sixel({10, 20});
  p.preferred_raster = p.kitty_raster;
  // The lab is started with Sixel although the profile prefers Kitty. The footer note, the header
  // and the panel title must follow the protocol in use.
  DoctorLab lab(p, p.sixel_raster);
  // A row of 420 columns lets the whole note stand before the hint, so its end can be checked too.
  Buffer buffer(420, 24);
  Chunk chunk(buffer);
  ASSERT_TRUE(lab.draw(chunk).has_value());
  const std::string footer = row(buffer, 23);
  EXPECT_TRUE(footer.starts_with(" Note: iTerm2's Sixel decoder ignores P2=1 transparency"));
  EXPECT_NE(footer.find("for transparent overlays.  (--plain for all notes)"), std::string::npos);
  EXPECT_TRUE(row(buffer, 2).starts_with(" Pattern: Spectrum Orb · Raster: Sixel   [1-4 / ←→ pattern · b → Kitty · Space pause · q quit]"));
  EXPECT_NE(row(buffer, 4).find(" Sixel Pixel [b:Kitty] "), std::string::npos);
  EXPECT_TRUE(buffer.has_raster_content());
}

TEST(DoctorLabState, SwitchPauseAndTime) {
  TerminalProfile kitty_only = plain_profile();
  kitty_only.kitty_raster = RasterSupport::kitty({10, 20});
  kitty_only.preferred_raster = kitty_only.kitty_raster;
  DoctorLab lab(kitty_only, kitty_only.kitty_raster);
  // With a single protocol there is nothing to switch to, so the request must neither stop the lab
  // nor be remembered.
  lab.request_switch();
  EXPECT_FALSE(lab.quit());
  EXPECT_FALSE(lab.switch_requested());

  using namespace std::chrono_literals;
  const auto t0 = render::Instant{} + 1h;
  // The first call sets the starting point and adds no time, whatever the instant is.
  lab.advance(t0);
  EXPECT_EQ(lab.time(), 0.0f);
  lab.advance(t0 + 50ms);
  EXPECT_NEAR(lab.time(), 0.05f, 1e-6);
  lab.advance(t0 + 10s);  // a stall advances by 0.1 s only
  EXPECT_NEAR(lab.time(), 0.15f, 1e-6);
  lab.toggle_pause();
  // While paused, advance adds nothing but still moves the starting point along. After the pause
  // 20 ms count as 0.02 and give 0.17; measured from before the pause, the step would reach the
  // limit of 0.1 and give 0.25.
  lab.advance(t0 + 20s);
  lab.toggle_pause();
  lab.advance(t0 + 20s + 20ms);
  EXPECT_NEAR(lab.time(), 0.17f, 1e-6);

  // The patterns form a ring: one back from 0 is 3, and one forward from there is 0 again.
  lab.previous_pattern();
  EXPECT_EQ(lab.pattern(), 3);
  lab.next_pattern();
  EXPECT_EQ(lab.pattern(), 0);
}

TEST(RowText, Symbols) {
  Buffer buffer(6, 3);
  Chunk chunk(buffer);
  ASSERT_TRUE(chunk.set_string(0, 0, "a界b", {}).has_value());
  ASSERT_TRUE(chunk.set_string(0, 1, "e\u0301x", {}).has_value());
  // The wide character takes two of the six columns, so two blanks follow the text. The accent in
  // the next row shares the cell of its letter, which leaves four.
  EXPECT_EQ(row(buffer, 0), "a界b  ");
  EXPECT_EQ(row(buffer, 1), "e\u0301x    ");
  EXPECT_EQ(row(buffer, 2), "      ");
  // Cells without any symbol add nothing, not even a blank, unlike the untouched cells of a buffer
  // above.
  const std::vector<render::Cell> empty(3, render::Cell{render::Stylized{}, std::nullopt, false, 1});
  EXPECT_EQ(row_text(empty), "");
  EXPECT_EQ(row_text({}), "");
}

}  // namespace
}  // namespace vantok::playground::doctor

namespace vantok::playground::doctor {
namespace {

// Builds a key press, without modifiers unless some are given. Releases and repeats have to be
// written out in full.
render::Event press(render::KeyCode code, std::uint8_t modifiers = 0) {
  return render::KeyEvent{code, {modifiers}, render::KeyEventKind::Press, {}};
}

// Each key of a pair steps the pattern one way and its partner back.
TEST(DoctorLabKeys, PairsStepOppositeWaysAndBack) {
  using K = render::KeyCode::Kind;
  using render::KeyCode;
  struct Pair {
    const char* name;
    render::KeyCode next, previous;
  };
  const Pair pairs[] = {{"→ and ←", KeyCode(K::Right), KeyCode(K::Left)},
                        {"l and h", KeyCode::character(U'l'), KeyCode::character(U'h')},
                        {"Tab and ←", KeyCode(K::Tab), KeyCode(K::Left)}};
  for (const Pair& p : pairs) {
    for (const bool next_first : {true, false}) {
      DoctorLab lab(plain_profile(), std::nullopt);
      const auto apply = [&](render::KeyCode code) {
        const std::vector<render::Event> batch{press(code)};
        ASSERT_TRUE(lab.dispatch_event(batch).has_value());
      };
      // The key "2" selects pattern 1, so one step either way gives 2 or 0 without going round the
      // end.
      apply(KeyCode::character(U'2'));
      apply(next_first ? p.next : p.previous);
      EXPECT_EQ(lab.pattern(), next_first ? 2 : 0) << p.name;
      apply(next_first ? p.previous : p.next);
      EXPECT_EQ(lab.pattern(), 1) << p.name;
    }
  }
}

TEST(DoctorLabKeys, Table) {
  using K = render::KeyCode::Kind;
  using render::KeyCode;
  TerminalProfile both;
  both.kitty_raster = RasterSupport::kitty({10, 20});
  both.sixel_raster = RasterSupport::sixel({10, 20});
  both.preferred_raster = both.kitty_raster;

  DoctorLab lab(both, both.kitty_raster);
  // The events go in as one batch and take effect in order. The assertion returns from the lambda
  // alone, so a failure is recorded and the test goes on.
  const auto apply = [&](std::vector<render::Event> events) { ASSERT_TRUE(lab.dispatch_event(events).has_value()); };
  // The header's second row, drawn after each step, names the pattern and
  // what Space does now.
  const auto keys_line = [&] {
    Buffer buffer(120, 24);
    Chunk chunk(buffer);
    EXPECT_TRUE(lab.draw(chunk).has_value());
    return row(buffer, 2);
  };
  const auto line = [](std::string_view pattern, std::string_view space) {
    return fmt::format(" Pattern: {} · Raster: Kitty   [1-4 / ←→ pattern · b → Sixel · Space {} · q quit]", pattern, space);
  };
  EXPECT_TRUE(keys_line().starts_with(line("Spectrum Orb", "pause"))) << keys_line();
  apply({press(KeyCode::character(U'3'))});
  EXPECT_EQ(lab.pattern(), 2);
  EXPECT_TRUE(keys_line().starts_with(line("Neon Torus", "pause"))) << keys_line();
  // Three keys that all step forward: from 2 to 3, round to 0, and on to 1.
  apply({press(K::Right), press(K::Tab), press(KeyCode::character(U'l'))});
  EXPECT_EQ(lab.pattern(), 1);
  EXPECT_TRUE(keys_line().starts_with(line("Precision Lines", "pause"))) << keys_line();
  // Two steps back from 1 pass 0 and go round to 3.
  apply({press(K::Left), press(KeyCode::character(U'h'))});
  EXPECT_EQ(lab.pattern(), 3);
  EXPECT_TRUE(keys_line().starts_with(line("Chroma Swatches", "pause"))) << keys_line();
  apply({render::KeyEvent{KeyCode::character(U'1'), {}, render::KeyEventKind::Release, {}},
         render::KeyEvent{KeyCode::character(U'2'), {}, render::KeyEventKind::Repeat, {}}, render::FocusLost{}});
  EXPECT_EQ(lab.pattern(), 3) << "releases, repeats and other events do nothing";
  // Space and "p" both toggle the pause, so three presses leave the lab paused.
  apply({press(KeyCode::character(U' ')), press(KeyCode::character(U'p')), press(KeyCode::character(U'p'))});
  EXPECT_TRUE(lab.paused());
  EXPECT_TRUE(keys_line().starts_with(line("Chroma Swatches", "resume"))) << keys_line();
  // A plain "c" does nothing; with Control it quits, as the loop below shows.
  apply({press(KeyCode::character(U'c'))});
  EXPECT_FALSE(lab.should_quit());
  apply({press(KeyCode::character(U'B'))});
  // A switch also stops the lab, so the caller needs the second flag to tell it from quitting. The
  // upper-case letter works like the lower-case one.
  EXPECT_TRUE(lab.should_quit());
  EXPECT_TRUE(lab.switch_requested());

  for (const auto& quit : {press(KeyCode::character(U'q')), press(KeyCode::character(U'Q')), press(K::Esc),
                           press(KeyCode::character(U'c'), render::KeyModifiers::CONTROL),
                           press(KeyCode::character(U'q'), render::KeyModifiers::ALT)}) {
    // Each key gets a new lab, because a stop stays set once asked for and would hide a key that
    // does nothing. Alt+Q quits as well: the modifier doesn't matter for that letter.
    DoctorLab fresh(both, both.kitty_raster);
    const std::vector<render::Event> batch{quit};
    ASSERT_TRUE(fresh.dispatch_event(batch).has_value());
    EXPECT_TRUE(fresh.should_quit());
    EXPECT_FALSE(fresh.switch_requested());
  }
}

TEST(DoctorLabRestart, ClearsTheStopAndKeepsTheAnimation) {
  TerminalProfile both;
  both.kitty_raster = RasterSupport::kitty({10, 20});
  both.sixel_raster = RasterSupport::sixel({10, 20});
  DoctorLab lab(both, both.kitty_raster);
  lab.set_pattern(2);
  lab.set_time(3.5f);
  // Both protocols are present, so the request counts and sets the two flags that the restart has
  // to clear.
  lab.request_switch();
  lab.restart_with(both.sixel_raster);
  EXPECT_FALSE(lab.should_quit());
  EXPECT_FALSE(lab.switch_requested());
  EXPECT_EQ(lab.selected(), both.sixel_raster);
  EXPECT_EQ(lab.pattern(), 2);
  // The comparison is exact because the time must be carried over untouched and not counted anew.
  EXPECT_EQ(lab.time(), 3.5f);
}

}  // namespace
}  // namespace vantok::playground::doctor
