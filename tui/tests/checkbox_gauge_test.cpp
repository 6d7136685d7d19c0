#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame_fixture.hpp"
#include "widget_harness.hpp"
#include "vantok/tui/widgets/checkbox.hpp"
#include "vantok/tui/widgets/container.hpp"

namespace vantok::tui {
namespace {

using namespace testing;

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
  app.step({chr(U' '), repeat(KeyCode::character(U' ')), release(KeyCode::character(U' '))});
  EXPECT_EQ(app.runtime.state().requests, (std::vector<bool>{false})) << "once per press, never for repeats";
  EXPECT_EQ(app.row(0), "[ ] Sound");
  app.step({mouse(MouseEventKind::Press, 2, 0, MouseButton::Right), mouse(MouseEventKind::Press, 2, 1),
            mouse(MouseEventKind::Press, 2, 0)});
  EXPECT_EQ(app.runtime.state().requests, (std::vector<bool>{false, true}));
  EXPECT_EQ(Checkbox("Sound", true).size_spec(), (SizeSpec{std::nullopt, std::nullopt, 1, 9, 1}));
  EXPECT_EQ(Checkbox("x", false).disabled(true).focus_policy(), FocusPolicy::none());
}

// Row 0 of a 10-cell gauge.
std::string gauge_row(double progress, GaugeLook look, std::optional<std::string> label = std::nullopt) {
  Frame frame(10, 1);
  Gauge g = Gauge(progress, 10).look(look);
  if (label) g = std::move(g).label(*label);
  frame.draw(g);
  return row_text(frame.buffer, 0);
}

TEST(Gauge, FourLooksAtEmptyHalfAndFull) {
  struct Case {
    GaugeLook look;
    std::string empty, half, full;
  } cases[] = {
      {GaugeLook::Line, "──────────", "━━━━╸─────", "━━━━━━━━━━"},
      {GaugeLook::Blocks, "░░░░░░░░░░", "█████░░░░░", "██████████"},
      {GaugeLook::Squares, "□□□□□□□□□□", "■■■■■□□□□□", "■■■■■■■■■■"},
      {GaugeLook::Brackets, "[--------]", "[####----]", "[########]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gauge_row(0.0, c.look), c.empty);
    EXPECT_EQ(gauge_row(0.5, c.look), c.half);
    EXPECT_EQ(gauge_row(1.0, c.look), c.full);
    EXPECT_EQ(gauge_row(1.7, c.look), c.full) << "clamped";
    EXPECT_EQ(gauge_row(-0.2, c.look), c.empty);
  }
  EXPECT_EQ(gauge_row(0.0, GaugeLook::Squares, "50%!"), "□□□50%!□□□");
  EXPECT_EQ(gauge_row(0.0, GaugeLook::Squares, "a much longer label"), "a much lon");
  EXPECT_EQ(Gauge(0.3, 12).size_spec(), (SizeSpec{1.0F, std::nullopt, 1, 12, 1}));
}

TEST(Gauge, FilledPartAndLabelInTheFillStyle) {
  Frame frame(10, 1);
  frame.draw(Gauge(0.5, 10).look(GaugeLook::Blocks).label("ab"));
  EXPECT_EQ(style_at(frame.buffer, 0, 0), palette(PaletteStyle::gauge_fill));
  EXPECT_EQ(style_at(frame.buffer, 9, 0), palette(PaletteStyle::gauge_track));
  EXPECT_EQ(style_at(frame.buffer, 5, 0), palette(PaletteStyle::gauge_fill)) << "the label";
}

}  // namespace
}  // namespace vantok::tui
