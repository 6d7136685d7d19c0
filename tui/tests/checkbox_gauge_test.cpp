/*
 * Checks the look, size and input of Checkbox, and the look and size of Gauge. The checkbox cases
 * run a whole app, because a checkbox does not flip itself: it sends the value it asks for, the
 * update stores it, and the next view shows it. The gauge cases draw the four looks at once and
 * compare whole rows of text.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/widget_harness.hpp"
#include "vantok/tui/widgets/checkbox.hpp"
#include "vantok/tui/widgets/container.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using namespace testing;

// `sound` follows the last request and `locked` is not written by the update; `requests` keeps the
// full history, so an unwanted message shows up even if the final value is right.
struct Flags {
  bool sound = true;
  bool locked = false;
  std::vector<bool> requests;
};

Headless<Flags, bool> flags_app() {
  return Headless<Flags, bool>(
      Flags{},
      [](const Flags& f) {
        return box_widget(Container()
                              .child(Checkbox("Sound", f.sound).on_toggle([](bool on) { return on; }))
                              .child(Checkbox("Locked", f.locked).disabled(true).on_toggle([](bool on) { return on; })));
      },
      [](Flags& f, bool requested, UpdateContext&) {
        // Both checkboxes send a plain bool, so a message from the disabled one would land here
        // too and spoil the expected history.
        f.requests.push_back(requested);
        f.sound = requested;
      });
}

TEST(Checkbox, DrawsItsMarkAndAsksToFlip) {
  auto app = flags_app();
  app.step();
  EXPECT_EQ(app.row(0), "[x] Sound");
  EXPECT_EQ(app.row(1), "[ ] Locked");
  EXPECT_EQ(style_at(app.runtime.frame(), 0, 0), palette(PaletteStyle::input_focused));
  EXPECT_EQ(style_at(app.runtime.frame(), 0, 1), palette(PaletteStyle::input_muted));
  // `sound` starts true, so the press asks for false; the repeat and the release must add nothing.
  app.step({chr(U' '), repeat(KeyCode::character(U' ')), release(KeyCode::character(U' '))});
  EXPECT_EQ(app.runtime.state().requests, (std::vector<bool>{false})) << "once per press, never for repeats";
  EXPECT_EQ(app.row(0), "[ ] Sound");
  // The first press uses the wrong button and the second hits the disabled row. The third asks for
  // true, as the box is now off.
  app.step({mouse(MouseEventKind::Press, 2, 0, MouseButton::Right), mouse(MouseEventKind::Press, 2, 1),
            mouse(MouseEventKind::Press, 2, 0)});
  EXPECT_EQ(app.runtime.state().requests, (std::vector<bool>{false, true}));
  // The mark and its space take 4 columns and "Sound" 5, so the content width is 9.
  EXPECT_EQ(Checkbox("Sound", true).size_spec(), (SizeSpec{std::nullopt, std::nullopt, 1, 9, 1}));
  EXPECT_EQ(Checkbox("x", false).disabled(true).focus_policy(), FocusPolicy::none());
}

// A runtime showing one 10-cell gauge per look, stacked from the top left
// corner, at `progress`; the label, when given, on every gauge.
Headless<double, int> gauges_app(double progress, std::optional<std::string> label = std::nullopt) {
  // The view captures the label by value because it outlives this call; the progress is the app's
  // state.
  return Headless<double, int>(
      progress,
      [label](const double& p) {
        Container column;
        // Keeps the gauges at their own 10 columns instead of stretching them across the frame.
        column.align = AlignItems::Start;
        for (GaugeLook look : {GaugeLook::Line, GaugeLook::Blocks, GaugeLook::Squares, GaugeLook::Brackets}) {
          Gauge g = Gauge(p, 10).look(look);
          if (label) g = std::move(g).label(*label);
          column = std::move(column).child(std::move(g));
        }
        return box_widget(std::move(column));
      },
      [](double&, int, UpdateContext&) {});
}

// Rows 0 to 3 of a frame drawn by `step`: Line, Blocks, Squares, Brackets.
std::vector<std::string> gauge_rows(double progress, std::optional<std::string> label = std::nullopt) {
  auto app = gauges_app(progress, std::move(label));
  app.step();
  return {app.row(0), app.row(1), app.row(2), app.row(3)};
}

TEST(Gauge, FourLooksAtEmptyHalfAndFull) {
  const std::vector<std::string> empty{"──────────", "░░░░░░░░░░", "□□□□□□□□□□", "[--------]"};
  const std::vector<std::string> full{"━━━━━━━━━━", "██████████", "■■■■■■■■■■", "[########]"};
  EXPECT_EQ(gauge_rows(0.0), empty);
  // Half of 10 cells is 5. The line look draws the fifth as a half-length tip, and the brackets
  // take two cells, leaving 4 of 8 filled.
  EXPECT_EQ(gauge_rows(0.5), (std::vector<std::string>{"━━━━╸─────", "█████░░░░░", "■■■■■□□□□□", "[####----]"}));
  EXPECT_EQ(gauge_rows(1.0), full);
  EXPECT_EQ(gauge_rows(1.7), full) << "clamped";
  EXPECT_EQ(gauge_rows(-0.2), empty);
  // Four columns of label start at (10 − 4) / 2 = 3; a label wider than the gauge is cut to its 10
  // columns.
  EXPECT_EQ(gauge_rows(0.0, "50%!")[2], "□□□50%!□□□");
  EXPECT_EQ(gauge_rows(0.0, "a much longer label")[1], "a much lon");
  EXPECT_EQ(Gauge(0.3, 12).size_spec(), (SizeSpec{1.0F, std::nullopt, 1, 12, 1}));
}

TEST(Gauge, FilledPartAndLabelInTheFillStyle) {
  Frame frame(10, 1);
  frame.draw(Gauge(0.5, 10).look(GaugeLook::Blocks).label("ab"));
  EXPECT_EQ(style_at(frame.buffer, 0, 0), palette(PaletteStyle::gauge_fill));
  EXPECT_EQ(style_at(frame.buffer, 9, 0), palette(PaletteStyle::gauge_track));
  // The fill ends at column 4 and "ab" covers columns 4 and 5, so column 5 has the fill style
  // because of the label alone.
  EXPECT_EQ(style_at(frame.buffer, 5, 0), palette(PaletteStyle::gauge_fill)) << "the label";
}

}  // namespace
}  // namespace vantok::tui
