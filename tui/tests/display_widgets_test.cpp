/*
 * Checks the widgets that display content: labels, raster canvases, the world viewport's range
 * checks and surface rows. Most tests wrap a widget in a layout runtime through showing, then call
 * step with a resize, which gives the runtime its size, and read back rows, cells or raster
 * fragments of the frame. The blit tests skip the runtime and work on a render buffer directly.
 * The paint callback and its draws counter are shared at namespace level, so a test that counts
 * must reset the counter first.
 */
#include <gtest/gtest.h>

#include "layout_test_support.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/label.hpp"
#include "vantok/tui/widgets/raster_canvas.hpp"
#include "vantok/tui/widgets/surface_row.hpp"
#include "vantok/tui/widgets/world_viewport.hpp"

namespace vantok::tui {
namespace {

using namespace testing;

// The view ignores the messages seen so far, so a rebuild gives the same widget and changes on
// screen come from the runtime's own state, such as focus or size.
LayoutRuntime showing(std::function<WidgetBox()> make) {
  return layout_app([make = std::move(make)](const Seen&) { return make(); });
}

TEST(Label, AlignsAndClipsItsLines) {
  LayoutRuntime centred = showing([] { return std::make_unique<Label>(Label("abcd").align(HAlign::Center)); });
  step(centred, {resize(9, 1)});
  // The 5 spare columns split as 5 / 2 = 2 on the left; row() leaves out the blanks on the right.
  EXPECT_EQ(row(centred.frame(), 0), "  abcd");

  LayoutRuntime bottom = showing([] { return std::make_unique<Label>(Label("a\nb\nc").valign(VAlign::Bottom)); });
  step(bottom, {resize(4, 5)});
  EXPECT_EQ(row(bottom.frame(), 1), "");
  // Three lines in 5 rows leave 2 empty rows above the text.
  EXPECT_EQ(row(bottom.frame(), 2), "a");
  EXPECT_EQ(row(bottom.frame(), 4), "c");

  LayoutRuntime crowded = showing([] { return std::make_unique<Label>(Label("1\n2\n3\n4").valign(VAlign::Bottom)); });
  step(crowded, {resize(4, 2)});
  // Bottom alignment does not scroll: when the text is taller than the area, it starts at the
  // first line and the last ones are lost.
  EXPECT_EQ(row(crowded.frame(), 0), "1") << "lines that do not fit are not drawn";
  EXPECT_EQ(row(crowded.frame(), 1), "2");
}

TEST(Label, DeclaresAndMeasuresItsText) {
  const Theme theme = Theme::dark();
  SharedState shared;
  // The context holds pointers to shared and theme, so both must be declared before it and outlive
  // its use.
  const LayoutCtx ctx{WidgetPath{}, WidgetId{}, WidgetId{}, Instant{}, {}, &shared, &theme, 0};
  EXPECT_EQ(Label("wide line\nab").size_spec(), (SizeSpec{std::nullopt, 9, 2, 9, 2}));
  const Label words = Label("the quick brown fox jumps over the lazy dog").wrap(text::WrapMode::Word);
  const MeasuredSize at_most = words.measure({AxisLimit::at_most(20), AxisLimit::unbounded()}, ctx);
  // Wrapped at 20, the longest lines are "the quick brown fox" and "jumps over the lazy", 19
  // columns each, so the label asks for less than it was offered.
  EXPECT_LT(at_most.width, 20) << "the widest wrapped line, not the limit";
  EXPECT_GT(at_most.height, 1);
  // An exact limit is taken as it is, even though the text would fit in 19.
  EXPECT_EQ(words.measure({AxisLimit::exactly(20), AxisLimit::unbounded()}, ctx).width, 20);
}

TEST(Label, ForegroundOverrideKeepsTheThemeBackground) {
  LayoutRuntime rt = showing([] { return std::make_unique<Label>(Label("x").fg(TuiColor::rgb(1, 2, 3))); });
  step(rt, {resize(3, 1)});
  const render::Style theme = convert_style(Theme::dark().style(PaletteStyle::text));
  EXPECT_EQ(rt.frame().cell(0, 0).content.style.foreground(), render::Color::rgb(1, 2, 3));
  EXPECT_EQ(rt.frame().cell(0, 0).content.style.background(), theme.background());
}

// Counts the calls of paint, which is how the cache test tells a reused raster from a new drawing.
int draws = 0;
void paint(render::Raster& raster, std::uint32_t, std::uint32_t) {
  ++draws;
  raster.set_pixel(0, 0, render::Rgb{255, 0, 0});
}

TEST(RasterCanvas, OneFragmentPerVisibleCellCountedFromTheWholeArea) {
  render::Buffer buffer(10, 6);
  render::Chunk chunk(buffer);
  const RasterCanvas canvas(RasterCanvas::Drawn{paint, 4, 4, 1});
  // The canvas is laid out at (2, 1, 4, 4) but only rows 3.. are visible.
  render::Chunk visible = chunk.from_area(Rect{2, 3, 4, 3}).value();
  // The raster is only 2 by 2 pixels while the area is 4 by 4 cells; the fragments below count
  // cells, not pixels.
  ASSERT_TRUE(canvas.blit(visible, Rect{2, 1, 4, 4}, render::Raster::create(2, 2, {}).value()).has_value());
  const render::RasterFragment* top = buffer.raster_at(2, 3);
  ASSERT_NE(top, nullptr);
  // Screen row 3 minus the canvas's top row 1 gives 2, although it is the first row that is
  // visible.
  EXPECT_EQ(top->row, 2);
  EXPECT_EQ(top->column, 0);
  EXPECT_EQ(top->grid_rows, 4);
  // Row 2 belongs to the canvas but lies above the visible chunk; column 6 below is one past the
  // canvas, which covers columns 2 to 5.
  EXPECT_EQ(buffer.raster_at(2, 2), nullptr);
  EXPECT_EQ(buffer.raster_at(6, 3), nullptr);
}

TEST(RasterCanvas, CachesItsDrawingAndShowsErrors) {
  draws = 0;
  LayoutRuntime rt = showing([] { return std::make_unique<RasterCanvas>(RasterCanvas(RasterCanvas::Drawn{paint, 8, 8, 1})); });
  step(rt, {resize(6, 3)});
  EXPECT_EQ(draws, 1);
  ASSERT_NE(rt.frame().raster_at(5, 2), nullptr);
  // A resize draws the same canvas value again (no rebuild): the pixels
  // keep their size and revision, so the cached raster is reused.
  step(rt, {resize(9, 4)});
  ASSERT_NE(rt.frame().raster_at(8, 3), nullptr);
  EXPECT_EQ(draws, 1);

  LayoutRuntime broken = showing([] {
    return std::make_unique<RasterCanvas>(RasterCanvas(RasterCanvas::Drawn{paint, 0, 10, 1}).background(render::Rgb{0, 0, 0}));
  });
  step(broken, {resize(40, 2)});
  // A width of 0 cannot make a raster, so the widget writes the error as text, white on the black
  // background set here.
  EXPECT_EQ(row(broken.frame(), 0), "Raster error: empty dimensions");
  EXPECT_EQ(broken.frame().cell(0, 0).content.style.foreground(), render::Color::rgb(255, 255, 255));
}

TEST(RasterCanvas, TransparentCanvasKeepsTheTextBelow) {
  render::Buffer buffer(4, 1);
  render::Chunk chunk(buffer);
  (void)chunk.set_string(0, 0, "abcd", {});
  const RasterCanvas canvas = RasterCanvas(render::Raster::transparent(2, 2).value()).transparent(true);
  ASSERT_TRUE(canvas.blit(chunk, buffer.area(), render::Raster::transparent(2, 2).value()).has_value());
  // The letter and the raster fragment share the cell: clear pixels must not erase the symbol
  // below.
  EXPECT_EQ(cell(buffer, 1, 0), "b");
  EXPECT_TRUE(buffer.has_raster_content());
  const render::Raster clear = render::Raster::transparent(3, 1).value();
  ASSERT_NE(clear.mask(), nullptr);
  // The mask has one byte for each pixel, and 0 marks it as clear.
  EXPECT_EQ(*clear.mask(), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_EQ(render::Raster::transparent(0, 1).error(), render::RasterError::EmptyDimensions);
}

TEST(WorldViewport, RefusesEmptyInvertedAndInfiniteRanges) {
  // The same kind of bad range fails in two ways: create panics, while checked returns no value
  // and leaves the decision to the caller.
  EXPECT_THROW((void)WorldViewport::create(0.0, 0.0, 0.0, 1.0), Panic);
  EXPECT_THROW((void)WorldViewport::create(1e308, 0.0, 1e308, 1.0), Panic);
  EXPECT_EQ(WorldViewport::create(-5.0, -5.0, 10.0, 10.0), (WorldViewport{-5.0, -5.0, 10.0, 10.0}));
  EXPECT_FALSE(WorldViewport::checked(0.0, 0.0, 1.0, -1.0).has_value());
  // Ordered comparisons with NaN are false, so a check that only looks for an end below its start
  // would let it pass.
  EXPECT_FALSE(WorldViewport::checked(std::nan(""), 0.0, 1.0, 1.0).has_value());
}

TEST(SurfaceRow, SelectsOnceAndDrawsItsMarker) {
  const SurfaceRow::Colours colours{TuiColor::rgb(0, 0, 0), TuiColor::rgb(0, 0, 90), TuiColor::rgb(200, 200, 200),
                                    TuiColor::rgb(255, 255, 255)};
  LayoutRuntime rt = showing([&] {
    return std::make_unique<SurfaceRow>(
        SurfaceRow("files", "Files", colours, [](std::string key) { return "select " + key; }).reduced_motion(true));
  });
  step(rt, {resize(12, 4)});
  EXPECT_EQ(row(rt.frame(), 2), "›  Files") << "row 4 / 2; the only row has the focus";
  // The press lands on row 0 while the label is on row 2: the whole area of the row reacts, not
  // just its text.
  step(rt, {press(3, 0)});
  EXPECT_EQ(rt.state().messages, std::vector<std::string>{"select files"});
  EXPECT_EQ(rt.frame().cell(0, 0).content.style.background(), render::Color::rgb(0, 0, 90))
      << "reduced motion switches the colours in the same frame";
  render::KeyEvent repeat = render::key_press(render::KeyCode::Kind::Enter);
  repeat.kind = render::KeyEventKind::Repeat;
  // The press adds the second message, after the one from the mouse; the repeat adds none.
  step(rt, {key(render::KeyCode::Kind::Enter), repeat});
  EXPECT_EQ(rt.state().messages.size(), 2U) << "holding Enter selects once";

  LayoutRuntime two = showing([&] {
    auto column = std::make_unique<Container>(FlexDirection::Column);
    for (std::string name : {"A", "B"}) {
      column->children_list.push_back(box_widget(SurfaceRow(name, name, colours, [](std::string k) { return k; })));
    }
    return column;
  });
  step(two, {resize(8, 6)});
  // The two widgets share 6 rows, 3 each, so the labels sit on rows 3 / 2 = 1 and 3 + 1 = 4.
  EXPECT_EQ(row(two.frame(), 1), "›  A");
  EXPECT_EQ(row(two.frame(), 4), "   B") << "an idle marker";
  step(two, {key(render::KeyCode::Kind::Tab)});
  EXPECT_EQ(row(two.frame(), 1), "   A");
  EXPECT_EQ(row(two.frame(), 4), "›  B") << "focused, not selected";

  LayoutRuntime selected = showing([&] {
    return std::make_unique<SurfaceRow>(SurfaceRow("a", "A", colours, [](std::string k) { return k; }).selected(true));
  });
  step(selected, {resize(8, 3)});
  // This single row has the focus as well, yet the marker for selection is the one drawn.
  EXPECT_EQ(row(selected.frame(), 1), "▍  A");
}

}  // namespace
}  // namespace vantok::tui
