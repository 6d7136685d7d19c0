/*
 * Checks a dialog's size, drawing and focus, first on bare widgets and then in a running headless
 * app. The app test goes round the whole loop: form_view builds an overlay from Form, key events
 * move the focus and press a button, the button's message reaches the update function, and the
 * changed Form gives the next view. Its steps build on each other, so their order matters.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/widget_harness.hpp"
#include "vantok/tui/layout/overlay.hpp"
#include "vantok/tui/widgets/button.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/dialog.hpp"
#include "vantok/tui/widgets/spacer.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using namespace testing;
using Msg = std::string;

Spacer block(std::uint16_t w, std::uint16_t h) { return Spacer(SizeSpec{std::nullopt, w, h, w, h}); }

TEST(Dialog, DeclaresAtLeast32By7AndIsAlwaysAScope) {
  EXPECT_EQ(Dialog().size_spec(), (SizeSpec{std::nullopt, std::nullopt, std::nullopt, 32, 7}));
  // The child's 40 columns gain 4 for border and padding, giving 44; its 3 rows gain 4, giving 7,
  // which is also the minimum height.
  EXPECT_EQ(Dialog().child(block(40, 3)).size_spec(), (SizeSpec{std::nullopt, std::nullopt, std::nullopt, 44, 7}));
  // A width set by the caller beats the content: the 80 column child would otherwise ask for 84.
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
  // The letter is centred over the 30 inner columns: (30 - 1) / 2 = 14, plus 2 for border and
  // padding, is 16.
  EXPECT_EQ(column_of(row_text(frame.buffer, 2), "A"), 16u);
  EXPECT_EQ(column_of(row_text(frame.buffer, 4), "B"), 16u) << "one row of gap";
  Frame flat(40, 1);
  flat.draw(Dialog().title("T").child(Button("A")));
  EXPECT_EQ(row_text(flat.buffer, 0), "") << "a dialog one row high draws nothing";
}

TEST(RootFrame, FillsTheAreaAndMeasures44Rows) {
  const RootFrame root(box_widget(Button("x")));
  LayoutCtx ctx;
  // The width follows the limit, but the 44 rows are reported even though at most 20 are offered.
  EXPECT_EQ(root.measure({AxisLimit::exactly(80), AxisLimit::at_most(20)}, ctx), (MeasuredSize{80, 44}));
  EXPECT_EQ(root.layout(Rect{0, 0, 0, 0}, ctx).placements, (std::vector<ChildPlacement>{{0, Rect{0, 0, 0, 0}}}));
}

TEST(Builders, ChildrenKeepTheOrderOfTheCalls) {
  const Container c = Container().child(Button("a")).child(Button("b").key("k")).child(Button("c"));
  ASSERT_EQ(c.children().size(), 3u);
  // A child without a key is identified by its position among all its siblings, keyed ones
  // included, so the third child gets index 2 and not 1.
  EXPECT_EQ(child_segment(*c.children()[0], 0), IdSegment::index(0));
  EXPECT_EQ(child_segment(*c.children()[1], 1), IdSegment::key("k"));
  EXPECT_EQ(child_segment(*c.children()[2], 2), IdSegment::index(2));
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
  // Without the layer the dialog's buttons no longer exist, which leaves "behind" as the one
  // button that can hold the focus.
  if (!f.open) return box_widget(std::move(o));
  const LayerPlacement centred =
      LayerPlacement::anchored({40, 7, 0, 0, LayerAnchor::Center, LayerAnchor::Center});
  Overlay opened = std::move(o).layer(Dialog().key("dialog").title("New flow").child(action_row()), centred, 1);
  return box_widget(std::move(opened));
}

TEST(Dialog, TabCyclesCancelAndCreateInsideTheDialog) {
  Headless<Form, Msg> app(Form{}, form_view, [](Form& f, Msg m, UpdateContext&) {
    if (m == "cancel") f.open = false;
  });
  app.step();
  // The left margin is (80 - 40) / 2 = 20, and (24 - 7) / 2 = 8.5 puts the border on row 9.
  EXPECT_EQ(app.row(9), std::string(20, ' ') + "╔═New flow═════════════════════════════╗")
      << "40 × 7, centred in 80 × 24";
  EXPECT_EQ(app.row(11), std::string(20, ' ') + "║   Cancel      Create                 ║");
  // Opening the dialog does not pull the focus into it; the first Tab below does that.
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
  // Column 22 is the first cell of Cancel: 20 of margin plus 2 of border and padding.
  EXPECT_EQ(style_at(app.runtime.frame(), 22, 11), palette(PaletteStyle::button_primary_focused));
  app.step({key(KeyCode::Kind::Enter)});
  EXPECT_EQ(app.row(11), "") << "Cancel closed the dialog";
  EXPECT_EQ(app.runtime.focused_key(), "behind");
}

}  // namespace
}  // namespace vantok::tui
