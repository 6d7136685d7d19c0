#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame_fixture.hpp"
#include "widget_harness.hpp"
#include "vantok/tui/layout/overlay.hpp"
#include "vantok/tui/widgets/button.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/dialog.hpp"
#include "vantok/tui/widgets/spacer.hpp"

namespace vantok::tui {
namespace {

using namespace testing;
using Msg = std::string;

Spacer block(std::uint16_t w, std::uint16_t h) { return Spacer(SizeSpec{std::nullopt, w, h, w, h}); }

TEST(Dialog, DeclaresAtLeast32By7AndIsAlwaysAScope) {
  EXPECT_EQ(Dialog().size_spec(), (SizeSpec{std::nullopt, std::nullopt, std::nullopt, 32, 7}));
  EXPECT_EQ(Dialog().child(block(40, 3)).size_spec(), (SizeSpec{std::nullopt, std::nullopt, std::nullopt, 44, 7}));
  const SizeSpec fixed = Dialog().width(58).child(block(80, 30)).size_spec();
  EXPECT_EQ(fixed.width, 58);
  EXPECT_EQ(fixed.content_width, 58);
  LayoutCtx ctx;
  EXPECT_EQ(Dialog().width(58).measure({AxisLimit::exactly(100), AxisLimit::unbounded()}, ctx).width, 58);
  EXPECT_EQ(Dialog().focus_policy(), FocusPolicy::scope(FocusScope{FocusInitial::remembered(), true, true}));
}

TEST(Dialog, DrawsCardBorderTitleAndStacksChildren) {
  Frame frame(34, 7);
  frame.draw(Dialog().title("New flow").child(Button("A").variant(ButtonVariant::Ghost)).child(
      Button("B").variant(ButtonVariant::Ghost)));
  EXPECT_EQ(row_text(frame.buffer, 0), "╔═New flow═══════════════════════╗");
  EXPECT_EQ(column_of(row_text(frame.buffer, 2), "A"), 16u);
  EXPECT_EQ(column_of(row_text(frame.buffer, 4), "B"), 16u) << "one row of gap";
  Frame flat(40, 1);
  flat.draw(Dialog().title("T").child(Button("A")));
  EXPECT_EQ(row_text(flat.buffer, 0), "") << "a dialog one row high draws nothing";
}

TEST(RootFrame, FillsTheAreaAndMeasures44Rows) {
  const RootFrame root(box_widget(Button("x")));
  LayoutCtx ctx;
  EXPECT_EQ(root.measure({AxisLimit::exactly(80), AxisLimit::at_most(20)}, ctx), (MeasuredSize{80, 44}));
  EXPECT_EQ(root.layout(Rect{0, 0, 0, 0}, ctx).placements, (std::vector<ChildPlacement>{{0, Rect{0, 0, 0, 0}}}));
}

TEST(Builders, ChildrenKeepTheOrderOfTheCalls) {
  const Container c = Container().child(Button("a")).child(Button("b").key("k")).child(Button("c"));
  ASSERT_EQ(c.children().size(), 3u);
  EXPECT_EQ(child_segment(*c.children()[0], 0), IdSegment::index(0));
  EXPECT_EQ(child_segment(*c.children()[1], 1), IdSegment::key("k"));
  EXPECT_EQ(child_segment(*c.children()[2], 2), IdSegment::index(2));
}

TEST(Overlay, LayersAreOrderedByZStablyAfterTheBase) {
  const Overlay overlay = Overlay(block(1, 1))
                              .layer(block(2, 2), LayerPlacement::anchored(std::nullopt, std::nullopt), 5)
                              .layer(block(2, 2), LayerPlacement::anchored(std::nullopt, std::nullopt, LayerAnchor::TopLeft,
                                                                            LayerAnchor::TopLeft),
                                     -1)
                              .layer(block(2, 2), LayerPlacement::fill(), 5)
                              .layer(block(2, 2), LayerPlacement::anchored(std::nullopt, std::nullopt, LayerAnchor::Center,
                                                                            LayerAnchor::Center, 200),
                                     9);
  LayoutCtx ctx;
  const Rect area{0, 0, 100, 40};
  std::vector<std::size_t> order;
  for (const ChildPlacement& p : overlay.layout(area, ctx).placements) order.push_back(p.index);
  EXPECT_EQ(order, (std::vector<std::size_t>{0, 2, 1, 3, 4}));
  EXPECT_EQ(overlay.layout(area, ctx).placements[2].rect, (Rect{49, 19, 2, 2})) << "centred on the centre";
  EXPECT_EQ(overlay.layout(area, ctx).placements[4].rect, (Rect{98, 19, 2, 2})) << "kept inside the area";
}

TEST(Overlay, AnchoredLayersAndTheBase) {
  LayoutCtx ctx;
  const Overlay centred = Overlay(block(1, 1)).layer(block(3, 3), LayerPlacement::anchored(58, 27), 0);
  EXPECT_EQ(centred.layout({0, 0, 100, 40}, ctx).placements[1].rect, (Rect{21, 7, 58, 27}));
  const Overlay corner = Overlay(block(1, 1)).layer(
      block(3, 3), LayerPlacement::anchored(48, 5, LayerAnchor::BottomRight, LayerAnchor::BottomRight, -3, -2),
      0);
  EXPECT_EQ(corner.layout({0, 0, 120, 44}, ctx).placements[1].rect, (Rect{69, 37, 48, 5}));
  EXPECT_EQ(corner.measure({AxisLimit::at_most(9), AxisLimit::unbounded()}, ctx), (MeasuredSize{1, 1}))
      << "measures like its base";
  EXPECT_EQ(corner.size_spec(), block(1, 1).size_spec());
  const Overlay empty = Overlay(block(1, 1));
  EXPECT_EQ(empty.layout({0, 0, 0, 0}, ctx).placements.size(), 1u);
}

// A base with one button and a modal-like dialog layer with Cancel and
// Create: Tab stays inside the dialog once focus is there.
struct Form {
  bool open = true;
};

Container action_row() {
  Container row = Container(FlexDirection::Row)
                      .child(Button("Cancel").key("cancel").on_click([] { return Msg("cancel"); }))
                      .child(Button("Create").key("create").on_click([] { return Msg("create"); }));
  row.gap = 2;
  return row;
}

WidgetBox form_view(const Form& f) {
  Overlay o(Container().child(Button("Behind").key("behind")));
  if (f.open) {
    o = std::move(o).layer(Dialog()
                               .key("dialog")
                               .title("New flow")
                               .child(action_row()),
                           LayerPlacement::anchored(40, 7), 1);
  }
  return box_widget(std::move(o));
}

TEST(Dialog, TabCyclesCancelAndCreateInsideTheDialog) {
  Headless<Form, Msg> app(Form{}, form_view, [](Form& f, Msg m, UpdateContext&) {
    if (m == "cancel") f.open = false;
  });
  app.step();
  EXPECT_EQ(app.row(9), std::string(20, ' ') + "╔═New flow═════════════════════════════╗")
      << "40 × 7, centred in 80 × 24";
  EXPECT_EQ(app.row(11), std::string(20, ' ') + "║   Cancel      Create                 ║");
  EXPECT_EQ(app.runtime.focused_key(), "behind");
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    app.step({key(KeyCode::Kind::Tab)});
    seen.emplace_back(app.runtime.focused_key().value_or("-"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"cancel", "create", "cancel", "create"}))
      << "once inside, Tab stays in the dialog";
  app.step({key(KeyCode::Kind::Tab, KeyModifiers::SHIFT)});
  EXPECT_EQ(app.runtime.focused_key(), "cancel");
  EXPECT_EQ(style_at(app.runtime.frame(), 22, 11), palette(PaletteStyle::button_primary_focused));
  app.step({key(KeyCode::Kind::Enter)});
  EXPECT_EQ(app.row(11), "") << "Cancel closed the dialog";
  EXPECT_EQ(app.runtime.focused_key(), "behind");
}

}  // namespace
}  // namespace vantok::tui
