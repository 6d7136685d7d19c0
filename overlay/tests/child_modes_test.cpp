// What a child switches on, the user's terminal gets back: the host stream of
// a session is read by a tracker of modes, colours and the cursor shape that
// knows nothing of the session, as xterm and as kitty read it, and by an
// independent VT screen.

#include <signal.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/session_terminal.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/hidden_settings.hpp"
#include "vantok/test_support/settings_tracker.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;
using test_support::HiddenForm;
using test_support::Reading;
using test_support::SettingsTracker;
using testing::SessionTerminal;

constexpr Reading kReadings[] = {Reading::Xterm, Reading::Kitty};

class QuietHandler : public OverlayHandler {};

TEST(SettingsTracker, ReadsWhatATerminalReads) {
  SettingsTracker t;
  t.feed("\x1b[?0001049;5h\x1b]004;1;red\x07\x1b]11;black\x1b\\\x1b[0003 q");
  // A blinking style sets the blink (?12) too.
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"?5", "?12", "?1049", "colour 11", "palette", "cursor shape 3"}));
  // xterm's own style is a steady block (CSI 0 SP q is a blinking one).
  t.feed("\x1b[?47l\x1b[?5l\x1b]104\x1b\\\x1b]111\x07\x1b[2 q");
  EXPECT_TRUE(t.changed().empty());
  // A cursor restore brings origin mode and the pen back.
  t.feed("\x1b[?6h\x1b[31m\x1b" "7\x1b[?6l\x1b[m\x1b" "8");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"origin mode", "rendition"}));
  t.feed("\x1b[?6l\x1b[0m\x1b[22t\x1b[22;2t\x1b[23t");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"1 titles"}));
  t.feed("\x1b[23t\x1b[>1u\x1b[?1049h\x1b[>3u\x1b[>5u\x1b[<u\x1b[=1;2u");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"?1049", "1 keyboard entries on the primary screen",
                                                    "1 keyboard entries on the alternate screen"}));
  t.feed("\x1b[<5u\x1b[?1049l\x1b[<u\x1b[=5u");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"keyboard flags on the primary screen"}));
  t.feed("\x1b[=0;1u");
  EXPECT_TRUE(t.changed().empty());
  // The ANSI modes, the XTMODKEYS resources, the other colours, a mode
  // xterm starts set; then their resets.
  t.feed("\x1b[2;4h\x1b[12l\x1b[>1;3m\x1b[>n\x1b]5;0;red\x07\x1b]17;blue\x07\x1b[?1034l");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"?1034", "ANSI 2", "ANSI 4", "ANSI 12", "modify keys 1 3",
                                                    "modify keys 2 -1", "colour 17", "special colours"}));
  // OSC 105 resets no special colour in xterm 379: written back.
  t.feed("\x1b]105\x07");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"?1034", "ANSI 2", "ANSI 4", "ANSI 12", "modify keys 1 3",
                                                    "modify keys 2 -1", "colour 17", "special colours"}));
  t.feed("\x1b[2;4l\x1b[12h\x1b[>1m\x1b[>2m\x1b]5;0;rgb:0000/0000/0000\x07\x1b]117\x07\x1b[?1034h");
  EXPECT_TRUE(t.changed().empty());
  // XTRESTORE brings back what XTSAVE saved.
  t.feed("\x1b[?1049h\x1b[?1049;5s\x1b[?1049l\x1b[?1049;5r");
  EXPECT_EQ(t.changed(), (std::vector<std::string>{"?1049"}));
}

