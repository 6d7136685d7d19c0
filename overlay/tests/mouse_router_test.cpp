/*
 * Sends the user's input through a MouseRouter and checks who gets each mouse report: the app
 * drawn over the terminal, the mirror's scrollback, or the child as bytes in its queue. Routing
 * holds what lasts from one route() call to the next, and its Recorder notes what the app is told,
 * so a test compares those notes with what child() drains. Later tests check encode_mouse_report()
 * alone, then let an OutputScanner read the child's output and copy its modes into child_mouse
 * before routing.
 */
#include "vantok/overlay/mouse_router.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantok/overlay/output_scanner.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;

// An app over cells (x0..x1, y0..y1), 1-based, that notes every call.
struct Recorder : OverlayHandler {
  // Both ends count as inside. The reports below use column 10, row 5 as a cell of the app and
  // column 20, row 5 as one outside it.
  std::uint16_t x0 = 8, x1 = 12, y0 = 4, y1 = 6;
  std::vector<std::string> calls;

  bool claims_mouse(const MouseReport& r) override {
    return r.column >= x0 && r.column <= x1 && r.row >= y0 && r.row <= y1;
  }
  void handle_mouse(const MouseReport& r, render::Instant) override { calls.push_back("handle " + r.raw); }
  void on_mouse_passthrough(const MouseReport& r) override { calls.push_back("passthrough " + r.raw); }
  void on_pointer_move(const MouseReport& r, render::Instant) override { calls.push_back("move " + r.raw); }
};

struct Routing {
  ChildMouse child_mouse;
  Recorder app;
  std::optional<ScreenMirror> mirror;
  std::uint16_t owned = 0;
  bool force = false;
  MouseRouter router;
  ChildInputQueue queue;

  std::string child() {
    std::string s(queue.begin(), queue.end());
    queue.clear();
    return s;
  }
  void route(std::string_view bytes) {
    // Built anew for each call, so a test may change the modes or the mirror between calls; a
    // report split over calls is kept by `router`.
    MouseRouteContext ctx{child_mouse, force, mirror ? &*mirror : nullptr, app, owned, {}};
    router.route(bytes, queue, ctx);
  }
};

TEST(MouseRouter, PlainInputPassesAtOnce) {
  Routing r;
  r.route("abc");
  EXPECT_EQ(r.child(), "abc");
  r.route("\x1b");
  EXPECT_EQ(r.child(), "");  // a lone ESC waits for the session's delay
  r.router.flush(r.queue);
  EXPECT_EQ(r.child(), "\x1b");
  r.route("\x1b[A\x1b" "b\x1b[2~");
  EXPECT_EQ(r.child(), "\x1b[A\x1b" "b\x1b[2~");
}

TEST(MouseRouter, AppOwnsTheButtonItPressed) {
  Routing r;
  r.child_mouse = {false, 1003, 1006};
  // Button 0 goes down at 10;5 in the app; the drag (0 + 32 for motion) and the release are at
  // 40;20, outside it, and still go to the app. The child asked for all motion and would otherwise
  // get them.
  r.route("\x1b[<0;10;5M\x1b[<32;40;20M\x1b[<0;40;20m");
  EXPECT_EQ(r.app.calls, (std::vector<std::string>{"handle \x1b[<0;10;5M", "handle \x1b[<32;40;20M",
                                                    "handle \x1b[<0;40;20m"}));
  EXPECT_EQ(r.child(), "");
  EXPECT_EQ(r.owned, 0);
}

TEST(MouseRouter, ReportsOutsideTheAppReachTheChild) {
  Routing r;
  r.child_mouse = {false, 1003, 1006};
  r.route("\x1b[<0;20;5M\x1b[<0;20;5m");
  EXPECT_EQ(r.app.calls,
            (std::vector<std::string>{"passthrough \x1b[<0;20;5M", "passthrough \x1b[<0;20;5m"}));
  EXPECT_EQ(r.child(), "\x1b[<0;20;5M\x1b[<0;20;5m");
  r.app.calls.clear();
  r.route("\x1b[<35;20;5M");  // plain motion: the app follows it and the child sees it
  EXPECT_EQ(r.app.calls, (std::vector<std::string>{"move \x1b[<35;20;5M"}));
  EXPECT_EQ(r.child(), "\x1b[<35;20;5M");
}

