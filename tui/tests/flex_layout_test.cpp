/*
 * Checks how flex layout turns size declarations into whole-cell rectangles, and how Container
 * builds on that. The first tests feed TestWidgets with declared or measured sizes to the layout
 * functions and compare the rectangles, the placements and the styles given to the engine. The
 * Container tests then cover declaration, measuring and layout with border, padding and gap. The
 * last ones draw through a Frame and look at the records, hits, cells and cache misses left
 * behind.
 */
#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "test_widgets.hpp"
#include "vantok/tui/layout/flex.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/widgets/container.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using testing::path;
using testing::TestWidget;
using testing::widget;

// Takes grow last so that calls can leave it out, while SizeSpec takes it first. For example
// declared(5, {}, 5, 1) fixes the width at 5, leaves the height open and gives a content size of 5
// by 1.
SizeSpec declared(std::optional<std::uint16_t> w, std::optional<std::uint16_t> h, std::uint16_t cw, std::uint16_t ch,
                  std::optional<float> grow = std::nullopt) {
  return SizeSpec{grow, w, h, cw, ch};
}

template <class... W>
std::vector<WidgetBox> boxes(W&&... widgets) {
  // The comma fold below pushes the widgets from left to right, so a child's index in the
  // rectangles is its argument position here.
  std::vector<WidgetBox> out;
  (out.push_back(std::make_unique<TestWidget>(std::forward<W>(widgets))), ...);
  return out;
}

std::vector<Rect> flex_rects(const std::vector<WidgetBox>& children, Rect content, FlexDirection direction,
                             std::uint16_t gap = 0, std::optional<AlignItems> align = std::nullopt,
                             std::optional<JustifyContent> justify = std::nullopt) {
  // The context only points at the shared state, so the state must outlive the layout call; the
  // rectangles are returned by value. A failed layout is recorded as a test failure and comes back
  // as an empty list.
  SharedState shared;
  LayoutCtx ctx;
  ctx.shared = &shared;
  auto rects = layout_flex_children(children, content, direction, gap, align, justify, ctx);
  EXPECT_TRUE(rects.has_value());
  return rects.value_or(std::vector<Rect>{});
}

TEST(FlexLayout, RowOfFixedWidthsFillsTheHeight) {
  const auto children = boxes(widget().spec(declared(5, {}, 5, 1)), widget().spec(declared(5, {}, 5, 1)),
                               widget().spec(declared(5, {}, 5, 1)));
  // Each start is the previous start plus width 5 and gap 1: 0, 6, 12. The undeclared height
  // stretches to the content's 3 rows, and naming Stretch gives the same as naming no alignment.
  const std::vector<Rect> expected{{0, 0, 5, 3}, {6, 0, 5, 3}, {12, 0, 5, 3}};
  EXPECT_EQ(flex_rects(children, {0, 0, 20, 3}, FlexDirection::Row, 1), expected);
  EXPECT_EQ(flex_rects(children, {0, 0, 20, 3}, FlexDirection::Row, 1, AlignItems::Stretch), expected);
  // Offsets are relative to the content rectangle.
  EXPECT_EQ(flex_rects(children, {4, 7, 20, 3}, FlexDirection::Row, 1)[2], (Rect{16, 7, 5, 3}));
}

TEST(FlexLayout, CentredRowChildKeepsItsContentHeight) {
  // Centring replaces the stretch, so the child keeps height 1 and starts at row (5 - 1) / 2 = 2.
  const auto children = boxes(widget().spec(declared(2, {}, 2, 1)));
  EXPECT_EQ(flex_rects(children, {0, 0, 10, 5}, FlexDirection::Row, 0, AlignItems::Center),
            (std::vector<Rect>{{0, 2, 2, 1}}));
}

TEST(FlexLayout, ColumnChildSpansTheWidthAndGrowersShareEdges) {
  // Three equal shares of 20 rows are 6.67 each. The edges are rounded and not the heights: 6.67
  // becomes 7 and 13.33 becomes 13, so the heights are 7, 6 and 7 and add up to 20 with no hole or
  // overlap.
  const auto children = boxes(widget(), widget(), widget());  // the default: grow 1, nothing declared
  EXPECT_EQ(flex_rects(children, {0, 0, 8, 20}, FlexDirection::Column),
            (std::vector<Rect>{{0, 0, 8, 7}, {0, 7, 8, 6}, {0, 13, 8, 7}}));
}