// What xterm keeps besides its modes, as measured there (DECCIR, DECRQSS,
// CSI 18 t, the title), and what of it kitty reads.
TEST(SettingsTracker, ReadsCharsetsLevelSizeAndTitles) {
  struct Case {
    std::string bytes;
    std::vector<std::string> xterm;
    std::vector<std::string> kitty;
  };
  const Case cases[] = {
      {"\x1b*0\x1bn", {"GL", "G2 or G3"}, {"GL"}},
      {"\x1b)0\x1b~", {"G0 or G1", "GR"}, {"G0 or G1"}},
      {"\x1b/A\x1b|", {"G2 or G3", "GR"}, {}},
      {"\x1b-A", {"G0 or G1"}, {"G0 or G1"}},
      {"\x1b)0\x1b*0\x1b}\x1bn\x1b)B\x1b*B\x0f", {}, {}},
      {"\x1bN", {"single shift"}, {}},
      {"\x1bN\x1b>\x1b=", {"single shift"}, {}},
      {"\x1bOx", {}, {}},
      {"\x1b[1\"q\x1b[0\"q", {"protection"}, {}},
      {"\x1b[1\"q\x1bN\x1b[!p", {}, {}},
      {"\x1b[62;1\"p", {"level 62"}, {}},
      {"\x1b[62;1\"p\x1b[63;1\"p", {}, {}},
      {"\x1b[132$|", {"size"}, {}},
      {"\x1b[132$|\x1b[80$|", {}, {}},
      {"\x1b[8;20;60t\x1b[36t", {"size"}, {}},
      {"\x1b[4;300;400t\x1b[8;24;80t", {}, {}},
      {"\x1b[10;1t", {"full screen"}, {}},
      {"\x1b[10;2t\x1b[10;0t", {}, {}},
      // ESC < leaves VT52 mode at the VT100 level.
      {"\x1b[?2l\x1b<", {"level 61"}, {}},
      {"\x1b[>0;1t", {"title modes"}, {}},
      {"\x1b[>0;1t\x1b[>0;1;2;3T", {}, {}},
      {"\x1b[5 q\x1b[2 q", {}, {"cursor shape 2"}},
      {"\x1b[?12h", {"?12", "cursor shape 1"}, {"?12"}},
      {"\x1b]2;child\x07", {"title"}, {"title"}},
      {"\x1b[22;0t\x1b]0;child\x07\x1b[23;0t\x1b[23;0t", {}, {}},
      {"\x1b]5;0;red;4;blue\x07", {"special colours"}, {}},
  };
  for (const auto& c : cases) {
    SettingsTracker xterm(Reading::Xterm, 80, {.titles = true});
    xterm.feed(c.bytes);
    EXPECT_EQ(xterm.changed(), c.xterm) << escape_debug(c.bytes);
    SettingsTracker kitty(Reading::Kitty, 80, {.titles = true});
    kitty.feed(c.bytes);
    EXPECT_EQ(kitty.changed(), c.kitty) << escape_debug(c.bytes);
  }
}

// An ESC inside an escape sequence or a CSI: xterm reads a new sequence
// there, kitty drops both and prints what follows (measured).
TEST(SettingsTracker, KittyDropsASequenceAtAnInnerEscape) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"\x1b[?1049h\x1b\x1b" "c", {"?1049"}},
      {"\x1b[?1049h\x1b[1\x1b[?1049l", {"?1049"}},
      {"\x1b[?1049h\x1b(\x1b" "c", {"?1049"}},
      {"\x1b[?1049h\x1b\x1b\x1b" "c", {}},
  };
  for (const auto& [bytes, kitty_left] : cases) {
    SettingsTracker xterm(Reading::Xterm);
    xterm.feed(bytes);
    EXPECT_TRUE(xterm.changed().empty()) << escape_debug(bytes);
    SettingsTracker kitty(Reading::Kitty);
    kitty.feed(bytes);
    EXPECT_EQ(kitty.changed(), kitty_left) << escape_debug(bytes);
  }
}

struct SettingCase {
  const char* name;
  std::string plain;
  std::string zeros;
  std::string overlong;
  // The setting as the 71st parameter of a list; empty when it takes none.
  std::string late;
};

std::string repeated(std::string_view bytes, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += bytes;
  return out;
}

// A private mode set plainly, with leading zeros, late in a CSI far longer
// than any fixed buffer, and after more parameters than are kept.
SettingCase private_mode_case(const char* name, const std::string& number) {
  const std::string padding = repeated("000000025;", 20);
  return {name, "\x1b[?" + number + "h", "\x1b[?0000" + number + "h", "\x1b[?" + padding + number + "h",
          "\x1b[?" + repeated("1;", 70) + number + "h"};
}

// An OSC colour string, its number with leading zeros, and one long string.
// An ANSI mode the same ways.
SettingCase ansi_mode_case(const char* name, const std::string& number, char final_byte) {
  const std::string padding = repeated("000000001;", 20);
  return {name, "\x1b[" + number + final_byte, "\x1b[0000" + number + final_byte,
          "\x1b[" + padding + number + final_byte, "\x1b[" + repeated("1;", 70) + number + final_byte};
}

