// The HUD's box over the shell: where it sits, when it writes, what its
// bytes draw on a terminal, and how it hides, clears and hands out pointer
// events.

#include <gtest/gtest.h>

#include "common/frame_text.hpp"
#include "hud/overlay.hpp"
#include "vantok/overlay/screen_mirror.hpp"

namespace vantok::playground::hud {
namespace {

using overlay::MouseReport;
using overlay::OverlayFrame;
using overlay::PanelPlacement;

// Members initialise in declaration order: the clock and the receiver come before the overlay, so
// the clock already exists when the constructor hands it to build_hud_runtime, and it is destroyed
// after the overlay.
struct Rig {
  tui::ManualClock clock;
  InjectionReceiver injected;
  HudOverlay hud;

  // The channel is made here and passed to the private constructor, because both of its ends come
  // from one pair and have to land in two different members.
  explicit Rig(HudAnchor anchor = HudAnchor::TopRight, HudTab tab = HudTab::Files)
      : Rig(anchor, tab, render::make_channel<std::string>()) {}

 private:
  // Splits the pair: the receiving end stays with the test, the sending end goes into the runtime,
  // so what the HUD injects can be read back from `injected`.
  Rig(HudAnchor anchor, HudTab tab, std::pair<InjectionSender, InjectionReceiver> channel)
      : injected(std::move(channel.second)),
        hud(build_hud_runtime(HudState("/", tab, {}), std::move(channel.first), "/bin/sh", clock), anchor) {}
};

// Frame times come from the system clock, not from the rig's manual clock, so advancing
// `rig.clock` leaves them unaffected. Without `restore` the frame carries no mirror of the shell's
// text.
OverlayFrame frame(std::uint16_t cols, std::uint16_t rows, bool alternate = false,
                   overlay::ScreenMirror* restore = nullptr) {
  OverlayFrame f;
  f.now = render::SystemClock().now();
  f.start = f.now;
  f.cols = cols;
  f.rows = rows;
  f.alternate = alternate;
  f.restore = restore;
  return f;
}

// Returns the bytes of this one tick, since the string starts empty. The tick has to report true
// even when it writes nothing, so callers tell an idle tick by the empty result.
std::string tick(HudOverlay& hud, const OverlayFrame& f) {
  std::string out;
  EXPECT_TRUE(hud.tick(f, out));
  return out;
}

// Columns and rows are 1-based here, as in SGR mouse reports, while panel rectangles are 0-based.
// Button code 0 is the left button, 32 adds motion to it, and 35 is motion with no button held.
MouseReport report(std::uint16_t buttons, std::uint16_t column, std::uint16_t row, bool release = false) {
  return MouseReport::make("", buttons, column, row, release);
}

TEST(HudOverlay, PlacementFollowsTheAnchorAndTheTerminalsSize) {
  struct Case {
    HudAnchor anchor;
    std::uint16_t cols, rows;
    std::optional<render::Rect> rect;
  };
  // One column stays free beside the 46x16 box: on 80x24 the right anchors give x = 80 - 46 - 1 =
  // 33 and the bottom ones y = 24 - 16 = 8. At 47 columns both top anchors end at x = 0, and 46
  // columns or 15 rows are one too few.
  const Case cases[] = {
      {HudAnchor::TopRight, 80, 24, render::Rect{33, 0, 46, 16}},
      {HudAnchor::TopLeft, 80, 24, render::Rect{1, 0, 46, 16}},
      {HudAnchor::BottomLeft, 80, 24, render::Rect{1, 8, 46, 16}},
      {HudAnchor::BottomRight, 80, 24, render::Rect{33, 8, 46, 16}},
      {HudAnchor::TopRight, 47, 16, render::Rect{0, 0, 46, 16}},
      {HudAnchor::TopLeft, 47, 16, render::Rect{0, 0, 46, 16}},
      {HudAnchor::TopRight, 46, 24, std::nullopt},
      {HudAnchor::TopRight, 80, 15, std::nullopt},
      {HudAnchor::TopRight, 0, 0, std::nullopt},
  };
  // A new rig for each case means no box was drawn earlier, so a terminal that is too small must
  // produce no bytes at all, not even an erase.
  for (const Case& c : cases) {
    Rig rig(c.anchor);
    const std::string out = tick(rig.hud, frame(c.cols, c.rows));
    EXPECT_EQ(rig.hud.panel().visible, c.rect.has_value()) << c.cols << "x" << c.rows;
    if (c.rect) {
      EXPECT_EQ(rig.hud.panel().rect, *c.rect) << c.cols << "x" << c.rows;
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

// A host terminal: what the box's bytes draw over the shell's text.
struct Host {
  overlay::ScreenMirror screen;
  // The mirror takes rows before columns, the reverse of this constructor: Host(80, 24) calls
  // new_restore(24, 80, ...).
  explicit Host(std::uint16_t cols, std::uint16_t rows) : screen(*overlay::ScreenMirror::new_restore(rows, cols, 1, 1)) {}

  // Takes 0-based positions, row first. The second cell of a wide character is skipped so that its
  // text counts once, and a cell without text reads as a space so that columns keep their place.
  std::string row(std::uint16_t y, std::uint16_t x, std::uint16_t width) const {
    std::string text;
    for (std::uint16_t c = x; c < x + width; ++c) {
      const auto cell = screen.cell(y, c);
      if (cell && !cell->continuation) text += cell->has_text() ? cell->text : " ";
    }
    return text;
  }
};

TEST(HudOverlay, WritesTheFrameAsPositionedRowsOnlyWhenItChanged) {
  Rig rig;
  Host host(80, 24);
  const std::string first = tick(rig.hud, frame(80, 24));
  // The box's 0-based corner (33, 0) becomes row 1, column 34 in the 1-based cursor sequence.
  EXPECT_TRUE(first.starts_with("\x1b[1;34H\x1b[0m")) << first.substr(0, 20);
  host.screen.feed(first);
  const render::Buffer& buffer = rig.hud.runtime().frame();
  for (std::uint16_t y = 0; y < 16; ++y) {
    EXPECT_EQ(host.row(y, 33, 46), row_text(buffer.cells().subspan(std::size_t(y) * 46, 46))) << y;
  }
  // The status line's colour reached the terminal.
  const auto status = host.screen.cell(1, 35);
  // The cell read is the box's second row, two columns in from its left edge at 33. The assertion
  // guards the dereference below.
  ASSERT_TRUE(status);
  EXPECT_EQ(status->fg, overlay::CellColor::rgb(0x78, 0xD2, 0xB4));

  // Nothing changed: nothing written, even after the spinner's interval.
  EXPECT_EQ(tick(rig.hud, frame(80, 24)), "");
  rig.clock.advance(std::chrono::milliseconds(250));
  EXPECT_EQ(tick(rig.hud, frame(80, 24)), "");
  // Invalidated: all of it again.
  rig.hud.invalidate();
  EXPECT_EQ(tick(rig.hud, frame(80, 24)), first);
  // A wider terminal moves the top-right box: the old place is erased first.
  const std::string moved = tick(rig.hud, frame(100, 24));
  // The reset comes before the erase so the blanks don't take on a leftover background. `46X`
  // blanks the box's full width from column 34, and the new place is 100 - 46 - 1 = 53, written as
  // column 54.
  EXPECT_TRUE(moved.starts_with("\x1b[0m\x1b[1;34H\x1b[46X")) << moved.substr(0, 20);
  EXPECT_NE(moved.find("\x1b[1;54H\x1b[0m"), std::string::npos);
  EXPECT_EQ(rig.hud.panel().rect, (render::Rect{53, 0, 46, 16}));
}

TEST(HudOverlay, ClearPutsTheShellsTextBackAndTheNextTickRedraws) {
  Rig rig;
  overlay::ScreenMirror restore = *overlay::ScreenMirror::new_restore(24, 80, 1, 1);
  Host host(80, 24);
  const std::string shell = std::string(79, 's') + "\r\n$ ls";
  // The restore mirror is fed the shell's output alone, while the host also gets the box. That
  // makes the mirror the source for the text under the box when it is cleared.
  restore.feed(shell);
  host.screen.feed(shell);
  host.screen.feed(tick(rig.hud, frame(80, 24, false, &restore)));
  // The box covers columns 33 to 78 of the first row, so the run of letters must be broken here;
  // otherwise the comparison after the clear would prove nothing.
  EXPECT_NE(host.row(0, 0, 80), std::string(79, 's') + " ");

  std::string out;
  rig.hud.clear(frame(80, 24, false, &restore), out);
  host.screen.feed(out);
  EXPECT_FALSE(rig.hud.panel().visible);
  EXPECT_EQ(host.row(0, 0, 80), std::string(79, 's') + " ");
  EXPECT_EQ(host.row(1, 0, 4), "$ ls");
  EXPECT_NE(tick(rig.hud, frame(80, 24, false, &restore)), "");
  // Clearing a box that is not shown writes nothing.
  Rig fresh;
  // The string still holds the previous clear's bytes, so it is emptied to show only what the next
  // call writes.
  out.clear();
  fresh.hud.clear(frame(80, 24), out);
  EXPECT_EQ(out, "");
}

TEST(HudOverlay, ADroppedClearLeavesTheBoxShownWithNothingToRedraw) {
  Rig rig;
  overlay::ScreenMirror restore = *overlay::ScreenMirror::new_restore(24, 80, 1, 1);
  // Before the first tick there is no drawn area; after it, the area equals the panel's rectangle.
  // A clear empties it, and clear_dropped has to bring it back.
  EXPECT_EQ(rig.hud.drawn_area(), std::nullopt);
  ASSERT_NE(tick(rig.hud, frame(80, 24, false, &restore)), "");
  ASSERT_EQ(rig.hud.drawn_area(), rig.hud.panel().rect);
  std::string out;
  rig.hud.clear(frame(80, 24, false, &restore), out);
  ASSERT_NE(out, "");
  // The session did not write the clear: the box is still on the terminal.
  rig.hud.clear_dropped();
  EXPECT_TRUE(rig.hud.panel().visible);
  EXPECT_EQ(rig.hud.drawn_area(), rig.hud.panel().rect);
  // An empty tick shows that the dropped clear left no repaint pending: the box on the terminal
  // still counts as current.
  EXPECT_EQ(tick(rig.hud, frame(80, 24, false, &restore)), "");
  // A clear that was written is followed by a whole redraw.
  out.clear();
  rig.hud.clear(frame(80, 24, false, &restore), out);
  EXPECT_EQ(rig.hud.drawn_area(), std::nullopt);
  EXPECT_NE(tick(rig.hud, frame(80, 24, false, &restore)), "");
}

TEST(HudOverlay, TooSmallATerminalErasesTheBoxUntilItFitsAgain) {
  Rig rig;
  tick(rig.hud, frame(80, 24));
  const std::string shrunk = tick(rig.hud, frame(46, 24));
  // The old box began at 0-based column 33, so only 46 - 33 = 13 of its columns remain on the
  // narrower terminal. Each of its 16 rows is blanked from column 34 for that width.
  EXPECT_EQ(shrunk, "\x1b[0m" + [] {
    std::string rows;
    for (int y = 1; y <= 16; ++y) rows += "\x1b[" + std::to_string(y) + ";34H\x1b[13X";
    return rows;
  }()) << "clipped to the terminal";
  EXPECT_FALSE(rig.hud.panel().visible);
  // The erase is owed once; a second tick at the same size has nothing left to remove.
  EXPECT_EQ(tick(rig.hud, frame(46, 24)), "");
  EXPECT_NE(tick(rig.hud, frame(47, 24)), "");
  EXPECT_EQ(rig.hud.panel().rect, (render::Rect{0, 0, 46, 16}));
}

TEST(HudOverlay, TheTitleRowDragsTheBoxAndAShrinkClampsIt) {
  Rig rig;
  tick(rig.hud, frame(120, 40));
  ASSERT_EQ(rig.hud.panel().rect.x, 73);
  // Press at box column 5 of the title row, drag to column 30, row 10.
  const MouseReport press = report(0, 73 + 6, 1);
  // The press at 1-based column 79 is 0-based 78, five columns into a box that starts at 73. That
  // offset is kept through the drag.
  ASSERT_TRUE(rig.hud.claims_mouse(press));
  rig.hud.handle_mouse(press, rig.clock.now());
  rig.hud.handle_mouse(report(32, 30, 10), rig.clock.now());
  rig.hud.handle_mouse(report(0, 30, 10, true), rig.clock.now());
  // The pointer at (30, 10) is (29, 9) in 0-based cells; less the grab offset of 5, the box goes
  // to x = 24, y = 9. The placement changes with the reports, before any tick.
  EXPECT_EQ(rig.hud.panel().placement, (PanelPlacement{PanelPlacement::Free, 24, 9}));
  const auto now = render::SystemClock().now();
  EXPECT_EQ(rig.hud.next_deadline(now), now) << "a moved box wants a tick at once";
  tick(rig.hud, frame(120, 40));
  EXPECT_EQ(rig.hud.panel().rect, (render::Rect{24, 9, 46, 16}));

  // Dragged near the right edge, then the terminal shrinks: clamped to it.
  rig.hud.handle_mouse(report(0, 25 + 5, 10), rig.clock.now());
  // No motion report comes between press and release, so the release position itself has to move
  // the box.
  rig.hud.handle_mouse(report(0, 115, 30, true), rig.clock.now());
  tick(rig.hud, frame(120, 40));
  // Unclamped, the box would start at 115 - 1 - 5 = 109 and row 29. The limits are 120 - 46 - 1 =
  // 73 and 40 - 16 = 24, so both are clamped.
  EXPECT_EQ(rig.hud.panel().rect, (render::Rect{73, 24, 46, 16}));
  tick(rig.hud, frame(60, 20));
  // The same limits on the smaller terminal give 60 - 47 = 13 and 20 - 16 = 4.
  EXPECT_EQ(rig.hud.panel().rect, (render::Rect{13, 4, 46, 16}));
}

TEST(HudOverlay, ClicksReachTheAppInTheBoxsCells) {
  Rig rig(HudAnchor::TopLeft, HudTab::Quick);
  Host host(80, 24);
  host.screen.feed(tick(rig.hud, frame(80, 24)));
  // Find "ls -la" on the host and click it there.
  std::optional<std::pair<std::uint16_t, std::uint16_t>> at;
  for (std::uint16_t y = 0; y < 16 && !at; ++y) {
    const std::size_t x = host.row(y, 0, 80).find("ls -la");
    if (x != std::string::npos) at = std::pair(std::uint16_t(x), y);
  }
  ASSERT_TRUE(at);
  rig.hud.handle_mouse(report(0, at->first + 1, at->second + 1), rig.clock.now());
  // Press and release fall on the same cell to make a click. The tick that follows lets the app
  // act on it before the channel and the host are read.
  rig.hud.handle_mouse(report(0, at->first + 1, at->second + 1, true), rig.clock.now());
  host.screen.feed(tick(rig.hud, frame(80, 24)));
  // In readline's default bindings Ctrl+E goes to the end of the line and Ctrl+U deletes back to
  // its start, so a half-typed command is not mixed into the one sent; the carriage return submits
  // it.
  EXPECT_EQ(rig.injected.try_recv(), "\x05\x15ls -la\r");
  EXPECT_NE(host.row(at->second, 0, 80).find("✓ Sent: ls -la"), std::string::npos);
}

TEST(HudOverlay, AlternateScreenHidesWithoutErasingAndShowsAgainAfter) {
  Rig rig;
  EXPECT_NE(tick(rig.hud, frame(80, 24)), "");
  rig.hud.handle_mouse(report(35, 40, 3), rig.clock.now());
  ASSERT_TRUE(rig.hud.panel().hovered);
  // The frame passed along already has `alternate` set, matching the screen switch in the output.
  rig.hud.on_output("\x1b[?1049h", frame(80, 24, true));
  EXPECT_TRUE(rig.hud.hidden());
  EXPECT_FALSE(rig.hud.panel().visible);
  EXPECT_FALSE(rig.hud.panel().hovered);
  // Only the pointer-leave waits; the queued move was dropped.
  const std::vector<render::Event> leave = {
      render::MouseEvent{render::MouseEventKind::Move, render::MouseButton::Left, 46, 16, {}}};
  // The leave is a move to (46, 16), one past the box's last cell (45, 15) in both directions, so
  // it lies outside every cell of the box.
  EXPECT_EQ(rig.hud.panel().events, leave);
  EXPECT_EQ(rig.hud.next_deadline(render::SystemClock().now()), std::nullopt);
  // Nothing may be written here: the terminal now shows the alternate screen, and an erase would
  // blank cells belonging to the program using it.
  EXPECT_EQ(tick(rig.hud, frame(80, 24, true)), "");
  rig.hud.on_output("\x1b[?1049l", frame(80, 24, false));
  EXPECT_FALSE(rig.hud.hidden());
  const auto now = render::SystemClock().now();
  EXPECT_EQ(rig.hud.next_deadline(now), now) << "the box to show again wants a tick at once";
  EXPECT_NE(tick(rig.hud, frame(80, 24)), "");
  EXPECT_TRUE(rig.hud.panel().visible);
  EXPECT_EQ(rig.hud.next_deadline(now), std::nullopt) << "shown and idle, nothing to wake for";
}

// Whatever the box owes the screen is due at once; an idle box, or one that
// does not fit until the terminal changes size, asks for no wake-up.
TEST(HudOverlay, ARepaintOwedIsDueAtOnceAndAnIdleBoxSleeps) {
  const auto now = render::SystemClock().now();
  Rig rig;
  EXPECT_EQ(rig.hud.next_deadline(now), now) << "the first frame";
  tick(rig.hud, frame(80, 24));
  EXPECT_EQ(rig.hud.next_deadline(now), std::nullopt);
  std::string erased;
  rig.hud.clear(frame(80, 24), erased);
  EXPECT_EQ(rig.hud.next_deadline(now), now) << "erased for output";
  EXPECT_NE(tick(rig.hud, frame(80, 24)), "");
  // Damage forces a repaint although the box's content is unchanged.
  rig.hud.on_damage();
  EXPECT_EQ(rig.hud.next_deadline(now), now) << "damaged";
  tick(rig.hud, frame(80, 24));
  // This tick takes the box away, and a pending deadline afterwards would wake the loop repeatedly
  // for a box that cannot be drawn at this size.
  tick(rig.hud, frame(40, 10));
  EXPECT_FALSE(rig.hud.panel().visible) << "too small: erased";
  EXPECT_EQ(rig.hud.next_deadline(now), std::nullopt) << "it waits for a size it fits";
  EXPECT_NE(tick(rig.hud, frame(80, 24)), "");
}

TEST(HudOverlay, ResetPointerEndsHoverAndDrag) {
  Rig rig;
  tick(rig.hud, frame(80, 24));
  rig.hud.reset_pointer();
  EXPECT_TRUE(rig.hud.panel().events.empty()) << "no hover, no leave";
  rig.hud.handle_mouse(report(35, 40, 3), rig.clock.now());
  // Row 1 is the title row, so this press starts a drag. No tick runs in between, which leaves the
  // hover's move still queued for the checks below.
  rig.hud.handle_mouse(report(0, 40, 1), rig.clock.now());
  ASSERT_TRUE(rig.hud.panel().dragging);
  rig.hud.reset_pointer();
  EXPECT_FALSE(rig.hud.panel().dragging);
  EXPECT_FALSE(rig.hud.panel().hovered);
  // The hover's move and the leave make two events; the title press adds none for the app.
  ASSERT_EQ(rig.hud.panel().events.size(), 2U);
  EXPECT_EQ(std::get<render::MouseEvent>(rig.hud.panel().events[1]),
            (render::MouseEvent{render::MouseEventKind::Move, render::MouseButton::Left, 46, 16, {}}));
}

}  // namespace
}  // namespace vantok::playground::hud