TEST(MouseRouter, WheelScrollsTheMirrorAtAnIdlePrompt) {
  Routing r;
  r.mirror = ScreenMirror::create(3, 10, false);
  // More lines than the mirror shows, so there is history to scroll into. The step up (64) takes
  // the offset from 0 to 3, and the step down (65) takes it back to 0.
  for (int i = 0; i < 10; ++i) r.mirror->feed("line\r\n");
  r.route("\x1b[<64;20;5M");
  EXPECT_EQ(r.mirror->scroll_offset(), 3u);
  EXPECT_EQ(r.child(), "");
  r.route("\x1b[<0;20;5M");  // scrolled back: a click is dropped
  EXPECT_EQ(r.child(), "");
  EXPECT_TRUE(r.app.calls.empty());
  r.route("\x1b[<65;10;5M");  // over the app, but the view is scrolled back
  EXPECT_EQ(r.mirror->scroll_offset(), 0u);
  r.route("\x1b[<64;10;5M");  // over the app at live view: the app hears of it
  EXPECT_EQ(r.app.calls, (std::vector<std::string>{"move \x1b[<64;10;5M"}));
  EXPECT_EQ(r.mirror->scroll_offset(), 0u);

  Routing busy;  // the child is not idle: the wheel goes the usual way
  busy.mirror = ScreenMirror::create(3, 10, false);
  busy.child_mouse = {false, 1000, 1006};
  busy.route("\x1b[<64;20;5M");
  EXPECT_EQ(busy.child(), "\x1b[<64;20;5M");
}

TEST(MouseRouter, ClaimedWheelGoesToTheAppUnlessForced) {
  Routing r;
  r.route("\x1b[<65;10;5M");
  EXPECT_EQ(r.app.calls, (std::vector<std::string>{"handle \x1b[<65;10;5M"}));
  Routing f;
  f.force = true;
  f.route("\x1b[<65;10;5M");
  EXPECT_EQ(f.app.calls, (std::vector<std::string>{"passthrough \x1b[<65;10;5M"}));
}

TEST(MouseRouter, MalformedReportsAndPastesReachTheChildUnchanged) {
  // Each breaks the form in one way: a column of 0, a number too large for 16 bits (123456,
  // 70000), a parameter missing, empty or extra, or a final other than M or m.
  const char* inputs[] = {
      "\x1b[<0;0;5M", "\x1b[<123456;1;1M", "\x1b[<0;1M", "\x1b[<;1;1M", "\x1b[<0;1;1;1M", "\x1b[<0;1;1x",
      "\x1b[<70000;1;1M",
  };
  for (const char* in : inputs) {
    Routing r;
    r.child_mouse.mode = 1003;
    r.route(in);
    // Pushes out what the router may still hold, so that the comparison covers the whole input. No
    // call to the app shows that nothing was taken for a report: one outside the app would be
    // noted as a passthrough.
    r.router.flush(r.queue);
    EXPECT_EQ(r.child(), in) << escape_debug(in);
    EXPECT_TRUE(r.app.calls.empty());
  }
  Routing p;
  p.child_mouse.mode = 1003;
  // The same report stands inside the paste and after it: inside, it is pasted text and goes to
  // the child; after the closing 201~ it is a report again and the app gets it.
  p.route("\x1b[200~\x1b[<0;10;5M\x1b[201~\x1b[<0;10;5M");
  EXPECT_EQ(p.child(), "\x1b[200~\x1b[<0;10;5M\x1b[201~");
  EXPECT_EQ(p.app.calls, (std::vector<std::string>{"handle \x1b[<0;10;5M"}));
  EXPECT_FALSE(p.router.in_paste());
}

TEST(MouseRouter, SplitReportsAreStillRecognised) {
  Routing r;
  // The first call brings a lone ESC, which must be held and not passed on, or the rest would no
  // longer make a report.
  for (char c : std::string("\x1b[<0;10;5M")) r.route(std::string_view(&c, 1));
  EXPECT_EQ(r.app.calls, (std::vector<std::string>{"handle \x1b[<0;10;5M"}));
}