SettingCase colour_case(const char* name, const std::string& number, const std::string& fields) {
  std::string longer = fields;
  if (number == "4" || number == "5") {
    for (int i = 0; i < 30; ++i) longer += ";" + std::to_string(i) + ";rgb:12/34/56";
  } else {
    longer = "rgb:" + std::string(300, '1') + "/22/33";
  }
  return {name, "\x1b]" + number + ";" + fields + "\x07", "\x1b]000" + number + ";" + fields + "\x1b\\",
          "\x1b]" + number + ";" + longer + "\x07", ""};
}

std::vector<SettingCase> setting_cases() {
  return {
      private_mode_case("alternate_screen", "1049"),
      private_mode_case("alternate_screen_47", "47"),
      private_mode_case("mouse_1000", "1000"),
      private_mode_case("mouse_1003", "1003"),
      private_mode_case("mouse_x10", "9"),
      private_mode_case("mouse_highlight", "1001"),
      private_mode_case("mouse_utf8", "1005"),
      private_mode_case("mouse_sgr", "1006"),
      private_mode_case("mouse_urxvt", "1015"),
      private_mode_case("alternate_scroll", "1007"),
      private_mode_case("synchronized_output", "2026"),
      private_mode_case("reverse_video", "5"),
      private_mode_case("left_right_margins", "69"),
      private_mode_case("origin_mode", "6"),
      private_mode_case("cursor_blink", "12"),
      private_mode_case("meta_sends_escape", "1036"),
      private_mode_case("alt_sends_escape", "1039"),
      private_mode_case("backarrow_sends_backspace", "67"),
      private_mode_case("vt220_keyboard", "1061"),
      {"meta_key_off", "\x1b[?1034l", "\x1b[?01034l", "\x1b[?" + repeated("000000025;", 20) + "1034l",
       "\x1b[?" + repeated("1;", 70) + "1034l"},
      ansi_mode_case("keyboard_locked", "2", 'h'),
      ansi_mode_case("local_echo", "12", 'l'),
      ansi_mode_case("new_line", "20", 'h'),
      {"modify_cursor_keys", "\x1b[>1;3m", "\x1b[>0001;3m\x1b[>2;3m", "\x1b[>0;1m\x1b[>2n", ""},
      // XTRESTORE brings back an alternate screen the child saved.
      {"restored_alternate_screen", "\x1b[?1049h\x1b[?1049s\x1b[?1049l\x1b[?1049r",
       "\x1b[?47h\x1b[?0047s\x1b[?47l\x1b[?0047r", "\x1b[?1049h\x1b[?5;1049s\x1b[?1049l\x1b[?1049;5r", ""},
      // VT52 mode, which its reset enters: left with ESC <, before the rest.
      {"vt52", "\x1b[?2l", "\x1b[?0002l", "\x1b[?" + repeated("000000025;", 20) + "2l",
       "\x1b[?" + repeated("1;", 70) + "2l"},
      // The alternate screen, its leave or a reset after VT52 mode, which
      // reads neither.
      {"alternate_screen_behind_vt52", "\x1b[?1049h\x1b[?2l\x1b" "c\x1b<", "\x1b[?0047h\x1b[?0002l\x1b" "c",
       "\x1b[?1049h\x1b[?2l\x1b[?1049l\x1b<", "\x1b[?1049h\x1b[?" + repeated("1;", 70) + "2l\x1b" "c"},
      {"tab_stops_cleared", "\x1b[3g", "\x1b[0003g", "\x1b[" + std::string(300, '0') + "3g", ""},
      {"tab_stop_added", "\x1b[5G\x1bH", "\x1b[9G\x1b[g", "\x1b[3G\xc2\x88", ""},
      {"character_set", "\x1b%@", "\x1b%@\x1b%8", "\x1b%@\x1b(0\x1b(B", ""},
      {"eight_bit_controls", "\x1b G", "\x1b[62;0\"p", "\x1b[65;2\"p", ""},
      colour_case("palette", "4", "1;rgb:ff/00/00"),
      colour_case("foreground", "10", "rgb:ff/ff/ff"),
      colour_case("background", "11", "rgb:00/00/00"),
      colour_case("cursor_colour", "12", "rgb:ff/00/ff"),
      colour_case("special_colour", "5", "0;rgb:ff/00/ff"),
      colour_case("highlight_colour", "17", "rgb:ff/00/ff;rgb:00/ff/00"),
      {"cursor_shape", "\x1b[5 q", "\x1b[0005 q", "\x1b[" + std::string(300, '0') + "5 q", ""},
      // What xterm keeps besides its modes: G1 to G3 and the shifts, a
      // single shift left pending, DECSCA, the level, the size, the title
      // modes.
      {"charsets", "\x1b*0\x1bn", "\x1b)0\x1b~", "\x1b+0\x1bo\x1b|\x1b-A", ""},
      {"single_shift", "\x1bN", "\x8f", "\x1b[1\"q", ""},
      {"conformance_level", "\x1b[62;1\"p", "\x1b[0061;01\"p", "\x1b[" + std::string(300, '0') + "64;1\"p", ""},
      {"size", "\x1b[132$|", "\x1b[8;20;60t", "\x1b[36t\x1b[0132$|", ""},
      {"full_screen", "\x1b[10;1t", "\x1b[0010;02t", "\x1b[" + std::string(300, '0') + "10;1t", ""},
      {"title_modes", "\x1b[>0;1t", "\x1b[>0003t", "\x1b[>" + repeated("1;", 70) + "0t", ""},
      // Origin mode saved with the cursor, which the end's own cursor save
      // and restore bring back.
      {"origin_mode_saved", "\x1b[?6h\x1b" "7\x1b[?6l", "\x1b[?0006h\x1b[?1048h\x1b[?6l\x1b[?1048l",
       "\x1b[?6h\x1b[?1049h\x1b[?6l", ""},
      // A pen saved with the cursor comes back the same way.
      {"rendition", "\x1b[31m\x1b[?1049h", "\x1b[0031m\x1b" "7\x1b[m\x1b" "8",
       "\x1b[1;" + std::string(300, '0') + "31m\x1b[?1048h\x1b[m\x1b[?1048l", ""},
      {"title_push", "\x1b[22t", "\x1b[0022;0002t", repeated("\x1b[22t", 12) + "\x1b[23t", ""},
      {"keyboard_push", "\x1b[>1u", "\x1b[>0001u\x1b[>03u", repeated("\x1b[>1u", 3) + "\x1b[=5;1u\x1b[<u", ""},
      {"keyboard_push_alternate", "\x1b[?1049h\x1b[>1u", "\x1b[>1u\x1b[?1049h\x1b[>0001u",
       "\x1b[>1u\x1b[?1049h" + repeated("\x1b[>1u", 5) + "\x1b[<2u", ""},
      // Pushed on the alternate screen, which the child then left: the
      // terminal keeps them for the next program there.
      {"keyboard_push_left_on_alternate", "\x1b[?1049h\x1b[>1u\x1b[?1049l",
       "\x1b[?1049h\x1b[=0005u\x1b[?1049l", "\x1b[?47h\x1b[>1u\x1b[>1u\x1b[<u\x1b[?47l", ""},
  };
}

