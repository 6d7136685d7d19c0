/*
 * Exercises ClockworkDemo without a terminal: made-up events go in through handle_input, pictures
 * are drawn into memory buffers, and time is passed to update as instants computed by hand. The
 * tests then read the demo's public fields, the machine's clock and the text of the drawn rows.
 * Each test builds its own demo, so they share no state and may run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "clockwork/demo.hpp"
#include "vantok/render/buffer.hpp"

namespace vantok::playground::clockwork {
namespace {

using render::Event;
using render::KeyCode;
using render::KeyEvent;
using render::MouseButton;
using render::MouseEvent;
using render::MouseEventKind;

// The modifiers matter for characters such as c, which quits with Control held and does nothing
// alone.
Event key(char32_t c, std::uint8_t modifiers = 0) { return render::key_press(KeyCode::character(c), {modifiers}); }
Event key(KeyCode::Kind kind) { return render::key_press(kind); }
Event mouse(MouseEventKind kind, MouseButton button, std::uint16_t column, std::uint16_t row) {
  return MouseEvent{kind, button, column, row, {}};
}

// The events reach the demo as one batch, in the order written, so a later key acts on the state
// an earlier one left.
void press(ClockworkDemo& demo, std::initializer_list<Event> events) {
  const std::vector<Event> batch(events);
  demo.handle_input(batch);
}

// Joins the symbols of one row's cells. Symbols such as ▀ take several bytes, so an offset in the
// result is a column only while the text before it is ASCII.
std::string row_text(const render::Buffer& buffer, std::uint16_t row) {
  std::string out;
  for (std::uint16_t x = 0; x < buffer.width(); ++x) out += buffer.cells()[row * buffer.width() + x].content.symbol_text();
  return out;
}

// The fixed seed gives the same 2000 events on each run, so a failure can be repeated.
TEST(ClockworkDemo, PitchAndDistanceStayInRangeWhateverTheInput) {
  ClockworkDemo demo;
  std::mt19937 random(7);
  // The drags jump from row 0 to row 60 and as far as column 200, so that single events push hard
  // against the limits.
  const std::vector<Event> choices{
      key(KeyCode::Kind::Up),   key(KeyCode::Kind::Down), key(KeyCode::Kind::Left), key('+'), key('='), key('-'),
      mouse(MouseEventKind::ScrollUp, MouseButton::Left, 3, 3), mouse(MouseEventKind::ScrollDown, MouseButton::Left, 3, 3),
      mouse(MouseEventKind::Press, MouseButton::Left, 10, 10), mouse(MouseEventKind::Drag, MouseButton::Left, 10, 0),
      mouse(MouseEventKind::Drag, MouseButton::Left, 200, 60), mouse(MouseEventKind::Release, MouseButton::Left, 0, 0)};
  for (int i = 0; i < 2000; ++i) {
    // One event at a time, so that a value which leaves its range and comes back within a batch
    // cannot go unnoticed.
    press(demo, {choices[random() % choices.size()]});
    ASSERT_GE(demo.pitch, kMinPitch);
    ASSERT_LE(demo.pitch, kMaxPitch);
    ASSERT_GE(demo.distance, kMinDistance);
    ASSERT_LE(demo.distance, kMaxDistance);
  }
}

// Each key of a pair moves the view one way and its partner back, from
// either side of the start.
TEST(ClockworkDemo, PairedKeysMoveOppositeWaysAndBack) {
  // The member pointer lets one loop check yaw, pitch and distance alike.
  struct Pair {
    const char* name;
    Event more, less;  // `more` makes the value larger
    float ClockworkDemo::*value;
  };
  // Minus is the `more` key of its pair because it makes the distance larger, which moves the
  // camera away.
  const Pair pairs[] = {
      {"→ and ←", key(KeyCode::Kind::Right), key(KeyCode::Kind::Left), &ClockworkDemo::yaw},
      {"↑ and ↓", key(KeyCode::Kind::Up), key(KeyCode::Kind::Down), &ClockworkDemo::pitch},
      {"- and +", key('-'), key('+'), &ClockworkDemo::distance},
  };
  for (const Pair& p : pairs) {
    // Trying both orders also shows that the start lies clear of both limits: at a limit, the
    // first press would not move the value.
    for (const bool more_first : {true, false}) {
      ClockworkDemo demo;
      const float start = demo.*p.value;
      press(demo, {more_first ? p.more : p.less});
      const float moved = demo.*p.value;
      EXPECT_TRUE(more_first ? moved > start : moved < start) << p.name << " from " << start << " to " << moved;
      press(demo, {more_first ? p.less : p.more});
      EXPECT_FLOAT_EQ(demo.*p.value, start) << p.name;
    }
  }
}

TEST(ClockworkDemo, KeysFollowTheTable) {
  ClockworkDemo demo;
  press(demo, {key(KeyCode::Kind::Right)});
  EXPECT_FALSE(demo.sway);
  // Yaw starts at 0.62 and one press adds 0.14, giving 0.76. Turning by hand also stops the sway,
  // which is why `o` below has something to switch back on.
  EXPECT_FLOAT_EQ(demo.yaw, 0.62f + 0.14f);
  press(demo, {key('o'), key('h'), key('x'), key('p')});
  EXPECT_TRUE(demo.sway);
  EXPECT_TRUE(demo.clean);
  EXPECT_TRUE(demo.machine.exploded);
  EXPECT_TRUE(demo.paused);
  // Upper case, a plain 'c' and key releases do nothing.
  const ClockworkDemo before = demo;
  // clean and exploded are both true by now, so a capital H or X that acted as a toggle would show
  // up as a change.
  press(demo, {key('Q'), key('H'), key('c'), key('X'),
               KeyEvent{KeyCode::character('q'), {}, render::KeyEventKind::Release, {}}});
  EXPECT_FALSE(demo.quit);
  EXPECT_EQ(demo.clean, before.clean);
  EXPECT_EQ(demo.machine.exploded, before.machine.exploded);
  // A fresh demo for each key, so that one working quit key cannot hide another that fails.
  for (const Event& quit : {key('q'), key(KeyCode::Kind::Esc), key('c', render::KeyModifiers::CONTROL)}) {
    ClockworkDemo fresh;
    press(fresh, {quit});
    EXPECT_TRUE(fresh.should_quit());
  }
}

// The drawn status bar's state, up to its key hints.
std::string drawn_state(ClockworkDemo& demo) {
  // 100 columns leave room for the state and at least one hint, whose " |" marks where to cut. The
  // bar is on the last of the three rows.
  render::Buffer buffer(100, 3);
  render::Chunk chunk(buffer);
  EXPECT_TRUE(demo.draw(chunk));
  const std::string last = row_text(buffer, 2);
  return last.substr(0, last.find(" |"));
}

TEST(ClockworkDemo, FormKeysRestartTheAssemblyWithCyclingOff) {
  ClockworkDemo demo;
  // Eight seconds take the first form past its assembly, so the restart below is visible as a
  // change of phase.
  demo.machine.advance(8.0);
  EXPECT_EQ(phase_label(demo.machine), "ALIVE");
  EXPECT_EQ(drawn_state(demo), " CLOCKWORK / STRIDER / ALIVE");
  press(demo, {key('2')});
  // Forms count from 0, so key 2 selects form 1.
  EXPECT_EQ(demo.machine.form, 1u);
  EXPECT_FALSE(demo.machine.auto_cycle);
  EXPECT_EQ(drawn_state(demo), " CLOCKWORK / ORNITHOPTER / ASSEMBLING");
  // Assembly ends at 4.5 s: 4.4 s is still short of it, and 0.2 s more makes 4.6 s. This also
  // shows that the key set the clock back to 0, as 8 s had already gone by.
  demo.machine.advance(4.4);
  EXPECT_EQ(phase_label(demo.machine), "ASSEMBLING");
  demo.machine.advance(0.2);
  EXPECT_EQ(phase_label(demo.machine), "ALIVE");
  EXPECT_EQ(drawn_state(demo), " CLOCKWORK / ORNITHOPTER / ALIVE");
  press(demo, {key('3'), key(' ')});
  EXPECT_EQ(drawn_state(demo), " CLOCKWORK / CLOCKWORK IRIS / ASSEMBLING / PAUSED");
  // The second space resumes, since choosing a form does not lift the pause by itself.
  press(demo, {key('1'), key(' ')});
  EXPECT_EQ(drawn_state(demo), " CLOCKWORK / STRIDER / ASSEMBLING");
  // Turned back on at 16 s, the clock is capped to 10 s.
  demo.machine.cycle = 16.0;
  press(demo, {key('a')});
  EXPECT_TRUE(demo.machine.auto_cycle);
  EXPECT_EQ(demo.machine.cycle, 10.0);
  // Switching cycling off leaves the clock where the cap put it.
  press(demo, {key('a')});
  EXPECT_FALSE(demo.machine.auto_cycle);
  EXPECT_EQ(demo.machine.cycle, 10.0);
}

TEST(ClockworkDemo, StatusTextNamesFormPhaseAndPause) {
  struct Case {
    float pulse;
    bool exploded;
    double cycle;
    bool auto_cycle;
    std::string_view label;
  };
  // The cases fix the order of precedence. A pulse of 0.5 hides the exploded view but 0.1 does
  // not, and the exploded view hides the assembly that 2.0 s would show. 4.4 and 4.5 stand on
  // either side of the end of assembly, and 14.6 undocks only with cycling on.
  for (const Case& c : {Case{0.5f, true, 2.0, true, "MAGNETIC PULSE"}, Case{0.1f, true, 2.0, true, "EXPLODED VIEW"},
                        Case{0, false, 4.4, true, "ASSEMBLING"}, Case{0, false, 14.6, true, "UNDOCKING"},
                        Case{0, false, 14.6, false, "ALIVE"}, Case{0, false, 4.5, true, "ALIVE"}}) {
    Machine machine;
    machine.pulse_amount = c.pulse;
    machine.exploded = c.exploded;
    machine.cycle = c.cycle;
    machine.auto_cycle = c.auto_cycle;
    EXPECT_EQ(phase_label(machine), c.label);
  }
  ClockworkDemo demo;
  demo.machine.form = 2;
  EXPECT_EQ(demo.status_text(),
            " CLOCKWORK / CLOCKWORK IRIS / ASSEMBLING | q quit  1-3 form  k pulse  x explode  a auto  drag orbit  SPACE pause");
  press(demo, {key(' ')});
  // 51 characters reach just past the bar that follows PAUSED, so the hints are left out of the
  // comparison.
  EXPECT_EQ(demo.status_text().substr(0, 51), " CLOCKWORK / CLOCKWORK IRIS / ASSEMBLING / PAUSED |");
}

// The status bar drops whole key hints, then whole parts of the state,
// where the row is too narrow: never a word cut in two.
TEST(ClockworkDemo, StatusBarEndsOnWholePieces) {
  struct Case {
    std::uint16_t width;
    bool paused;
    std::string_view line;
  };
  // The widths sit close to the cuts. The running state takes 33 columns and the hints up to `a
  // auto` bring it to exactly 80. PAUSED adds 9, so `x explode` would end at 81 and is dropped. At
  // 48 the quit hint ends at 42 and the next would end at 52; at 30 the phase itself no longer
  // fits.
  const Case cases[] = {
      {80, false, " CLOCKWORK / STRIDER / ASSEMBLING | q quit  1-3 form  k pulse  x explode  a auto"},
      {80, true, " CLOCKWORK / STRIDER / ASSEMBLING / PAUSED | q quit  1-3 form  k pulse"},
      {48, false, " CLOCKWORK / STRIDER / ASSEMBLING | q quit"},
      {40, false, " CLOCKWORK / STRIDER / ASSEMBLING"},
      {30, false, " CLOCKWORK / STRIDER"},
  };
  for (const Case& c : cases) {
    ClockworkDemo demo;
    if (c.paused) press(demo, {key(' ')});
    render::Buffer buffer(c.width, 6);
    render::Chunk chunk(buffer);
    ASSERT_TRUE(demo.draw(chunk));
    std::string last = row_text(buffer, 5);
    // Strips the blank cells that pad the row, so the text can be compared exactly.
    last.erase(last.find_last_not_of(' ') + 1);
    EXPECT_EQ(last, c.line) << c.width;
  }
}

TEST(ClockworkDemo, PausedMachineStandsStillButTheCameraMoves) {
  ClockworkDemo demo;
  // The manual clock supplies just a starting instant; later times are added to it by hand, and no
  // real time is waited for.
  const render::Instant start = render::ManualClock().now();
  // The first update has no earlier instant to measure from. The second, 50 ms on, advances the
  // machine by 6 steps.
  ASSERT_TRUE(demo.update(start));
  ASSERT_TRUE(demo.update(start + std::chrono::milliseconds(50)));
  EXPECT_NEAR(demo.machine.time, 6 * kStep, 1e-12);
  press(demo, {key('p'), key('-')});
  // Nearly two seconds pass while paused, and the machine's time must not move, although the `-`
  // key still changes the distance.
  ASSERT_TRUE(demo.update(start + std::chrono::seconds(2)));
  EXPECT_NEAR(demo.machine.time, 6 * kStep, 1e-12);
  EXPECT_FLOAT_EQ(demo.distance, 10.2f);
  // Resuming counts from the last paused update, and a stall counts as at
  // most 0.1 s.
  press(demo, {key('p')});
  ASSERT_TRUE(demo.update(start + std::chrono::milliseconds(2050)));
  // From the paused update at 2 s to 2.05 s is 50 ms, so 6 steps join the first 6.
  EXPECT_NEAR(demo.machine.time, 12 * kStep, 1e-12);
  ASSERT_TRUE(demo.update(start + std::chrono::seconds(20)));
  // The gap of 17.95 s counts as 0.1 s, which is 12 steps, and 12 + 12 = 24.
  EXPECT_NEAR(demo.machine.time, 24 * kStep, 1e-12);
}

// Paused, the picture stands: no update asks for a frame, the frame timer
// rests, and a frame drawn anyway (for a key) shows the same cells.
// Resumed, every update does.
TEST(ClockworkDemo, APausedMachineAsksForNoFrames) {
  ClockworkDemo demo;
  const render::Instant start = render::ManualClock().now();
  // Frames lie 33 ms apart, about the pace of 30 per second.
  const auto at = [start](int frame) { return start + frame * std::chrono::milliseconds(33); };
  EXPECT_TRUE(demo.update(at(0)).value()) << "the first frame";
  EXPECT_TRUE(demo.update(at(1)).value());
  EXPECT_TRUE(demo.animating());
  press(demo, {key(' ')});
  EXPECT_FALSE(demo.animating()) << "a paused machine wants no frame ticks";
  const auto picture = [&demo] {
    render::Buffer buffer(60, 20);
    render::Chunk chunk(buffer);
    EXPECT_TRUE(demo.draw(chunk));
    return buffer;
  };
  const render::Buffer paused = picture();
  // The instants keep moving on while paused, so a false answer comes from the pause and not from
  // a clock that stands still.
  for (int frame = 2; frame < 10; ++frame) EXPECT_FALSE(demo.update(at(frame)).value()) << "frame " << frame;
  const render::Buffer again = picture();
  EXPECT_TRUE(std::ranges::equal(again.cells(), paused.cells()));
  press(demo, {key(' ')});
  EXPECT_TRUE(demo.animating());
  EXPECT_TRUE(demo.update(at(10)).value());
}

TEST(ClockworkDemo, DrawsStatusBarAndPictureByRows) {
  struct Case {
    std::uint16_t width, height;
    bool clean;
    bool status_row;
  };
  // A single row goes to the status bar, a clean view gives the last row to the picture, and a
  // width of 0 must still succeed.
  for (const Case& c : {Case{60, 1, false, true}, Case{60, 8, false, true}, Case{60, 8, true, false}, Case{0, 5, false, false}}) {
    ClockworkDemo demo;
    demo.clean = c.clean;
    // The buffer is kept at least one column wide; the empty case is made by cutting a chunk of
    // width 0 out of it.
    render::Buffer buffer(std::max<std::uint16_t>(c.width, 1), c.height);
    render::Chunk whole(buffer);
    auto chunk = whole.from_area({0, 0, c.width, c.height});
    ASSERT_TRUE(chunk);
    auto drawn = demo.draw(*chunk);
    ASSERT_TRUE(drawn);
    // draw reports the whole area it was given, even an empty one.
    EXPECT_EQ(*drawn, (render::Size{c.width, c.height}));
    if (c.width == 0) continue;
    const std::string last = row_text(buffer, c.height - 1);
    EXPECT_EQ(last.starts_with(" CLOCKWORK / STRIDER / ASSEMBLING |"), c.status_row);
    // With one row there is no picture to look for, as the bar has taken it.
    if (c.height > 1) {
      EXPECT_NE(row_text(buffer, 0).find("▀"), std::string::npos);
    }
    if (c.clean) {
      EXPECT_NE(last.find("▀"), std::string::npos);
    }
  }
}

TEST(ClockworkDemo, EncoderKeyTogglesThePaintModeWithAFreshCanvas) {
  ClockworkDemo demo;
  render::Buffer buffer(20, 6);
  render::Chunk chunk(buffer);
  ASSERT_TRUE(demo.draw(chunk));
  // The first draw gives the canvas its cells, so the count of 0 after the key shows that the
  // canvas was replaced.
  ASSERT_GT(demo.canvas.cell_count(), 0u);
  press(demo, {key('b')});
  EXPECT_EQ(demo.canvas.mode(), canvas::PaintMode::Braille);
  EXPECT_EQ(demo.canvas.cell_count(), 0u);
  // Drawn again so that the canvas has cells once more; otherwise the second check for 0 would
  // prove nothing.
  ASSERT_TRUE(demo.draw(chunk));
  press(demo, {key('b')});
  EXPECT_EQ(demo.canvas.mode(), canvas::PaintMode::HalfBlock);
  EXPECT_EQ(demo.canvas.cell_count(), 0u);
}

TEST(ClockworkDemo, MouseDragOrbitsAndRightClickPulses) {
  ClockworkDemo demo;
  press(demo, {mouse(MouseEventKind::Drag, MouseButton::Left, 5, 5)});
  EXPECT_TRUE(demo.sway);  // no anchor yet: only remembered
  press(demo, {mouse(MouseEventKind::Drag, MouseButton::Left, 15, 5)});
  EXPECT_FALSE(demo.sway);
  // The drag goes from column 5 to 15, and 10 columns at 0.018 each add 0.18 to the yaw.
  EXPECT_FLOAT_EQ(demo.yaw, 0.62f + 10 * 0.018f);
  // Losing focus forgets the anchor, so the drag at column 30 sets a new one. With the old anchor
  // it would have turned the view by 15 columns more.
  press(demo, {render::FocusLost{}, mouse(MouseEventKind::Drag, MouseButton::Left, 30, 5)});
  EXPECT_FLOAT_EQ(demo.yaw, 0.62f + 10 * 0.018f);
  press(demo, {mouse(MouseEventKind::Press, MouseButton::Right, 1, 1)});
  EXPECT_EQ(demo.machine.pulse_amount, 1.2f);
}

}  // namespace
}  // namespace vantok::playground::clockwork