TEST(EncodeMouseReport, ModesAndEncodings) {
  struct Case {
    std::string raw;
    std::uint16_t buttons, column, row;
    bool release;
    std::uint16_t mode, encoding;
    std::string expected;
  };
  // Encoding 0 adds 32 to each number and sends it as one byte: column 10 is 42 (0x2A), and 223 is
  // the last that fits, as 255. 1005 sends the sum as UTF-8 of at most two bytes: 200 gives 232
  // (C3 A8), while 2016 would give 2048 and is dropped. In both, and in 1015, a release is button
  // 3 with its modifiers kept: 16 becomes 19, sent as 51 (0x33). 1015 adds 32 to the button alone.
  const Case cases[] = {
      {"\x1b[<0;10;5M", 0, 10, 5, false, 0, 1006, ""},
      {"\x1b[<0;10;5M", 0, 10, 5, false, 1000, 0, "\x1b[M\x20\x2a\x25"},
      {"\x1b[<32;10;5M", 32, 10, 5, false, 1000, 1006, ""},
      {"\x1b[<32;10;5M", 32, 10, 5, false, 1002, 1006, "\x1b[<32;10;5M"},
      {"\x1b[<35;10;5M", 35, 10, 5, false, 1002, 1006, ""},
      {"\x1b[<35;10;5M", 35, 10, 5, false, 1003, 1016, "\x1b[<35;10;5M"},
      {"\x1b[<0;224;5M", 0, 224, 5, false, 1003, 0, ""},
      {"\x1b[<0;223;5M", 0, 223, 5, false, 1003, 0, "\x1b[M\x20\xff\x25"},
      {"\x1b[<0;200;5M", 0, 200, 5, false, 1003, 1005, "\x1b[M\x20\xc3\xa8\x25"},
      {"\x1b[<0;2016;5M", 0, 2016, 5, false, 1003, 1005, ""},
      {"\x1b[<16;10;5m", 16, 10, 5, true, 1000, 0, "\x1b[M\x33\x2a\x25"},
      {"\x1b[<2;10;5m", 2, 10, 5, true, 1000, 1015, "\x1b[35;10;5M"},
      {"\x1b[<1;10;5M", 1, 10, 5, false, 1000, 1015, "\x1b[33;10;5M"},
      {"\x1b[<2;10;5M", 2, 10, 5, false, 9, 1006, "\x1b[<2;10;5M"},
      {"\x1b[<18;10;5M", 18, 10, 5, false, 9, 1006, "\x1b[<2;10;5M"},
      {"\x1b[<18;10;5M", 18, 10, 5, false, 9, 0, "\x1b[M\x22\x2a\x25"},
      {"\x1b[<0;10;5m", 0, 10, 5, true, 9, 1006, ""},
      {"\x1b[<64;10;5M", 64, 10, 5, false, 9, 1006, ""},
      {"\x1b[<64;10;5M", 64, 10, 5, false, 1001, 0, "\x1b[M\x60\x2a\x25"},
      {"\x1b[<0;10;5M", 0, 10, 5, false, 1004, 1006, ""},
  };
  // Mode 9 reports presses of plain buttons and strips the modifiers, so 18 (button 2 with 16 for
  // control) goes out as 2; a release or a wheel step gives nothing. 1000 leaves out motion, 1002
  // sends it with a button held, 1003 without one too.
  for (const auto& c : cases) {
    ChildInputQueue q;
    encode_mouse_report(MouseReport::make(c.raw, c.buttons, c.column, c.row, c.release), c.mode, c.encoding, q);
    EXPECT_EQ(std::string(q.begin(), q.end()), c.expected) << escape_debug(c.raw) << " " << c.mode << "/" << c.encoding;
  }
}