enum class Form { Plain, Zeros, Overlong, Late };
// The child exits, the child is killed, the session gets a signal.
enum class Ending { Exits, Killed, Signalled };

struct ChildCase {
  SettingCase setting;
  Form form;
  Ending ending;
};

void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.setting.name; }

const std::string& bytes_of(const ChildCase& c) {
  switch (c.form) {
    case Form::Plain: return c.setting.plain;
    case Form::Zeros: return c.setting.zeros;
    case Form::Overlong: return c.setting.overlong;
    case Form::Late: return c.setting.late;
  }
  return c.setting.plain;
}

// What xterm 379 answers at the start of the settings that are no modes
// (measured): level 3, a steady block, every special colour black.
SettingsBefore xterm_answers() {
  render::ModeStates states;
  states.conformance = "63;1\"p";
  states.cursor_style = "2 q";
  for (std::uint8_t i = 0; i < 5; ++i) states.special_colours.emplace_back(i, "rgb:0000/0000/0000");
  return settings_before(states);
}

// Runs a child that writes `bytes` to its ending; every setting is back at
// the end in both readings of the host stream.
void expect_settings_back(const std::string& bytes, Ending ending) {
  const std::string script = ending == Ending::Exits    ? "printf '%s' \"$1\""
                             : ending == Ending::Killed ? "printf '%s' \"$1\"; kill -9 $$"
                                                        : "printf '%s' \"$1\"; sleep infinity";
  SessionTerminal terminal([&] {
    QuietHandler handler;
    auto options = OverlayOptions::defaults().with_command({"sh", "-c", script, "sh", bytes});
    options.mouse_capture = true;
    options.settings_before = xterm_answers();
    return OverlaySession::run(std::move(options), handler);
  });
  ASSERT_TRUE(terminal.started());
  // The child's bytes went through to the terminal after the session's
  // start and before its end, in order; the session adds its own after a
  // screen switch.
  auto went_through = [&](const std::string& host) {
    constexpr std::string_view start = "\x1b[?1006h\x1b[?1003h";
    const std::size_t from = host.find(start);
    if (from == std::string::npos) return false;
    const std::size_t end = host.rfind(std::string(render::command::END_ANY_STRING) + "\x1b[?2026l\x1b[?1000l");
    std::size_t at = 0;
    for (char b : std::string_view(host).substr(from + start.size(), end - from - start.size())) {
      at += at < bytes.size() && bytes[at] == b;
    }
    return at == bytes.size();
  };
  if (ending == Ending::Signalled) {
    ASSERT_TRUE(terminal.wait_until(went_through)) << escape_debug(terminal.host());
    terminal.signal(SIGTERM);
  }
  ASSERT_TRUE(terminal.wait_exit().has_value()) << terminal.error();
  ASSERT_TRUE(went_through(terminal.host())) << escape_debug(terminal.host());
  for (Reading reading : kReadings) {
    // The style the session was answered, in both.
    SettingsTracker tracker(reading, 80, {.cursor_style = 2});
    tracker.feed(terminal.host());
    EXPECT_EQ(tracker.changed(), std::vector<std::string>{})
        << test_support::reading_name(reading) << ": " << escape_debug(terminal.host());
  }
}