TEST(FlexLayout, MeasuresUndeclaredWidthsUnbounded) {
  // The first child gives a content width of 2 but measures 6, and the measured width wins. It
  // does not grow, so the second child gets the remaining 20 - 6 = 14 columns.
  const auto children = boxes(widget().spec(declared({}, 1, 2, 1, 0.0f)).measures({6, 1}), widget());
  const auto rects = flex_rects(children, {0, 0, 20, 1}, FlexDirection::Row);
  EXPECT_EQ(rects, (std::vector<Rect>{{0, 0, 6, 1}, {6, 0, 14, 1}}));
}

TEST(FlexLayout, OverflowingChildGetsNoPlacement) {
  const auto children = boxes(widget().spec(declared({}, 1, 0, 1)), widget().spec(declared({}, 1, 0, 1)),
                               widget().spec(declared({}, 1, 0, 1)));
  // Only two of the three one-row children fit. The third rectangle starts at the bottom edge, row
  // 2, and is cut to height 0; flex_placements then drops it, while the kept placements still
  // carry their child index.
  const Rect content{0, 0, 10, 2};
  const auto rects = flex_rects(children, content, FlexDirection::Column);
  EXPECT_EQ(rects[2], (Rect{0, 2, 10, 0}));
  const auto placements = flex_placements(rects, content);
  ASSERT_EQ(placements.size(), 2u);
  EXPECT_EQ(placements[1], (ChildPlacement{1, {0, 1, 10, 1}}));
}

TEST(FlexLayout, NoChildrenNoEngine) {
  // An empty child list is a success with no rectangles, not an error.
  EXPECT_TRUE(flex_rects({}, {0, 0, 5, 5}, FlexDirection::Row).empty());
}

TEST(FlexLayout, ColumnChildrenAreWidenedAndCutToTheClip) {
  SharedState shared;
  LayoutCtx ctx;
  ctx.shared = &shared;
  // Each child declares a width of 3, yet the column gives it the full 10 columns of the area.
  const auto children = boxes(widget().spec(declared(3, 1, 3, 1)), widget().spec(declared(3, 1, 3, 1)),
                               widget().spec(declared(3, 1, 3, 1)));
  // The clip reaches below the area: the engine may use those rows.
  EXPECT_EQ(layout_column_children(children, {2, 0, 10, 2}, {0, 0, 20, 5}, 0, ctx),
            (std::vector<ChildPlacement>{{0, {2, 0, 10, 1}}, {1, {2, 1, 10, 1}}, {2, {2, 2, 10, 1}}}));
  // A clip above the area's bottom cuts.
  EXPECT_EQ(layout_column_children(children, {2, 0, 10, 5}, {0, 0, 20, 2}, 0, ctx),
            (std::vector<ChildPlacement>{{0, {2, 0, 10, 1}}, {1, {2, 1, 10, 1}}}));
  // An area without width places nothing, however wide the clip is.
  EXPECT_TRUE(layout_column_children(children, {2, 0, 0, 5}, {0, 0, 20, 5}, 0, ctx).empty());
}

TEST(FlexLayout, LeafStyleTable) {
  namespace engine = layout::engine;
  // The three hints cover a declared size equal to the content, one larger than the content, and
  // none at all.
  const SizeHint fixed = SizeHint::from_spec(declared(5, 2, 5, 2));
  const SizeHint bound = SizeHint::from_spec(declared(9, 4, 5, 2));
  const SizeHint open = SizeHint::from_spec(declared({}, {}, 5, 2));
  const auto L = engine::Dimension::length;
  const auto A = engine::Dimension::automatic();
  const auto full = engine::Dimension::percent(1.0f);
  struct Case {
    SizeHint hint;
    bool row;
    std::optional<AlignItems> align;
    engine::Size<engine::Dimension> size;
  };
  // A declaration equal to the content becomes a fixed length, and a larger one stays automatic.
  // An open size fills the cross axis when no alignment is named: the height in a row, the width
  // in a column. Center in a row pins the height to the content's 2, while Start in a column
  // leaves the width automatic.
  for (const Case& c : {Case{fixed, true, std::nullopt, {L(5), L(2)}}, Case{bound, true, std::nullopt, {A, A}},
                        Case{open, true, std::nullopt, {A, full}}, Case{open, true, AlignItems::Center, {A, L(2)}},
                        Case{open, false, std::nullopt, {full, A}}, Case{open, false, AlignItems::Start, {A, A}},
                        Case{bound, false, AlignItems::Stretch, {A, A}}, Case{fixed, false, std::nullopt, {L(5), L(2)}}}) {
    const engine::ItemStyle item = flex_leaf_style(c.hint, c.row, c.align);
    EXPECT_EQ(item.size, c.size);
    // The content size is the minimum in every case, whatever the declaration or alignment.
    EXPECT_EQ(item.min_size, (engine::Size<float>{5, 2}));
  }
  // A declaration above the content size acts as an upper limit, so the item can lie between 5 by
  // 2 and 9 by 4.
  EXPECT_EQ(flex_leaf_style(bound, true, std::nullopt).max_size, (engine::Size<std::optional<float>>{9.0f, 4.0f}));
}

