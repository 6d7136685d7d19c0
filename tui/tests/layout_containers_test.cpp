/*
 * Checks where grids, overlays, portals and scrolling content put their children, and what they
 * draw or send when they get events. Geometry is tested in two ways: by calling layout or measure
 * directly with a hand-made context and reading the returned placements, or by stepping a small
 * runtime and reading the areas that probe widgets recorded while being drawn. The second way
 * needs a resize event first, since the expected numbers depend on the frame size. Messages sent
 * by handlers collect in the runtime's state, where the portal and wheel tests read them.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "layout_test_support.hpp"
#include "vantok/tui/layout/grid.hpp"
#include "vantok/tui/layout/overlay.hpp"
#include "vantok/tui/layout/portal.hpp"
#include "vantok/tui/layout/scroll.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/widgets/collections/data_table.hpp"

namespace vantok::tui {
namespace {

using namespace testing;
using render::KeyCode;

// The probe keeps the address of the map and files its area there under its name, so the map has
// to outlive the runtime that draws it. Tests that only measure pass a null map.
std::unique_ptr<Probe> probe(const char* name, Areas* areas, SizeSpec spec = SizeSpec{}) {
  return std::make_unique<Probe>(name, areas, spec);
}

// A plain number and a px number mean the same fixed track, and a leading plus is accepted.
// Matching is case-sensitive, 65536 is already too large, and the trimmed space includes the
// Unicode no-break and ideographic spaces.
TEST(GridTrack, ParsesTokens) {
  struct Case {
    const char* text;
    std::optional<GridTrack> track;
  };
  const Case cases[] = {
      {"auto", GridTrack::automatic()}, {"Auto", std::nullopt},          {"12px", GridTrack::fixed(12)},
      {" 12 ", GridTrack::fixed(12)},   {"+5", GridTrack::fixed(5)},      {"-5", std::nullopt},
      {"65536", std::nullopt},          {"px", std::nullopt},             {"fr", std::nullopt},
      {"1fr)", std::nullopt},           {"", std::nullopt},               {"1.25fr", GridTrack::fr(1.25F)},
      {"+", std::nullopt},              {"\u00a07\u3000", GridTrack::fixed(7)},
      // Shares that are not finite positive numbers are dropped.
      {"0fr", std::nullopt},            {"-1fr", std::nullopt},           {"inffr", std::nullopt},
      {"nanfr", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GridTrack::parse(c.text), c.track) << '"' << c.text << '"';
}

// A bad token in a plain list is dropped and its neighbours stay, while a bad repeat gives an
// empty list. Repeat counts only when it is the whole text: after "100px", the pieces "repeat(2,"
// and "1fr)" are read as ordinary tokens, both fail, and just the 100 remains.
TEST(GridTrack, ParsesListsAndBoundsRepeat) {
  using V = std::vector<GridTrack>;
  const GridTrack one = GridTrack::fr(1.0F);
  struct Case {
    const char* text;
    V tracks;
  };
  const Case cases[] = {
      {"repeat(3, 1fr)", V{one, one, one}},
      {"repeat(0, auto)", V{}},
      {"repeat(2, bogus)", V{}},
      {"repeat(2, 1fr, 2fr)", V{}},
      {"repeat(x, 1fr)", V{}},
      {"1fr bogus 2", V{one, GridTrack::fixed(2)}},
      {"   ", V{}},
      {"100px repeat(2, 1fr)", V{GridTrack::fixed(100)}},
      {"4 23 6", V{GridTrack::fixed(4), GridTrack::fixed(23), GridTrack::fixed(6)}},
      // A count that would allocate an absurd list makes the list empty.
      {"repeat(18446744073709551615, 1fr)", V{}},
      {"repeat(1025, 1fr)", V{}},
  };
  for (const Case& c : cases) EXPECT_EQ(GridTrack::parse_list(c.text), c.tracks) << '"' << c.text << '"';
  // 1024 is the largest count accepted; 1025 in the table above already gives an empty list.
  EXPECT_EQ(GridTrack::parse_list("repeat(1024, 2)").size(), 1024U);
}

TEST(Grid, FixedColumnsWithAGapThroughStep) {
  Areas areas;
  LayoutRuntime rt = layout_app([&](const Seen&) {
    return std::make_unique<Grid>(Grid()
                                      .columns("4 23 6")
                                      .gap(1)
                                      .child(probe("a", &areas))
                                      .child(probe("b", &areas))
                                      .child(probe("c", &areas)));
  });
  // Column starts add up widths and gaps: b at 4 + 1 = 5, c at 5 + 23 + 1 = 29. The tracks end at
  // 35 of 40 columns, and the spare 5 are not shared out among fixed tracks.
  step(rt, {resize(40, 5)});
  EXPECT_EQ(areas["a"].x, 0);
  EXPECT_EQ(areas["b"].x, 5);
  EXPECT_EQ(areas["c"].x, 29);
  EXPECT_EQ(areas["a"].width, 4);
  EXPECT_EQ(areas["b"].width, 23);
  EXPECT_EQ(areas["c"].width, 6);
}

TEST(Grid, BorderPaddingAndTooSmallAreas) {
  const Theme theme = Theme::dark();
  SharedState shared;
  // The context holds the addresses of shared and theme, so both are declared before it and stay
  // alive through the layout calls.
  const LayoutCtx ctx{WidgetPath{}, WidgetId{}, WidgetId{}, Instant{}, {}, &shared, &theme, 0};
  Areas areas;
  // Padding is 1 above and below, 2 left and right. A new grid is built for each call.
  auto grid = [&] { return Grid().border(BorderKind::Plain).padding(1, 2, 1, 2).child(probe("a", &areas)); };
  // Placements are in frame coordinates: the area's own origin, 10 and 5, is part of the result.
  const LayoutNode placed = grid().layout(Rect{10, 5, 20, 8}, ctx);
  ASSERT_EQ(placed.placements.size(), 1U);
  EXPECT_EQ(placed.placements[0].rect.x, 10 + 1 + 2);
  EXPECT_EQ(placed.placements[0].rect.y, 5 + 1 + 1);
  // Width at most left + right padding + 2, or no children: nothing placed.
  EXPECT_TRUE(grid().layout(Rect{0, 0, 6, 8}, ctx).placements.empty());
  // The limit holds for height as well: 1 + 1 padding plus 2 for the border uses up all 4 rows.
  EXPECT_TRUE(grid().layout(Rect{0, 0, 20, 4}, ctx).placements.empty());
  EXPECT_TRUE(Grid().layout(Rect{0, 0, 20, 8}, ctx).placements.empty());
  // A child whose computed size is zero gets no placement.
  const Grid zero = Grid().columns("0 5").child(probe("a", &areas)).child(probe("b", &areas));
  // The zero-width column drops its child, yet the survivor keeps index 1. The index names the
  // child, not its position among the placements, so the two must not be mixed up.
  const LayoutNode z = zero.layout(Rect{0, 0, 10, 3}, ctx);
  ASSERT_EQ(z.placements.size(), 1U);
  EXPECT_EQ(z.placements[0].index, 1U);
}

TEST(Grid, MeasureResolvesAutoTracksOnly) {
  const Theme theme = Theme::dark();
  SharedState shared;
  const LayoutCtx ctx{WidgetPath{}, WidgetId{}, WidgetId{}, Instant{}, {}, &shared, &theme, 0};
  // The first child sits in the fixed column and would be huge if measured.
  const Grid grid = Grid()
                        .columns("3 auto")
                        .child(testing::Probe("big", nullptr, SizeSpec{std::nullopt, 50, 1, 50, 1}))
                        .child(testing::Probe("seven", nullptr, SizeSpec{std::nullopt, 7, 1, 7, 1}));
  // The fixed column counts as 3 whatever its child wants, and the auto column takes the 7 of its
  // child: 3 + 7 = 10. An upper limit of 8 cuts that down, and an exact limit of 20 replaces it.
  EXPECT_EQ(grid.measure({}, ctx).width, 10);
  EXPECT_EQ(grid.measure({AxisLimit::at_most(8), AxisLimit::unbounded()}, ctx).width, 8);
  EXPECT_EQ(grid.measure({AxisLimit::exactly(20), AxisLimit::unbounded()}, ctx).width, 20);
}

// A grid without children places nothing but still paints its background and border over the whole
// area, here with corners at 0,0 and 9,3.
TEST(Grid, RootFillsWithTheBaseStyleAndDrawsItsBorder) {
  LayoutRuntime rt = layout_app([](const Seen&) { return std::make_unique<Grid>(Grid().border(BorderKind::Plain)); });
  step(rt, {resize(10, 4)});
  const render::Buffer& frame = rt.frame();
  EXPECT_EQ(cell(frame, 0, 0), "┌");
  EXPECT_EQ(cell(frame, 9, 3), "┘");
  const render::Style base = convert_style(Theme::dark().style(PaletteStyle::base));
  EXPECT_EQ(frame.cell(4, 1).content.style.background(), base.background());
}

TEST(Overlay, LayersAreAnchoredClampedAndOrderedByZ) {
  Areas areas;
  std::vector<std::string> order;
  const Theme theme = Theme::dark();
  SharedState shared;
  const LayoutCtx ctx{WidgetPath{}, WidgetId{}, WidgetId{}, Instant{}, {}, &shared, &theme, 0};
  using A = LayerAnchor;
  // Puts the two anchors ahead of the offsets so that the offsets can default to zero. The anchor
  // picks a point of the reference area, and align picks the point of the layer that is laid on
  // it.
  auto anchored = [](std::uint16_t w, std::uint16_t h, A anchor, A align, std::int16_t dx = 0, std::int16_t dy = 0) {
    return LayerPlacement::anchored({w, h, dx, dy, anchor, align});
  };
  struct Case {
    LayerPlacement placement;
    Rect area;
    std::optional<Rect> rect;
  };
  // Halves are rounded down separately: a height of 27 centred in 40 starts at 20 - 13 = 7, not at
  // 6. Sizes are cut to the area first, then positions are pushed inside it: a top-right layer
  // moved by 30 would start at 70 and comes back to 40. In the last case the point is 65534, and
  // the area's end at 65100 pulls the layer to 65096 and 65098.
  const Case cases[] = {
      {anchored(58, 27, A::Center, A::Center), {0, 0, 100, 40}, Rect{21, 7, 58, 27}},
      {anchored(48, 5, A::BottomRight, A::BottomRight, -3, -2), {0, 0, 120, 44}, Rect{69, 37, 48, 5}},
      {anchored(200, 5, A::Center, A::Center), {3, 0, 120, 44}, Rect{3, 20, 120, 5}},
      {anchored(10, 4, A::TopLeft, A::BottomRight), {5, 5, 50, 20}, Rect{5, 5, 10, 4}},
      {anchored(10, 4, A::TopRight, A::TopRight, 30, 0), {0, 0, 50, 20}, Rect{40, 0, 10, 4}},
      {anchored(10, 4, A::Center, A::Center), {0, 0, 0, 20}, std::nullopt},
      // A reference rectangle near the end of the cell space saturates
      // instead of wrapping round to the origin.
      {LayerPlacement::anchored_to({4, 2, Rect{65530, 65530, 4, 4}, 0, 0, A::BottomRight, A::TopLeft}),
       {100, 100, 65000, 65000},
       Rect{65096, 65098, 4, 2}},
  };
  for (const Case& c : cases) {
    const Overlay overlay = Overlay(Probe("base", &areas)).layer(Probe("layer", &areas), c.placement, 0);
    const LayoutNode node = overlay.layout(c.area, ctx);
    ASSERT_FALSE(node.placements.empty());
    EXPECT_EQ(node.placements[0].rect, c.area);
    // The base comes first and takes the whole area. A layer without room has no second placement,
    // which reads as an empty optional here.
    const std::optional<Rect> got = node.placements.size() > 1 ? std::optional(node.placements[1].rect) : std::nullopt;
    EXPECT_EQ(got, c.rect) << fmt::format("{}", c.area);
  }

  const Overlay stacked = Overlay(Probe("base", &areas))
                              .layer(Probe("one", &areas), LayerPlacement::fill(), 5)
                              .layer(Probe("two", &areas), LayerPlacement::fill(), -1)
                              .layer(Probe("three", &areas), LayerPlacement::fill(), 5);
  // The base has index 0 and stays first, even below the layer with z -1. Layers 1 and 3 share z 5
  // and keep the order in which they were added.
  for (const ChildPlacement& p : stacked.layout(Rect{0, 0, 10, 10}, ctx).placements) order.push_back(std::to_string(p.index));
  EXPECT_EQ(order, (std::vector<std::string>{"0", "2", "1", "3"}));
  std::vector<std::int16_t> many(30, 0);
  many[29] = -4;
  // The result lists layer indices from lowest z to highest, so the one layer at -4 moves from the
  // end to the front.
  EXPECT_EQ(sort_layers_by_z(many).front(), 29U) << "stable with more than twenty layers";
}

// The voxel world's centred panel and the desk's bottom-right panel.
TEST(Overlay, AnchoredPanelsThroughStep) {
  struct Case {
    LayerPlacement::Anchored placement;
    std::uint16_t width, height;
    Rect panel;
  };
  const Case cases[] = {
      {{58, 27, 0, 0, LayerAnchor::Center, LayerAnchor::Center}, 100, 40, Rect{21, 7, 58, 27}},
      {{48, 5, -3, -2, LayerAnchor::BottomRight, LayerAnchor::BottomRight}, 120, 44, Rect{69, 37, 48, 5}},
  };
  for (const Case& c : cases) {
    Areas areas;
    LayoutRuntime rt = layout_app([&](const Seen&) {
      return std::make_unique<Overlay>(
          Overlay(Probe("world", &areas)).layer(Probe("panel", &areas), LayerPlacement::anchored(c.placement), 1));
    });
    // Going through the runtime has to give the same rectangles as calling layout directly, with
    // the base still filling the frame behind the panel.
    step(rt, {resize(c.width, c.height)});
    EXPECT_EQ(areas["world"], (Rect{0, 0, c.width, c.height}));
    EXPECT_EQ(areas["panel"], c.panel);
  }
}

struct PortalApp {
  Areas areas;
  std::optional<WidgetId> anchor;
  // The view captures this and writes into areas, so areas is declared before the runtime, and a
  // PortalApp must stay where it was built.
  LayoutRuntime rt = layout_app([this](const Seen&) {
    Portal portal = Portal(Probe("dialog", &areas).focusable()).modal(true).size(40, 10).on_dismiss([] {
      return std::string("dismiss");
    });
    return std::make_unique<PortalHost>(PortalHost(Probe("page", &areas).focusable()).portal(std::move(portal)));
  });
};

TEST(Portal, CentredModalDismissedByEscAndOutsidePress) {
  PortalApp app;
  step(app.rt, {resize(120, 44)});
  // Centred: (120 - 40) / 2 = 40 and (44 - 10) / 2 = 17. The portal takes no room from the page,
  // which keeps the full frame.
  EXPECT_EQ(app.areas["dialog"], (Rect{40, 17, 40, 10}));
  EXPECT_EQ(app.areas["page"], (Rect{0, 0, 120, 44}));

  // The dialog covers columns 40 to 79 and rows 17 to 26, so 50,20 is inside it and 2,2 is not.
  step(app.rt, {press(50, 20)});
  EXPECT_TRUE(app.rt.state().messages.empty()) << "a press inside the content does nothing";
  step(app.rt, {press(2, 2)});
  EXPECT_EQ(app.rt.state().messages, std::vector<std::string>{"dismiss"});
  step(app.rt, {key(KeyCode::Kind::Esc)});
  // Messages pile up across steps, so the first entry is from the outside press and just the
  // second is from Esc.
  EXPECT_EQ(app.rt.state().messages, (std::vector<std::string>{"dismiss", "dismiss"})) << "Esc dismisses exactly once";
}

// A page that places its one keyed child, the anchor, at a given rect.
class AnchorPage final : public WidgetOf<AnchorPage> {
 public:
  AnchorPage(Rect r, Areas* a) : rect_(r) { kids_.push_back(std::make_unique<Probe>(Probe("anchor", a).key("anchor"))); }
  // Ignores the area it is offered, which lets a case put the anchor at an exact spot.
  LayoutNode layout(const Rect&, const LayoutCtx&) const override { return {{{0, rect_}}, {}}; }
  void render(Chunk& chunk, const RenderCtx& ctx) const override { render_children(ctx, chunk, *this); }
  std::span<const WidgetBox> children() const override { return kids_; }

 private:
  Rect rect_;
  std::vector<WidgetBox> kids_;
};

TEST(Portal, AnchoredBelowOrAboveAndClamped) {
  // The anchor probe is drawn at a rect the page places; the portal opens
  // below it, above it when there is no room, else below and clamped.
  struct Case {
    Rect anchor;
    Rect host;
    std::uint16_t y;
  };
  // The popup is 6 rows high. Below row 30 it starts at 31 and ends within 40. Below row 36 it
  // would end at 43, so it goes above, at 36 - 6 = 30. With 8 rows neither side fits, and the
  // position below is pulled up to 8 - 6 = 2.
  const Case cases[] = {
      {{10, 30, 5, 1}, {0, 0, 80, 40}, 31},
      {{10, 36, 5, 1}, {0, 0, 80, 40}, 30},
      {{10, 3, 5, 1}, {0, 0, 80, 8}, 2},
  };
  for (const Case& c : cases) {
    Areas areas;
    LayoutRuntime rt = layout_app([&](const Seen&) {
      // The page and host have no keys, so the id of the keyed probe is its key alone, and the
      // portal can find it without knowing the path.
      Portal portal = Portal(Probe("popup", &areas)).size(20, 6).anchor(WidgetId::of(IdSegment::key("anchor")));
      return std::make_unique<PortalHost>(PortalHost(AnchorPage(c.anchor, &areas)).portal(std::move(portal)));
    });
    step(rt, {resize(c.host.width, c.host.height)});
    EXPECT_EQ(areas["popup"].y, c.y) << fmt::format("{}", c.anchor);
    // The popup lines up with the left edge of its anchor in all three cases.
    EXPECT_EQ(areas["popup"].x, 10);
  }
}

TEST(Portal, ReportsNoSizeToContainers) {
  const Theme theme = Theme::dark();
  SharedState shared;
  const LayoutCtx ctx{WidgetPath{}, WidgetId{}, WidgetId{}, Instant{}, {}, &shared, &theme, 0};
  const Portal portal = Portal(Probe("x", nullptr, SizeSpec{std::nullopt, 30, 5, 30, 5})).modal(true);
  // The content asks for 30 by 5, but a portal floats above the layout and reports zero. Only an
  // exact limit is still obeyed, as the 7 shows.
  EXPECT_EQ(portal.measure({}, ctx), (MeasuredSize{0, 0}));
  EXPECT_EQ(portal.measure({AxisLimit::exactly(7), AxisLimit::at_most(3)}, ctx), (MeasuredSize{7, 0}));
  EXPECT_TRUE(portal.is_modal());
  // A modal portal is a focus scope that contains focus and restores it; without modal it has no
  // focus policy. The pointer is asserted first because the next check dereferences it.
  ASSERT_NE(portal.focus_policy().as_scope(), nullptr);
  EXPECT_TRUE(portal.focus_policy().as_scope()->contain && portal.focus_policy().as_scope()->restore);
  EXPECT_EQ(Portal(Probe("y", nullptr)).focus_policy(), FocusPolicy::none());
}

TEST(Scroll, OffsetsStayInsideTheContent) {
  ScrollState s;
  s.scroll_y = 75;
  // The last four arguments are content width and height, then viewport width and height. The
  // largest offset is 100 - 20 = 80, so 75 + 10 stops there, and 3 - 5 stops at zero.
  s.scroll_by(0, 10, 10, 100, 10, 20);
  EXPECT_EQ(s.scroll_y, 80U);
  s.scroll_y = 3;
  s.scroll_by(0, -5, 10, 100, 10, 20);
  EXPECT_EQ(s.scroll_y, 0U);
  // Content smaller than the viewport leaves no room to scroll. The extreme deltas also show that
  // adding them to the offset must not wrap round.
  s.scroll_by(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 10, 10, 20, 20);
  EXPECT_EQ(s.scroll_x, 0U);
  EXPECT_EQ(s.scroll_y, 0U);
}

// The wheel step as a list uses it: a table of 100 rows with a body of 10
// rows, scrolled by one wheel notch from a given active row.
TEST(Scroll, WheelStepThroughATable) {
  struct Case {
    const char* active;
    const char* first_row;  // the body's first row after the notch
    const char* message;
  };
  // A notch moves three rows. From r2 the window 0 to 9 becomes 3 to 12, and the selection is
  // pushed to r3. For r50 the window first moves to 41 to 50, then to 44 to 53, which still holds
  // r50, so no message is sent.
  const Case cases[] = {
      {"r2", "r3", "active r3"},  // the selection sticks to the new first row
      {"r6", "r3", ""},           // it stays inside the window and does not move
      {"r50", "r44", ""},         // the window first follows the selection
  };
  for (const Case& c : cases) {
    LayoutRuntime rt = layout_app([&](const Seen&) {
      std::vector<TableRow> rows;
      // Key and cell text are the same, so a row in the frame and a key in a message can be
      // compared by one name.
      for (int i = 0; i < 100; ++i) rows.push_back(TableRow{"r" + std::to_string(i), {"r" + std::to_string(i)}, false});
      auto table = std::make_unique<DataTable>(std::vector<TableColumn>{TableColumn::create("Name")}, std::move(rows));
      table->default_active = std::optional<std::string>(c.active);
      table->on_active_change = handler<std::optional<std::string>>(
          [](std::optional<std::string> k) { return "active " + k.value_or("none"); });
      return table;
    });
    // Border, header and separator: the body is rows 3 to 12.
    step(rt, {resize(30, 14)});
    // The first step has to draw the table before the wheel arrives; the pointer at row 6 is then
    // over the body.
    step(rt, {mouse(render::MouseEventKind::ScrollDown, 5, 6)});
    EXPECT_TRUE(row(rt.frame(), 3).starts_with("│" + std::string(c.first_row) + " ")) << c.active;
    // No message reads as an empty string, which is how the table of cases marks an unchanged
    // selection.
    EXPECT_EQ(rt.state().messages.empty() ? std::string() : rt.state().messages.back(), c.message) << c.active;
  }
}

}  // namespace
}  // namespace vantok::tui
