/*
 * Checks how Button and Panel declare their size, draw themselves and, for the button, react to
 * input. Three routes are used: a Frame draws one widget into a buffer, a Headless app sends
 * events through a runtime and its update function, and Direct calls a button's handler with a
 * hand-made context. The expected columns and rows follow from fixed chrome around a label or
 * child, so a change to padding or borders moves many of these numbers together.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/widget_harness.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/widgets/button.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/panel.hpp"
#include "vantok/tui/widgets/spacer.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using namespace testing;
using Msg = std::string;

struct Clicks {
  std::vector<std::string> seen;
};

// A row holding one button "Save" after a 3-column spacer, in the top-left of
// an 80 × 24 frame.
WidgetBox button_row(ButtonVariant variant, bool focusable) {
  // The spacer takes columns 0 to 2. "Save" is 4 columns and its face adds 4, so the button covers
  // columns 3 to 10 on row 0, and the mouse cases below rely on that.
  return box_widget(Container(FlexDirection::Row)
                        .child(Spacer(SizeSpec{std::nullopt, 3, 1, 3, 1}))
                        .child(Button("Save").key("save").variant(variant).focusable(focusable).on_click([] {
                          return Msg("save");
                        })));
}

// The view captures the flag by value because it runs again after this function has returned. The
// update appends each message to the state, so `seen` lists the clicks in order.
Headless<Clicks, Msg> button_app(bool focusable) {
  return Headless<Clicks, Msg>(
      Clicks{}, [focusable](const Clicks&) { return button_row(ButtonVariant::Primary, focusable); },
      [](Clicks& c, Msg m, UpdateContext&) { c.seen.push_back(std::move(m)); });
}

TEST(Button, DeclaresItsLabelWidthAndMeasuresFixed) {
  // A borderless face is the label width plus 4, so "OK" gives 2 + 4 = 6; the outline adds a
  // column and a row on each side, giving 8 × 3. Width counts terminal columns, not characters:
  // "日本" is two characters of 2 columns each, so 4 + 4 = 8.
  struct Case {
    ButtonVariant variant;
    std::string label;
    MeasuredSize size;
  } cases[] = {
      {ButtonVariant::Primary, "OK", {6, 1}},
      {ButtonVariant::Outline, "OK", {8, 3}},
      {ButtonVariant::Ghost, "Cancel", {10, 1}},
      {ButtonVariant::Danger, "日本", {8, 1}},
  };
  for (const Case& c : cases) {
    const Button b = Button(c.label).variant(c.variant);
    EXPECT_EQ(b.size_spec(), (SizeSpec{std::nullopt, c.size.width, c.size.height, c.size.width, c.size.height}));
    LayoutCtx ctx;
    // The second set of limits asks for exactly 40 columns and no rows at all, yet the size must
    // stay the same: a button's size does not bend to the room offered.
    for (AvailableSize limits : {AvailableSize{}, AvailableSize{AxisLimit::exactly(40), AxisLimit::at_most(0)}}) {
      EXPECT_EQ(b.measure(limits, ctx), c.size) << c.label;
    }
  }
}

TEST(Button, CentresItsLabelForEveryVariant) {
  for (ButtonVariant v : {ButtonVariant::Primary, ButtonVariant::Secondary, ButtonVariant::Outline,
                          ButtonVariant::Ghost, ButtonVariant::Danger}) {
    Frame frame(10, 4);
    frame.draw(Button("x").variant(v));
    // In 10 columns a one-column label starts at (10 − 1) / 2 = 4, rounded down, and row 2 is
    // expected of the bordered variant as well as the others.
    EXPECT_EQ(column_of(row_text(frame.buffer, 2), "x"), 4u) << static_cast<int>(v);
  }
  Frame narrow(3, 1);
  narrow.draw(Button("Longer"));
  EXPECT_EQ(row_text(narrow.buffer, 0), "Lon") << "starts at the inset, cut at the right edge";
  Frame boxed(10, 3);
  boxed.draw(Button("OK").variant(ButtonVariant::Outline));
  EXPECT_EQ(row_text(boxed.buffer, 0), "┌────────┐");
  EXPECT_EQ(row_text(boxed.buffer, 1), "│   OK   │");
}

TEST(Button, GeometryClickAndHoverInARuntime) {
  auto app = button_app(false);  // not focused, so the hover shows
  const render::Buffer& frame = app.step();
  EXPECT_EQ(app.row(0), "     Save");
  EXPECT_EQ(style_at(frame, 3, 0), palette(PaletteStyle::button_primary));
  EXPECT_EQ(style_at(frame, 10, 0), palette(PaletteStyle::button_primary)) << "the face fills label width + 4";
  EXPECT_NE(style_at(frame, 11, 0), palette(PaletteStyle::button_primary));

  // The hover colours are read only after the manual clock has moved on 500 ms and two more steps
  // have run, so the test does not demand them in the first frame after the move.
  app.step({mouse(MouseEventKind::Move, 5, 0)});
  app.clock.advance(std::chrono::milliseconds(500));
  app.step();
  app.step();
  EXPECT_EQ(style_at(app.runtime.frame(), 3, 0), palette(PaletteStyle::button_primary_hover));

  // Column 2 belongs to the spacer and the press at column 5 uses the right button, so the left
  // press at column 8 is the one that sends.
  app.step({mouse(MouseEventKind::Press, 2, 0), mouse(MouseEventKind::Press, 8, 0),
            mouse(MouseEventKind::Press, 5, 0, MouseButton::Right)});
  EXPECT_EQ(app.runtime.state().seen, (std::vector<std::string>{"save"}));
}

TEST(Button, KeysActivateOnlyAFocusedEnabledButtonOnPress) {
  auto app = button_app(true);
  app.step();
  // Nothing asked for focus: the first step gives it to the one focusable widget, and the keys
  // below depend on that.
  EXPECT_EQ(app.runtime.focused_key(), "save");
  // Four key events give two messages. Both read "save", so the list proves the count, not which
  // keys sent them.
  app.step({release(KeyCode::Kind::Enter), repeat(KeyCode::Kind::Enter), key(KeyCode::Kind::Enter, KeyModifiers::SHIFT),
            chr(U' ')});
  EXPECT_EQ(app.runtime.state().seen, (std::vector<std::string>{"save", "save"}));
  EXPECT_EQ(style_at(app.runtime.frame(), 3, 0), palette(PaletteStyle::button_primary_focused));
}

// Calls the button's handler directly, as the runtime would at the target.
struct Direct {
  // The contexts made below point into this frame and this list, so a Direct must outlive them.
  Frame frame{10, 1};
  std::vector<Message> messages;
  EventCtx ctx() {
    // A new context starts unhandled, while the messages pile up in the shared list across
    // contexts.
    EventCtx c;
    c.shared = &frame.shared;
    c.messages = &messages;
    return c;
  }
};

TEST(Button, DisabledAndUnfocusableButtons) {
  Direct d;
  const Button disabled = Button("No").disabled(true).on_click([] { return Msg("x"); });
  EXPECT_EQ(disabled.focus_policy(), FocusPolicy::none());
  EventCtx c = d.ctx();
  disabled.handle_event(mouse(MouseEventKind::Press, 0, 0), c);
  EXPECT_FALSE(c.handled);

  const Button mouse_only = Button("M").focusable(false).on_click([] { return Msg("m"); });
  // The flag stays set once an event is handled, so a new context is taken before the next widget
  // is tried. Enter leaves it unset, which lets the press reuse the same context.
  c = d.ctx();
  mouse_only.handle_event(key(KeyCode::Kind::Enter), c);
  EXPECT_FALSE(c.handled);
  mouse_only.handle_event(mouse(MouseEventKind::Press, 0, 0), c);
  EXPECT_TRUE(c.handled);
  // One message in total: the disabled button's press and the Enter on the unfocusable one added
  // none.
  EXPECT_EQ(d.messages.size(), 1u);

  const Button silent("S");
  c = d.ctx();
  silent.handle_event(key(KeyCode::Kind::Enter), c);
  EXPECT_FALSE(c.handled) << "without a handler Enter bubbles on";
  silent.handle_event(mouse(MouseEventKind::Press, 0, 0), c);
  EXPECT_TRUE(c.handled) << "a left press is swallowed all the same";
  c = d.ctx();
  // The same press that was handled above must be ignored while bubbling; otherwise a button would
  // also react to events aimed at another widget.
  c.phase = EventPhase::Bubbling;
  mouse_only.handle_event(mouse(MouseEventKind::Press, 0, 0), c);
  EXPECT_FALSE(c.handled);

  d.frame.draw(Button("No").disabled(true));
  EXPECT_EQ(style_at(d.frame.buffer, 0, 0), palette(PaletteStyle::button_disabled));
}

TEST(Panel, DeclaresItsChildrenWithChrome) {
  const Panel one = Panel().child(Spacer(SizeSpec{std::nullopt, 10, 1, 10, 1}));
  // Border and padding together add 4 to both axes: a 10 × 1 child declares 14 × 5.
  EXPECT_EQ(one.size_spec(), (SizeSpec{1.0F, std::nullopt, std::nullopt, 14, 5}));
  const Panel two = Panel()
                        .gap(1)
                        .child(Spacer(SizeSpec{std::nullopt, std::nullopt, 2, 3, 2}))
                        .child(Spacer(SizeSpec{std::nullopt, std::nullopt, 3, 3, 3}));
  EXPECT_EQ(two.size_spec().content_height, 2 + 3 + 1 + 4);
  LayoutCtx ctx;
  // The limit of 5 columns does not shrink the panel: the width is 3 + 4 = 7 and the height 2 + 3
  // + 1 + 4 = 10.
  EXPECT_EQ(two.measure({AxisLimit::at_most(5), AxisLimit::unbounded()}, ctx), (MeasuredSize{7, 10}));
}

TEST(Panel, DrawsBorderTitleAndChildren) {
  Frame frame(12, 5);
  frame.draw(Panel().title("Settings and more").child(Button("Go").variant(ButtonVariant::Ghost)));
  EXPECT_EQ(row_text(frame.buffer, 0), "┌─Settings─┐") << "the title is cut to W − 4 columns";
  EXPECT_EQ(row_text(frame.buffer, 1), "│          │");
  // The content is 12 − 4 = 8 columns wide from column 2, and "Go" is centred in it at 2 + (8 − 2)
  // / 2 = 5.
  EXPECT_EQ(row_text(frame.buffer, 2), "│    Go    │") << "the child is widened to the content width";

  Frame thin(1, 5);
  thin.draw(Panel().title("T").child(Button("X")));
  EXPECT_EQ(row_text(thin.buffer, 0), "") << "a one-column bordered panel is only filled";
  Frame tiny(4, 3);
  // The title gets W − 4 columns, which is 0 here, so the top edge is drawn unbroken.
  tiny.draw(Panel().title("Title"));
  EXPECT_EQ(row_text(tiny.buffer, 0), "┌──┐") << "no room for a title";
  Frame open(8, 3);
  open.draw(Panel().border(std::nullopt).title("T").child(Button("A").variant(ButtonVariant::Ghost)));
  // The title sits on the border line, so without a border it is not drawn either.
  EXPECT_EQ(row_text(open.buffer, 0), "");
  EXPECT_EQ(row_text(open.buffer, 1), "   A") << "padding still applies without a border";
}

// A title style inks the title alone; the border keeps its own.
TEST(Panel, TitleStyleInksOnlyTheTitle) {
  const TuiColor edge = TuiColor::rgb(10, 20, 30);
  const TuiColor ink = TuiColor::rgb(200, 210, 220);
  // A cell's foreground is optional, so the expected colour is wrapped the same way to make the
  // two comparable.
  const auto drawn = [](TuiColor c) { return std::optional(render::Color::rgb(c.rgb_value())); };
  Frame frame(12, 3);
  frame.draw(Panel()
                 .title("Notes")
                 .border_style(ThemeStyle{edge, std::nullopt, 0})
                 .title_style(ThemeStyle{ink, std::nullopt, 0}));
  ASSERT_EQ(row_text(frame.buffer, 0), "┌─Notes────┐");
  // On the top edge column 0 is the corner, column 1 a border line and column 2 the first letter
  // of the title.
  EXPECT_EQ(frame.buffer.cell(2, 0).content.style.foreground(), drawn(ink));
  EXPECT_EQ(frame.buffer.cell(1, 0).content.style.foreground(), drawn(edge));
  EXPECT_EQ(frame.buffer.cell(0, 1).content.style.foreground(), drawn(edge));
  EXPECT_EQ(frame.buffer.cell(2, 0).content.style.background(), frame.buffer.cell(1, 0).content.style.background());
}

}  // namespace
}  // namespace vantok::tui