// Containers.

template <class... W>
Container column_of(W&&... children) {
  Container c(FlexDirection::Column);
  c.children_list = boxes(std::forward<W>(children)...);
  return c;
}

TEST(Container, EmptyBorderedContainerIsItsChrome) {
  Container c;
  c.border = BorderKind::Plain;
  c.padding = {1, 1, 1, 1};
  // Border and padding each take one cell on every side, so both axes come to 2 + 2 = 4. The
  // limits below cannot shrink or stretch that.
  EXPECT_EQ(c.size_spec(), (SizeSpec{std::nullopt, 4, 4, 4, 4}));
  for (const AvailableSize limits : {AvailableSize{}, AvailableSize{AxisLimit::at_most(2), AxisLimit::exactly(9)}}) {
    EXPECT_EQ(c.measure(limits, LayoutCtx{}), (MeasuredSize{4, 4}));
  }
}

TEST(Container, RowAndColumnDeclarations) {
  Container row(FlexDirection::Row);
  row.gap = 2;
  row.children_list = boxes(widget().spec(declared({}, {}, 3, 1)), widget().spec(declared({}, {}, 5, 4)));
  // Along the row the content widths and the gap add up, 3 + 2 + 5 = 10, and the tallest child
  // sets the height of 4, which the row also declares. The column below adds 1 + 1 + 4 = 6 rows,
  // takes the widest child's 5 and declares growth instead of a height.
  EXPECT_EQ(row.size_spec(), (SizeSpec{std::nullopt, std::nullopt, 4, 10, 4}));

  Container column = column_of(widget().spec(declared({}, {}, 3, 1)), widget().spec(declared({}, {}, 5, 4)));
  column.gap = 1;
  EXPECT_EQ(column.size_spec(), (SizeSpec{1.0f, std::nullopt, std::nullopt, 5, 6}));
}

TEST(Container, MeasuresChildrenWithinTheChrome) {
  Container row(FlexDirection::Row);
  row.padding = {0, 1, 0, 1};
  row.gap = 1;
  row.children_list = boxes(widget().spec(declared({}, {}, 4, 1)).measures({4, 1}),
                            widget().spec(declared({}, {}, 3, 2)).measures({3, 2}));
  // The width is 4 + 1 + 3 for the children and the gap, plus 2 columns of padding.
  EXPECT_EQ(row.measure({}, LayoutCtx{}), (MeasuredSize{10, 2}));
  // The limits give way to the content size, and a row to its declared height.
  EXPECT_EQ(row.measure({AxisLimit::at_most(6), AxisLimit::exactly(7)}, LayoutCtx{}), (MeasuredSize{10, 2}));
  row.children_list = boxes(widget().measures({4, 1}));
  // The child measures one row high but declares no height, so the row reports 0; only the width,
  // 4 + 2, comes from the measurement.
  EXPECT_EQ(row.measure({}, LayoutCtx{}), (MeasuredSize{6, 0}));
}

TEST(Container, FocusPolicyFollowsTheScope) {
  Container c;
  EXPECT_EQ(c.focus_policy(), FocusPolicy::none());
  c.focus_scope = FocusScope{FocusInitial::first(), true, true};
  EXPECT_EQ(c.focus_policy(), FocusPolicy::scope(*c.focus_scope));
}

TEST(Container, PaddingThatFillsTheAreaPlacesNothing) {
  Container c = column_of(widget());
  c.padding = {2, 0, 2, 0};
  // Two rows of padding above and two below use up all 4 rows; a fifth row leaves one for the
  // child. Further down, a single row cannot hold both border edges.
  EXPECT_TRUE(c.layout({0, 0, 10, 4}, LayoutCtx{}).placements.empty());
  EXPECT_EQ(c.layout({0, 0, 10, 5}, LayoutCtx{}).placements.size(), 1u);
  c.border = BorderKind::Plain;
  c.padding = {};
  EXPECT_TRUE(c.layout({0, 0, 10, 1}, LayoutCtx{}).placements.empty());
}