constexpr std::array<const char*, 3> kEndingNames = {"exits", "killed", "signalled"};
constexpr Ending kEndings[] = {Ending::Exits, Ending::Killed, Ending::Signalled};

class ChildSettings : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ChildSettings, AreAllBackAtTheEnd) { expect_settings_back(bytes_of(GetParam()), GetParam().ending); }

std::vector<ChildCase> child_cases() {
  std::vector<ChildCase> out;
  for (const auto& s : setting_cases()) {
    for (Form f : {Form::Plain, Form::Zeros, Form::Overlong, Form::Late}) {
      if (f == Form::Late && s.late.empty()) continue;
      for (Ending e : kEndings) out.push_back({s, f, e});
    }
  }
  return out;
}

std::string child_case_name(const ::testing::TestParamInfo<ChildCase>& info) {
  const ChildCase& c = info.param;
  static constexpr std::array<const char*, 4> kForms = {"plain", "zeros", "overlong", "late"};
  return std::string(c.setting.name) + "_" + kForms[static_cast<std::size_t>(c.form)] + "_" +
         kEndingNames[static_cast<std::size_t>(c.ending)];
}

INSTANTIATE_TEST_SUITE_P(Table, ChildSettings, ::testing::ValuesIn(child_cases()), child_case_name);

// Each setting hidden in each form: xterm or kitty acts on it, and the
// tracker in that reading sees it, the other does not.
TEST(SettingsTracker, ReadsHiddenSettingsAsEachTerminal) {
  for (const auto& setting : test_support::kHiddenSettings) {
    for (HiddenForm form : test_support::kHiddenForms) {
      const std::string bytes = test_support::hide(setting, form);
      for (Reading reading : kReadings) {
        SettingsTracker tracker(reading);
        tracker.feed(bytes);
        EXPECT_EQ(tracker.changed().empty(), !test_support::acted_on(setting, form, reading))
            << setting.name << " " << test_support::hidden_form_name(form) << " "
            << test_support::reading_name(reading) << ": " << escape_debug(bytes);
      }
    }
  }
}

struct HiddenCase {
  test_support::HiddenSetting setting;
  HiddenForm form;
  Ending ending;
};

void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.setting.name; }

class HiddenChildSettings : public ::testing::TestWithParam<HiddenCase> {};

// What some terminal acts on, the session sees and puts back, however the
// child hides it.
TEST_P(HiddenChildSettings, AreAllBackAtTheEnd) {
  expect_settings_back(test_support::hide(GetParam().setting, GetParam().form), GetParam().ending);
}