// What the child asks for is read from its output by the scanner and decides
// what its input carries: every tracking mode and encoding, set and reset.
TEST(MouseRouter, EveryChildModeSetAndReset) {
  struct Case {
    const char* name;
    std::string before;  // the child's earlier output, kept through the row
    std::string set, reset;
    std::uint16_t mode, encoding;  // the scanner's reading after `set`
    std::string report;            // the user's input
    std::string while_set, after_reset;
  };
  const std::string press = "\x1b[<0;10;5M", drag = "\x1b[<32;10;5M", move = "\x1b[<35;10;5M";
  const std::string wide = "\x1b[<0;200;5M";
  const Case cases[] = {
      {"X10 press", "", "\x1b[?9h", "\x1b[?9l", 9, 0, press, "\x1b[M\x20\x2a\x25", ""},
      {"X10 drag", "", "\x1b[?9h", "\x1b[?9l", 9, 0, drag, "", ""},
      {"1000 press", "", "\x1b[?1000h", "\x1b[?1000l", 1000, 0, press, "\x1b[M\x20\x2a\x25", ""},
      {"1000 drag", "", "\x1b[?1000h", "\x1b[?1000l", 1000, 0, drag, "", ""},
      {"1002 drag", "", "\x1b[?1002h", "\x1b[?1002l", 1002, 0, drag, "\x1b[M\x40\x2a\x25", ""},
      {"1002 move", "", "\x1b[?1002h", "\x1b[?1002l", 1002, 0, move, "", ""},
      {"1003 move", "", "\x1b[?1003h", "\x1b[?1003l", 1003, 0, move, "\x1b[M\x43\x2a\x25", ""},
      {"1003 drag", "", "\x1b[?1003h", "\x1b[?1003l", 1003, 0, drag, "\x1b[M\x40\x2a\x25", ""},
      {"1005", "\x1b[?1000h", "\x1b[?1005h", "\x1b[?1005l", 1000, 1005, wide, "\x1b[M\x20\xc3\xa8\x25",
       "\x1b[M\x20\xe8\x25"},
      {"1006", "\x1b[?1000h", "\x1b[?1006h", "\x1b[?1006l", 1000, 1006, wide, wide, "\x1b[M\x20\xe8\x25"},
      {"1015", "\x1b[?1000h", "\x1b[?1015h", "\x1b[?1015l", 1000, 1015, wide, "\x1b[32;200;5M", "\x1b[M\x20\xe8\x25"},
      {"1016", "\x1b[?1000h", "\x1b[?1016h", "\x1b[?1016l", 1000, 1016, wide, wide, "\x1b[M\x20\xe8\x25"},
  };
  for (const Case& c : cases) {
    Routing r;
    // With x0 still 8 no column can match, so the press at 10;5 reaches the child and not the app.
    r.app.x1 = 0;  // the app claims nothing
    OutputScanner scanner;
    const auto read_child = [&] { r.child_mouse = {scanner.idle_at_prompt(), scanner.mouse_mode, scanner.mouse_encoding}; };
    scanner.scan(c.before);
    scanner.scan(c.set);
    EXPECT_EQ(scanner.mouse_mode, c.mode) << c.name;
    EXPECT_EQ(scanner.mouse_encoding, c.encoding) << c.name;
    read_child();
    r.route(c.report);
    EXPECT_EQ(escape_debug(r.child()), escape_debug(c.while_set)) << c.name;
    scanner.scan(c.reset);
    // An encoding row resets the encoding alone and stays in mode 1000, so the report still goes
    // out, now as single bytes: column 200 is 232 (0xE8). A mode row resets the mode, and nothing
    // goes out.
    EXPECT_EQ(c.encoding ? scanner.mouse_encoding : scanner.mouse_mode, 0) << c.name;
    read_child();
    r.route(c.report);
    EXPECT_EQ(escape_debug(r.child()), escape_debug(c.after_reset)) << c.name;
  }
}