TEST(Container, NestedTreeRendersAtTheExpectedRectangles) {
  testing::Frame frame(20, 8);
  std::vector<std::string> rendered;
  auto probe = [&](const char* name) {
    // The name is captured by value because the returned callback runs after probe has returned.
    return [&rendered, name](const Rect&, const RenderCtx&) { rendered.emplace_back(name); };
  };
  auto bar = std::make_unique<Container>(FlexDirection::Row);
  bar->stable_key = "bar";
  bar->gap = 1;
  bar->children_list = boxes(widget().spec(declared(4, {}, 4, 1)).on_render(probe("label")),
                              widget().spec(declared({}, {}, 0, 1, 1.0f)).on_render(probe("field")));
  Container root(FlexDirection::Column);
  root.border = BorderKind::Plain;
  root.padding = {0, 1, 0, 1};
  root.gap = 1;
  root.children_list.push_back(std::move(bar));
  root.children_list.push_back(std::make_unique<TestWidget>(widget().on_render(probe("body"))));

  frame.draw(root);
  // Border and side padding leave the root columns 2 to 17 and rows 1 to 6. The bar takes row 1,
  // the gap row 2, and the body the other 4. Inside the bar the field starts at 2 + 4 + 1 = 7 and
  // grows to 16 - 5 = 11 columns.
  EXPECT_EQ(frame.record(path("bar"))->layout, (Rect{2, 1, 16, 1}));
  EXPECT_EQ(frame.record(path("bar", 0))->layout, (Rect{2, 1, 4, 1}));
  EXPECT_EQ(frame.record(path("bar", 1))->layout, (Rect{7, 1, 11, 1}));
  EXPECT_EQ(frame.record(path(1))->layout, (Rect{2, 3, 16, 4}));
  EXPECT_EQ(frame.visible(path(1)), (Rect{2, 3, 16, 4}));
  EXPECT_EQ(rendered, (std::vector<std::string>{"label", "field", "body"}));
  // There is one hit for each widget in the tree: the root, the bar, its two children and the
  // body.
  EXPECT_EQ(frame.hits.borrow()->size(), 5u);
  EXPECT_EQ(frame.buffer.cell(0, 0).content.symbol_text(), "┌");
  // This cell lies inside the body, whose callback draws nothing, so the root's own fill shows
  // through.
  EXPECT_EQ(frame.buffer.cell(5, 5).content.style, convert_style(frame.theme.style(PaletteStyle::base)));
  // A second frame of the unchanged tree is answered by the layout cache.
  const std::uint64_t misses = frame.cache.misses();
  frame.draw(root);
  EXPECT_EQ(frame.cache.misses(), misses);
}

TEST(Container, BorderedContainerTooSmallDrawsNothing) {
  testing::Frame frame(10, 1);
  Container c = column_of(widget());
  c.border = BorderKind::Plain;
  c.style.bg = TuiColor::rgb(1, 2, 3);
  frame.draw(c);
  // One row cannot hold a border, so not even the background colour is painted, and the child gets
  // no record.
  EXPECT_EQ(frame.buffer.cell(0, 0), render::Cell::blank());
  EXPECT_FALSE(frame.record(path(0)).has_value());
}

TEST(Container, OnlyTheRootOrAColouredContainerFills) {
  testing::Frame frame(6, 2);
  std::vector<WidgetBox> kids;
  kids.push_back(std::make_unique<Container>());
  struct Holder final : WidgetOf<Holder> {
    std::vector<WidgetBox> kids;
    std::span<const WidgetBox> children() const override { return kids; }
    // Child 0 gets the whole area, so the container fills the frame without being the root.
    LayoutNode layout(const Rect& area, const LayoutCtx&) const override { return {{{0, area}}, {}}; }
    void render(Chunk& chunk, const RenderCtx& ctx) const override { render_children(ctx, chunk, *this); }
  } tree;
  tree.kids = std::move(kids);
  frame.draw(tree);
  EXPECT_EQ(frame.buffer.cell(3, 1), render::Cell::blank());
  // The cast is valid because this child was created as a Container above. Only its background
  // changes between the two draws, so the fill must come from the colour.
  static_cast<Container&>(*tree.kids[0]).style.bg = TuiColor::rgb(9, 9, 9);
  frame.draw(tree);
  EXPECT_NE(frame.buffer.cell(3, 1), render::Cell::blank());
}

}  // namespace
}  // namespace vantok::tui
