/*
 * Drives JellyfishApp with events, clock updates and draws into in-memory buffers, then checks the
 * bytes frame_to_ppm makes from a buffer. A draw renders the raster app.sea and packs it into
 * cells that hold an upper and a lower dot, so the dot test can compare the buffer with app.sea
 * afterwards. Tests that need a certain moment set app.time directly instead of calling update.
 * The first export test fills its buffer by hand, which keeps the glyph rules apart from the
 * scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "jellyfish/app.hpp"
#include "jellyfish/export.hpp"

namespace vantok::playground::jellyfish {
namespace {

using render::Color;
using render::KeyCode;
using render::KeyEventKind;
using render::KeyModifiers;

TEST(JellyfishApp, QuitKeysAndTheKeysThatDoNothing) {
  const render::Event ctrl_c = render::key_press(KeyCode::character('c'), {KeyModifiers::CONTROL});
  const render::Event alt_q = render::key_press(KeyCode::character('q'), {KeyModifiers::ALT});
  const std::vector<render::Event> quits{render::key_press(KeyCode::character('q')), render::key_press(KeyCode::Kind::Esc),
                                        ctrl_c, alt_q};
  for (const render::Event& e : quits) {
    EXPECT_TRUE(is_quit_key(e));
  }
  const std::vector<render::Event> ignored{
      render::key_press(KeyCode::character('Q')), render::key_press(KeyCode::character('c')),
      render::KeyEvent{KeyCode::character('q'), {}, KeyEventKind::Release, {}},
      render::KeyEvent{KeyCode::Kind::Esc, {}, KeyEventKind::Repeat, {}},
      render::MouseEvent{render::MouseEventKind::Press, render::MouseButton::Left, 1, 1, {}},
      render::ResizeEvent{10, 10}, render::PasteEvent{"q"}};
  // All seven ignored events go to one app as a single batch, so a false should_quit clears every
  // one of them. The same app then takes the quitting batch.
  JellyfishApp app;
  ASSERT_TRUE(app.dispatch_event(ignored));
  EXPECT_FALSE(app.should_quit());
  // The unbound 'x' comes first to show that it does not keep the Ctrl+C behind it from being
  // handled.
  const std::vector<render::Event> with_quit{render::key_press(KeyCode::character('x')), ctrl_c};
  ASSERT_TRUE(app.dispatch_event(with_quit));
  EXPECT_TRUE(app.should_quit());
}

TEST(JellyfishApp, TimeAdvancesByAtMostATenthPerUpdate) {
  JellyfishApp app;
  const render::Instant start = render::ManualClock().now();
  // The first update has no earlier instant to measure from, so time stays at 0.
  EXPECT_TRUE(app.update(start).value());
  EXPECT_EQ(app.time, 0.0);
  EXPECT_TRUE(app.update(start + std::chrono::milliseconds(40)).value());
  EXPECT_NEAR(app.time, 0.04, 1e-9);
  // 4.96 s have passed since the last update, but the step is cut to 0.1 s: 0.04 + 0.1 = 0.14.
  EXPECT_TRUE(app.update(start + std::chrono::seconds(5)).value());
  EXPECT_NEAR(app.time, 0.14, 1e-9);
}

TEST(JellyfishApp, DrawsEveryCellAtTwoByFourPixelsAndReportsEmptyChunks) {
  JellyfishApp app;
  render::Buffer buffer(30, 10);
  render::Chunk whole(buffer);
  auto drawn = app.draw(whole);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(*drawn, (render::Size{30, 10}));
  EXPECT_EQ(app.sea.width, 60u);
  EXPECT_EQ(app.sea.height, 40u);
  for (const render::Cell& cell : buffer.cells()) {
    const std::string s = cell.content.symbol_text();
    EXPECT_TRUE(s == "▀" || s == "█") << s;
  }
  // A zero width or height is a valid draw. The size comes back as given, 0 × 5 or 7 × 0, and is
  // not reduced to 0 × 0.
  for (const render::Rect area : {render::Rect{0, 0, 0, 5}, render::Rect{2, 2, 7, 0}}) {
    auto chunk = whole.from_area(area);
    ASSERT_TRUE(chunk);
    auto empty = app.draw(*chunk);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, area.size());
  }
}

// Upper and lower dot of each cell: the mean of its 2 × 2 sea pixels.
TEST(JellyfishApp, EachDotShowsItsFourSeaPixels) {
  JellyfishApp app;
  app.time = 8.0;
  render::Buffer buffer(30, 10);
  render::Chunk whole(buffer);
  ASSERT_TRUE(app.draw(whole));
  // dot_row counts half cells, so it runs from 0 to 19 here. Dot (3, 5) covers sea columns 6 and 7
  // in rows 10 and 11.
  const auto expected = [&](std::size_t column, std::size_t dot_row) {
    std::uint8_t rgb[3];
    for (std::size_t k = 0; k < 3; ++k) {
      const auto at = [&](std::size_t dy, std::size_t dx) {
        return app.sea.pixels[(2 * dot_row + dy) * app.sea.width + 2 * column + dx][k];
      };
      // The mean is taken before the clamp because sea pixels may exceed 1. Clamping each pixel
      // first would darken dots at the edge of a glow.
      const float mean = 0.25f * at(0, 0) + 0.25f * at(0, 1) + 0.25f * at(1, 0) + 0.25f * at(1, 1);
      rgb[k] = static_cast<std::uint8_t>(std::lround(std::clamp(mean, 0.0f, 1.0f) * 255.0f));
    }
    return Color::rgb(rgb[0], rgb[1], rgb[2]);
  };
  std::size_t lit = 0;
  for (std::uint16_t y = 0; y < 10; ++y) {
    for (std::uint16_t x = 0; x < 30; ++x) {
      const render::Cell& cell = buffer.cell(x, y);
      const bool full = cell.content.symbol_text() == "█";
      const Color upper = *cell.content.style.foreground();
      // A full block shows one colour for both dots, so its background is not read.
      const Color lower = full ? upper : *cell.content.style.background();
      EXPECT_EQ(upper, expected(x, 2 * std::size_t{y})) << x << "," << y;
      EXPECT_EQ(lower, expected(x, 2 * std::size_t{y} + 1)) << x << "," << y;
      // Only upper dots are counted, 300 at most, so more than five sixths of them must be lit.
      lit += upper != Color::rgb(0, 0, 0) ? 1 : 0;
    }
  }
  EXPECT_GT(lit, 250U) << "the water is not black";
}

TEST(JellyfishExport, PpmTakesCoveredHalvesFromTheForegroundAndNonRgbAsBlack) {
  render::Buffer buffer(3, 2);
  const Color fg = Color::rgb(10, 20, 30);
  const Color bg = Color::rgb(200, 100, 50);
  const render::Style both = render::Style{}.fg(fg).bg(bg);
  render::Chunk chunk(buffer);
  ASSERT_TRUE(chunk.set_char(0, 0, U'▀', both));
  ASSERT_TRUE(chunk.set_char(1, 0, U'▄', both));
  ASSERT_TRUE(chunk.set_char(2, 0, U'█', both));
  // A letter covers neither half, so both of its pixels take the background.
  ASSERT_TRUE(chunk.set_char(0, 1, U'x', both));
  // Color::Red is a named colour without RGB values, so it is written as black. The background
  // stays unused under a full block.
  ASSERT_TRUE(chunk.set_char(1, 1, U'█', render::Style{}.fg(Color::Red).bg(bg)));
  // (2, 1) keeps a blank cell without colours.
  const std::string ppm = frame_to_ppm(buffer);
  const std::string header = "P6\n3 4\n255\n";
  // Each cell gives two pixel rows: 3 × 2 cells make 3 × 4 pixels of 3 bytes, 36 bytes after the
  // header.
  ASSERT_EQ(ppm.size(), header.size() + 3 * 4 * 3);
  EXPECT_EQ(ppm.substr(0, header.size()), header);
  const auto pixel = [&](int x, int y) {
    const std::size_t at = header.size() + static_cast<std::size_t>(y * 3 + x) * 3;
    // The cast matters where char is signed: the byte 200 would otherwise read as -56.
    return std::vector<int>{static_cast<unsigned char>(ppm[at]), static_cast<unsigned char>(ppm[at + 1]),
                            static_cast<unsigned char>(ppm[at + 2])};
  };
  const std::vector<int> f{10, 20, 30}, b{200, 100, 50}, black{0, 0, 0};
  EXPECT_EQ(pixel(0, 0), f);
  EXPECT_EQ(pixel(0, 1), b);
  EXPECT_EQ(pixel(1, 0), b);
  EXPECT_EQ(pixel(1, 1), f);
  EXPECT_EQ(pixel(2, 0), f);
  EXPECT_EQ(pixel(2, 1), f);
  EXPECT_EQ(pixel(0, 2), b);
  EXPECT_EQ(pixel(0, 3), b);
  EXPECT_EQ(pixel(1, 2), black);
  EXPECT_EQ(pixel(1, 3), black);
  EXPECT_EQ(pixel(2, 2), black);
  EXPECT_EQ(pixel(2, 3), black);
}

TEST(JellyfishExport, FramesAreAlways112By28Cells) {
  JellyfishApp app;
  app.time = 8.0;
  auto frame = render_jellyfish_frame(app);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->size(), (render::Size{112, 28}));
  // 28 rows of cells make 56 pixel rows, and 112 × 56 × 3 = 18816.
  EXPECT_EQ(frame_to_ppm(*frame).size(), std::string("P6\n112 56\n255\n").size() + 18816u);
}

}  // namespace
}  // namespace vantok::playground::jellyfish