std::vector<HiddenCase> hidden_cases() {
  std::vector<HiddenCase> out;
  for (const auto& s : test_support::kHiddenSettings) {
    for (HiddenForm f : test_support::kHiddenForms) {
      for (Ending e : kEndings) out.push_back({s, f, e});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Table, HiddenChildSettings, ::testing::ValuesIn(hidden_cases()),
                         [](const ::testing::TestParamInfo<HiddenCase>& info) {
                           const HiddenCase& c = info.param;
                           return std::string(c.setting.name) + "_" + test_support::hidden_form_name(c.form) +
                                  "_" + kEndingNames[static_cast<std::size_t>(c.ending)];
                         });

// (row, column) of the cursor and the text of its row above, on a VT screen
// that saw the whole host stream.
struct EndPosition {
  int row = 0;
  int column = 0;
  std::string row_above;
};

EndPosition end_position(std::string_view host) {
  test_support::VtScreen screen(24, 80);
  screen.feed(host);
  const auto [row, column] = screen.cursor();
  return {row, column, row > 0 ? screen.row_text(row - 1) : ""};
}

TEST(SessionEndLine, HotKeyAfterAPromptWithoutLineFeedEndsOnAFreshLine) {
  SessionTerminal terminal([] {
    QuietHandler handler;
    return OverlaySession::run(OverlayOptions::defaults().with_command({"sh", "-c", "printf 'inner$ '; sleep infinity"}),
                               handler);
  });
  ASSERT_TRUE(terminal.wait_for("inner$ ")) << escape_debug(terminal.host());
  terminal.send("\x1d");
  ASSERT_EQ(terminal.wait_exit(), 0) << terminal.error();
  const EndPosition end = end_position(terminal.host());
  EXPECT_EQ(end.column, 0) << escape_debug(terminal.host());
  EXPECT_EQ(end.row, 1);
  EXPECT_EQ(end.row_above, "inner$");
}

TEST(SessionEndLine, ASignalPutsTheCursorBackAfterResettingOriginMode) {
  SessionTerminal terminal([] {
    QuietHandler handler;
    return OverlaySession::run(
        OverlayOptions::defaults().with_command({"sh", "-c", "printf 'one\\n\\033[?6h\\033[5;3Hxyz'; sleep infinity"}),
        handler);
  });
  ASSERT_TRUE(terminal.wait_for("xyz")) << escape_debug(terminal.host());
  terminal.signal(SIGTERM);
  ASSERT_TRUE(terminal.wait_exit().has_value());
  const EndPosition end = end_position(terminal.host());
  EXPECT_EQ(end.row, 4) << escape_debug(terminal.host());
  EXPECT_EQ(end.column, 5);
}

struct LineCase {
  const char* name;
  std::string output;
  int row;  // where the cursor ends, always in column 0
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class SessionEndLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(SessionEndLines, ChildExitEndsInColumnZeroWithoutAnEmptyLine) {
  const LineCase& c = GetParam();
  SessionTerminal terminal([&] {
    QuietHandler handler;
    return OverlaySession::run(
        OverlayOptions::defaults().with_command({"sh", "-c", "printf '%s' \"$1\"", "sh", c.output}), handler);
  });
  ASSERT_EQ(terminal.wait_exit(), 0) << terminal.error();
  const EndPosition end = end_position(terminal.host());
  EXPECT_EQ(end.column, 0) << escape_debug(terminal.host());
  EXPECT_EQ(end.row, c.row) << escape_debug(terminal.host());
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, SessionEndLines,
    ::testing::Values(LineCase{"no_final_line_feed", "last line", 1}, LineCase{"final_line_feed", "line\n", 1},
                      LineCase{"nothing", "", 0}, LineCase{"full_width_line", std::string(80, 'x'), 1},
                      // Leaving the alternate screen puts back the cursor saved on entry.
                      LineCase{"alternate_screen_left_open", "one\n12345\x1b[?1049h\x1b[10;10Hvi", 2},
                      LineCase{"inside_a_sequence", "abc\x1b[1", 1},
                      // Resetting origin mode homes the cursor; it goes back.
                      LineCase{"origin_mode_left_on", "one\n\x1b[?6h\x1b[5;3Hxyz", 5},
                      LineCase{"origin_mode_inside_margins", "\x1b[?6h\x1b[3;10r\x1b[2;1Hxy", 4},
                      LineCase{"origin_mode_saved_by_the_alternate_screen",
                               "one\ntwo\x1b[?6h\x1b[3;1Habc\x1b[?1049h\x1b[5;5Hvi", 3}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::overlay
