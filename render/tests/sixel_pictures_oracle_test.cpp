// Inline Sixel frames fed to a screen model that keeps pixels as xterm does:
// only an erase within the window's width takes them away, pixels beyond a
// narrower window's edge come back when it grows, lines (and their
// pictures) go to the scrollback and come back. After every frame the
// screen shows Sixel pixels exactly where the frame has its pictures.

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "raster_fixtures.hpp"
#include "terminal_bytes.hpp"
#include "vantok/render/event_loop.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/test_support/picture_screen.hpp"

namespace vantok::render {
namespace {

constexpr CellPixels kLabCell{8, 17};

// The doctor lab's shape: a full-width label on each row and a picture whose place
// follows the width (beside three panels when wide, in a corner of a 2x2
// grid when narrow) or a change of layout; its text and colour turn every
// frame, so every frame sends them again.
struct SixelLabShape {
  RenderResult<Size> draw(Chunk& chunk) {
    const Size size = chunk.area().size();
    ++turn;
    for (std::uint16_t y = 0; y < size.height; ++y) {
      (void)chunk.set_string(0, y, fmt::format("L{:02}{}", y, std::string(size.width - 3u, "-="[turn % 2])), {});
    }
    const bool wide = size.width >= 80;
    std::uint16_t left = wide ? size.width - 24 : size.width / 2 + 1;
    if (moved) left = static_cast<std::uint16_t>(left - 30);
    const std::uint16_t right = wide ? left + 20 : size.width - 2;
    const std::uint16_t top = wide ? 3 : size.height / 2;
    const std::uint16_t bottom = wide ? std::min<std::uint16_t>(20, size.height - 1) : size.height - 1;
    const Rgb colour{static_cast<std::uint8_t>(40 * (turn % 6)), 90, 200};
    for (std::uint16_t y = top; y < bottom; ++y) {
      for (std::uint16_t x = left; x < right; ++x) {
        (void)chunk.set_raster(x, y, testing::solid_cell(colour, kLabCell.width, kLabCell.height));
      }
    }
    return size;
  }
  bool moved = false;
  int turn = 0;
};

struct LabStep {
  std::uint16_t width, height;
  bool moved = false;
};

struct SixelLabTerminal {
  test_support::PictureScreen model{30, 100, kLabCell.width, kLabCell.height};
  RenderBuilder builder = RenderBuilder()
                              .inline_mode(true)
                              .size(100, 28)
                              .inline_height(28)
                              .raster_request(RasterRequest::inline_session(RasterSupport::sixel(kLabCell)));
  std::string bytes;
  Renderer<SixelLabShape> renderer = builder.build_render(SixelLabShape{}, TerminalWriter(bytes));
  EventLoopCore loop{builder};

  SixelLabTerminal() {
    model.keep_scrollback();
    for (int i = 0; i < 6; ++i) model.feed(fmt::format("shell {}\r\n", i));
    renderer.set_origin(0, 6);  // where the cursor stands when the lab starts
  }

  // Renders a frame; its bytes, not fed yet.
  std::string frame() {
    bytes.clear();
    EXPECT_TRUE(renderer.render());
    return bytes;
  }
  // What the event loop does when the window takes the step's size.
  void take(const LabStep& step, bool initial) {
    loop.handle_resize(renderer, step.width, step.height, initial);
    // The lab's own height: the whole window up to 24 rows, else 24.
    loop.set_viewport_lines(renderer, std::min<std::uint16_t>(step.height, 24));
  }

  // The cells of the presented frame's pictures, on screen; the frame ends
  // on the cursor's line.
  std::set<std::pair<int, int>> frame_pictures() const {
    std::set<std::pair<int, int>> cells;
    const Buffer& buffer = renderer.buffer();
    const int top = model.screen().cursor().first - renderer.lines() + 1;
    for (std::uint16_t y = 0; y < renderer.lines(); ++y) {
      for (std::uint16_t x = 0; x < buffer.width(); ++x) {
        if (buffer.previous_raster_at(x, y) != nullptr) cells.insert({top + y, x});
      }
    }
    return cells;
  }
};

std::string cells_text(const std::set<std::pair<int, int>>& cells) {
  std::string text;
  for (const auto& [row, column] : cells) text += fmt::format("({},{}) ", row, column);
  return text;
}

// Each step after the first: a resize of the window (or a change of
// layout), the frame after it, and one more. With `in_flight` in [0, 1], a
// frame the lab wrote for the old size is still on its way at each resize:
// the terminal takes that share of it before it resizes and the rest after,
// so the frame's rows and pictures land where the lab did not put them.
TEST(SixelPicturesOracle, PixelsStayOnlyWhereTheFrameHasPictures) {
  struct Case {
    const char* name;
    std::vector<LabStep> steps;
    double in_flight = -1;
  };
  const std::vector<LabStep> shrink_grow = {{100, 30}, {60, 15}, {100, 30}};
  const std::vector<LabStep> twice = {{100, 30}, {60, 15}, {100, 30}, {60, 15}, {100, 30}};
  const Case cases[] = {
      {"a shrink and a grow", shrink_grow},
      {"a shrink and a grow, half a frame taken before each", shrink_grow, 0.5},
      {"two shrinks and grows, a tenth of a frame taken before each", twice, 0.1},
      {"two shrinks and grows, most of a frame taken before each", twice, 0.9},
      {"a change of layout", {{100, 30}, {100, 30, true}, {100, 30}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SixelLabTerminal terminal;
    ASSERT_TRUE(terminal.renderer.presenter().resolve(true, false));
    const LabStep* before = nullptr;
    for (const LabStep& step : c.steps) {
      const std::string where = fmt::format("at {}x{}{}", step.width, step.height, step.moved ? ", moved" : "");
      const bool resized = before != nullptr && (before->width != step.width || before->height != step.height);
      if (resized) {
        const std::string late = c.in_flight >= 0 ? terminal.frame() : "";
        const auto taken = static_cast<std::size_t>(static_cast<double>(late.size()) * std::max(c.in_flight, 0.0));
        terminal.model.feed(std::string_view(late).substr(0, taken));
        terminal.model.resize(step.height, step.width);
        terminal.model.feed(std::string_view(late).substr(taken));
      }
      if (resized || before == nullptr) terminal.take(step, before == nullptr);
      terminal.renderer.content().moved = step.moved;
      before = &step;
      for (const char* frame : {"the first frame", "the next frame"}) {
        const std::string bytes = terminal.frame();
        terminal.model.feed(bytes);
        const auto shown = terminal.model.sixel_cells();
        const auto wanted = terminal.frame_pictures();
        ASSERT_FALSE(wanted.empty()) << where;
        std::set<std::pair<int, int>> left;
        std::ranges::set_difference(shown, wanted, std::inserter(left, left.end()));
        EXPECT_TRUE(left.empty()) << where << ", " << frame << ": pixels left at " << cells_text(left) << "\n"
                                  << testing::readable(bytes);
        EXPECT_TRUE(std::ranges::includes(shown, wanted)) << where << ", " << frame << ": a picture not shown";
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace vantok::render