// On the alternate screen without a mouse mode, a wheel step nobody claims
// becomes the arrows a terminal sends for it, in the cursor-key form the
// child's output set; everywhere else the wheel goes where it went.
TEST(MouseRouter, UnclaimedWheelOnTheAlternateScreenTypesArrows) {
  const auto times = [](std::string_view s) {
    std::string out;
    for (int i = 0; i < MouseRouter::kWheelArrowsPerStep; ++i) out += s;
    return out;
  };
  const std::string up = "\x1b[<64;20;5M", down = "\x1b[<65;20;5M";
  // Mode 1 comes after 40 others, over 200 bytes into the list; the scanner must still see it,
  // which shows in arrows that start with ESC O instead of ESC [.
  const std::string long_list = "\x1b[?" + [] {
    std::string list;
    for (int i = 0; i < 40; ++i) list += "2004;";
    return list;
  }() + "1h";
  struct Case {
    const char* name;
    std::string output;  // what the child wrote
    std::string report;  // what the user did
    std::string child;   // what the child gets
    std::vector<std::string> app_calls;
  };
  // 64 is the wheel bit: 80 adds 16 for control to a step up, and 73 adds 8 for alt to a step down
  // (65), so both still type arrows. In the claimed row the pointer is over the app, and no arrows
  // are typed even though `force` keeps the app from handling the step.
  const Case cases[] = {
      {"up", "\x1b[?1049h", up, times("\x1b[A"), {"passthrough " + up}},
      {"down", "\x1b[?1049h", down, times("\x1b[B"), {"passthrough " + down}},
      {"application up", "\x1b[?1049h\x1b[?1h", up, times("\x1bOA"), {"passthrough " + up}},
      {"application down", "\x1b[?1h\x1b[?1049h", down, times("\x1bOB"), {"passthrough " + down}},
      {"set far in a list", "\x1b[?1049h" + long_list, up, times("\x1bOA"), {"passthrough " + up}},
      {"reset", "\x1b[?1049h\x1b[?1h\x1b[?1l", up, times("\x1b[A"), {"passthrough " + up}},
      {"soft reset", "\x1b[?1049h\x1b[?1h\x1b[!p", up, times("\x1b[A"), {"passthrough " + up}},
      {"1047", "\x1b[?1047h\x1b[?1h", up, times("\x1bOA"), {"passthrough " + up}},
      {"47", "\x1b[?47h", down, times("\x1b[B"), {"passthrough " + down}},
      {"with control", "\x1b[?1049h", "\x1b[<80;20;5M", times("\x1b[A"), {"passthrough \x1b[<80;20;5M"}},
      {"with alt", "\x1b[?1049h", "\x1b[<73;20;5M", times("\x1b[B"), {"passthrough \x1b[<73;20;5M"}},
      // What a terminal sends nothing for there.
      {"sideways", "\x1b[?1049h", "\x1b[<66;20;5M", "", {"passthrough \x1b[<66;20;5M"}},
      {"a release", "\x1b[?1049h", "\x1b[<64;20;5m", "", {"passthrough \x1b[<64;20;5m"}},
      {"primary screen", "\x1b[?1h", up, "", {"passthrough " + up}},
      {"left again", "\x1b[?1049h\x1b[?1049l", up, "", {"passthrough " + up}},
      {"full reset", "\x1b[?1049h\x1b[?1h\x1b" "c", up, "", {"passthrough " + up}},
      {"mouse mode", "\x1b[?1049h\x1b[?1000h\x1b[?1006h", up, up, {"passthrough " + up}},
      {"claimed", "\x1b[?1049h", "\x1b[<64;10;5M", "", {"passthrough \x1b[<64;10;5M"}},
  };
  for (const Case& c : cases) {
    Routing r;
    r.force = true;  // the session keeps the mouse while the child has the alternate screen
    OutputScanner scanner;
    scanner.scan(c.output);
    r.child_mouse = {scanner.idle_at_prompt(), scanner.mouse_mode, scanner.mouse_encoding, scanner.alternate,
                     scanner.application_cursor_keys};
    r.route(c.report);
    EXPECT_EQ(escape_debug(r.child()), escape_debug(c.child)) << c.name;
    EXPECT_EQ(r.app.calls, c.app_calls) << c.name;
  }
  // Unforced, a claimed step goes to the app alone.
  Routing r;
  // No mouse mode, the alternate screen on, cursor keys in their normal form: arrows would be
  // typed here if the app did not claim 10;5.
  r.child_mouse = {false, 0, 0, true, false};
  r.route("\x1b[<64;10;5M");
  EXPECT_EQ(r.child(), "");
  EXPECT_EQ(r.app.calls, (std::vector<std::string>{"handle \x1b[<64;10;5M"}));
}

}  // namespace
}  // namespace vantok::overlay
