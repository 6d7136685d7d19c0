/*
 * Checks how WorldCanvas paints and how it reports pointer input. Painting cases hand it a
 * callable that plots dots, then compare the resulting glyphs, colours or the extent the callable
 * received. Pointer cases run a small app whose view builds the canvas from its state and whose
 * update appends each posted CanvasPointer to that state, so a click can be read back after the
 * step. Dot coordinates start at the bottom left, whereas cell rows count from the top.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/widget_harness.hpp"
#include "vantok/tui/widgets/world_canvas.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using namespace testing;
using canvas::PaintMode;

void no_picture(canvas::Canvas&, double, double) {}

std::string glyph(const render::Buffer& frame, std::uint16_t x, std::uint16_t y) {
  return std::string(frame.cell(x, y).content.symbol.text());
}

TEST(WorldCanvas, DrawsTheCallablesDotsInBraille) {
  const render::Color red = render::Color::rgb(200, 0, 0);
  Headless<int, int> app(
      0,
      [red](const int&) {
        // Three by two cells in Braille give 6 by 8 dots, so y = 0 fills the lowest dots of row 1,
        // and dot (5, 7) lands in the last cell of row 0.
        return box_widget(WorldCanvas([red](canvas::Canvas& c, double dw, double dh) {
          for (double x = 0; x < dw; ++x) c.plot(x, 0, red);  // the bottom row of dots
          c.plot(dw - 1, dh - 1);                             // the top-right dot
          c.plot(dw, 0);                                      // beyond the right edge: dropped
          c.plot(0, dh);                                      // above the top edge: dropped
        }));
      },
      [](int&, int, UpdateContext&) {});
  app.step({render::ResizeEvent{3, 2}});
  EXPECT_EQ(app.row(0), "  ⠈");
  EXPECT_EQ(app.row(1), "⣀⣀⣀");
  // The middle bottom cell is touched only by the red dots; the uncoloured corner dot lies in
  // another cell.
  EXPECT_EQ(style_at(app.runtime.frame(), 1, 1).foreground(), red);
}

TEST(WorldCanvas, DrawsNothingOnAnEmptyArea) {
  int calls = 0;
  const auto canvas = WorldCanvas([&calls](canvas::Canvas& c, double, double) {
    ++calls;
    c.plot(0, 0);
  });
  // One area has no width and the other no height, so each dimension is tested alone.
  for (const Rect area : {Rect{0, 0, 0, 2}, Rect{0, 0, 4, 0}}) {
    Frame frame(4, 2);
    render::Chunk whole(frame.buffer);
    render::RenderResult<render::Chunk> chunk = whole.from_area(area);
    ASSERT_TRUE(chunk.has_value());
    canvas.render(*chunk, frame.root_ctx());
    EXPECT_EQ(row_text(frame.buffer, 1), "");
  }
  EXPECT_EQ(calls, 0);
}

TEST(WorldCanvas, HandsTheDotExtentOfEachPaintModeToTheCallable) {
  struct Case {
    PaintMode mode;
    double dw, dh;
    const char* top_right;  // the glyph of the extent's last dot across and down
  } cases[] = {{PaintMode::Braille, 10, 12, "⠈"}, {PaintMode::HalfBlock, 5, 6, "▀"}, {PaintMode::Quadrant, 10, 6, "▝"}};
  for (const Case& c : cases) {
    // Stays empty if the callable never runs, which makes the comparison below fail.
    std::optional<std::pair<double, double>> extent;
    Frame frame(5, 3);
    frame.draw(WorldCanvas([&extent](canvas::Canvas& canvas, double dw, double dh) {
                 extent = {dw, dh};
                 canvas.plot(dw - 1, dh - 1);
                 canvas.plot(dw, dh);  // one past the extent: outside the bounds
               }).paint_mode(c.mode));
    EXPECT_EQ(extent, std::pair(c.dw, c.dh)) << static_cast<int>(c.mode);
    EXPECT_EQ(glyph(frame.buffer, 4, 0), c.top_right) << static_cast<int>(c.mode);
    EXPECT_EQ(row_text(frame.buffer, 0), "    " + std::string(c.top_right));
  }
}

TEST(WorldCanvas, TakesFocusOnlyWithAPointerHandler) {
  EXPECT_EQ(WorldCanvas(no_picture).focus_policy(), FocusPolicy::none());
  EXPECT_EQ(WorldCanvas(no_picture).on_pointer([](const CanvasPointer& p) { return p; }).focus_policy(),
            FocusPolicy::focusable());
}

// App state for the click test: the view reads mode and viewport from here, so its lambda needs no
// captures.
struct PointerLog {
  PaintMode mode = PaintMode::Braille;
  std::optional<WorldViewport> viewport;
  std::vector<CanvasPointer> seen;
};

TEST(WorldCanvas, PostsClicksInWorldCoordinates) {
  // A click maps to the middle of its cell's dots. In the first case, column 0 covers dots 0 and
  // 1, and the bottom row covers dots 0 to 3, giving 0.5 and 1.5. With a viewport these are
  // divided by the dot count less one, 20 - 1 = 19, then scaled by its size and shifted by its
  // origin.
  struct Case {
    PaintMode mode;
    std::optional<WorldViewport> viewport;
    std::uint16_t width, height, column, row;
    double x, y;
  } cases[] = {
      {PaintMode::Braille, WorldViewport{0, 0, 1, 1}, 10, 5, 0, 4, 0.5 / 19, 1.5 / 19},
      {PaintMode::Braille, WorldViewport{-5, 10, 10, 2}, 10, 5, 9, 0, -5 + 10 * 18.5 / 19, 10 + 2 * 17.5 / 19},
      {PaintMode::Braille, std::nullopt, 10, 5, 3, 2, 6.5, 9.5},  // the dot space itself
      // One dot across: the zero divisor gives the ratio 0.5.
      {PaintMode::HalfBlock, WorldViewport{0, 0, 4, 4}, 1, 3, 0, 0, 2.0, 4 * 4.5 / 5},
      {PaintMode::HalfBlock, std::nullopt, 1, 3, 0, 0, 0.5, 4.5},
  };
  for (const Case& c : cases) {
    Headless<PointerLog, CanvasPointer> app(
        PointerLog{c.mode, c.viewport, {}},
        [](const PointerLog& m) {
          auto canvas = WorldCanvas(no_picture).paint_mode(m.mode).on_pointer([](const CanvasPointer& p) { return p; });
          return m.viewport ? box_widget(std::move(canvas).viewport(*m.viewport)) : box_widget(std::move(canvas));
        },
        [](PointerLog& m, CanvasPointer p, UpdateContext&) { m.seen.push_back(p); });
    // The resize comes first because the click's column and row refer to cells of this size.
    app.step({render::ResizeEvent{c.width, c.height}});
    app.step({mouse(MouseEventKind::Press, c.column, c.row, MouseButton::Left, KeyModifiers::CONTROL)});
    const auto& seen = app.runtime.state().seen;
    // Must stop the test on failure, since the checks below index the first element.
    ASSERT_EQ(seen.size(), 1u) << c.width << "x" << c.height;
    EXPECT_NEAR(seen[0].x, c.x, 1e-12) << c.width << "x" << c.height;
    EXPECT_NEAR(seen[0].y, c.y, 1e-12) << c.width << "x" << c.height;
    EXPECT_EQ(seen[0].kind, MouseEventKind::Press);
    EXPECT_EQ(seen[0].button, MouseButton::Left);
    EXPECT_EQ(seen[0].modifiers, (KeyModifiers{KeyModifiers::CONTROL}));
  }
}

}  // namespace
}  // namespace vantok::tui
