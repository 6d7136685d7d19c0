#include "vantok/overlay/exit_restore.hpp"


#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "vantok/overlay/output_scanner.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/signal_restore.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/terminal_reading.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;

constexpr std::string_view kLevel = "\x1b[63;1\"p";
constexpr std::string_view kStyle = "\x1b[2 q";
constexpr std::string_view kColours = "\x1b]5;0;rgb:0000/0000/0000;1;rgb:0000/0000/0000\x1b\\";

SettingsBefore answered(std::string_view level, std::string_view style, std::string_view colours) {
  SettingsBefore out;
  out.conformance.append(level);
  out.cursor_style.append(style);
  out.special_colours.append(colours);
  return out;
}

TEST(ExitRestore, PutsBackWhatTheSessionAndTheChildChanged) {
  const std::string mouse =
      std::string(render::command::END_ANY_STRING) + "\x1b[?2026l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1016l";
  const std::string focus = "\x1b[?9001l\x1b[?1004l";
  const std::string part = mouse + focus;
  const ChildSettingBits every_mode_and_colour = X10Mouse | HighlightMouse | Utf8Mouse | UrxvtMouse |
                                                AlternateScroll | ReverseVideo | LeftRightMargins | PaletteColours |
                                                ForegroundColour | BackgroundColour | CursorColour | CursorShape |
                                                OriginMode | CursorBlink;
  const std::string pen_modes = "\x1b[?25h\x1b[?2004l\x1b[?1l\x1b>\x1b[4l\x1b[?7h\x0f\x1b(B";
  const std::string margins = "\x1b" "7\x1b[r\x1b" "8";
  const std::string modes = pen_modes + margins;
  const std::string plain = "\x1b[0m";
  struct Case {
    ExitRestore state;
    std::string_view exit_bytes;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "", part + modes + plain},
      {{.view_shown = true}, "EXIT", part + "EXIT\x1b[?25h\x1b[?1049l" + modes + plain},
      {{.host_alternate = true, .settings_changed = KeyboardProtocol}, "",
       part + "\x1b[=0;1u\x1b[?1049l" + modes + "\x1b[=0;1u" + plain},
      {{.child_alternate = true, .settings_changed = KeyboardProtocol | ModifiedKeys}, "",
       part + "\x1b[?1049l" + modes + "\x1b[=0;1u\x1b[>4;0m" + plain},
      {{.settings_changed = every_mode_and_colour}, "",
       mouse + "\x1b[?9l\x1b[?1001l\x1b[?1005l\x1b[?1015l" + focus + modes + "\x1b[?6l" +
           "\x1b[?1007l\x1b[?5l\x1b[?69l\x1b[0 q\x1b[?12l\x1b]104\x1b\\\x1b]110\x1b\\\x1b]111\x1b\\\x1b]112\x1b\\" +
           plain},
      {{.settings_changed = ReverseVideo | CursorColour}, "", part + modes + "\x1b[?5l\x1b]112\x1b\\" + plain},
      {{.fresh_line = true}, "", part + modes + plain + "\r\n"},
      // Origin mode's reset homes the cursor: after DECRC, which would bring
      // it back, and with the cursor put back where it stood; on the
      // session's own alternate screen, before leaving it.
      {{.settings_changed = OriginMode, .fresh_line = true, .cursor_row = 5, .cursor_column = 7}, "",
       part + modes + "\x1b[?6l\x1b[5;7H" + plain + "\r\n"},
      {{.child_alternate = true, .settings_changed = OriginMode, .cursor_row = 12, .cursor_column = 1}, "",
       part + "\x1b[?1049l" + modes + "\x1b[?6l\x1b[12;1H" + plain},
      {{.host_alternate = true, .settings_changed = OriginMode, .cursor_row = 5, .cursor_column = 7}, "",
       part + "\x1b[?6l\x1b[?1049l" + modes + plain},
      {{.settings_changed = CursorBlink}, "", part + modes + "\x1b[?12l" + plain},
      {{.title_pushes = 3}, "", part + modes + "\x1b[23t\x1b[23t\x1b[23t" + plain},
      // Keyboard entries go from the screen they were pushed on.
      {{.settings_changed = KeyboardProtocol, .keyboard_pushes = {2, 0}, .keyboard_screens = 1}, "",
       part + modes + "\x1b[<2u\x1b[=0;1u" + plain},
      {{.child_alternate = true, .settings_changed = KeyboardProtocol, .keyboard_pushes = {2, 4}}, "",
       part + "\x1b[<4u\x1b[=0;1u\x1b[?1049l" + modes + "\x1b[<2u\x1b[=0;1u" + plain},
      {{.host_alternate = true, .settings_changed = KeyboardProtocol, .keyboard_pushes = {2, 4}}, "",
       part + "\x1b[<6u\x1b[=0;1u\x1b[?1049l" + modes + "\x1b[=0;1u" + plain},
      // Left on the alternate screen the child has left: the end goes there
      // to pop them and reset its flags, and brings back the cursor it found.
      {{.settings_changed = KeyboardProtocol, .keyboard_pushes = {0, 4}}, "",
       part + "\x1b" "7\x1b[?1047h\x1b[<4u\x1b[=0;1u\x1b[?1047l\x1b" "8" + modes + "\x1b[=0;1u" + plain},
      {{.settings_changed = KeyboardProtocol, .keyboard_screens = 2}, "",
       part + "\x1b" "7\x1b[?1047h\x1b[=0;1u\x1b[?1047l\x1b" "8" + modes + "\x1b[=0;1u" + plain},
      // Where the child may have switched screens unseen, every push may
      // stand on either screen.
      {{.screen_unknown = true, .settings_changed = KeyboardProtocol, .keyboard_pushes = {1, 1}, .keyboard_screens = 3},
       "", part + "\x1b" "7\x1b[?1047h\x1b[<2u\x1b[=0;1u\x1b[?1049l\x1b" "8" + modes + "\x1b[<2u\x1b[=0;1u" + plain},
      {{.child_alternate = true,
        .screen_unknown = true,
        .settings_changed = KeyboardProtocol,
        .keyboard_pushes = {1, 1},
        .keyboard_screens = 3},
       "", part + "\x1b" "7\x1b[?1047h\x1b[<2u\x1b[=0;1u\x1b[?1049l\x1b" "8" + modes + "\x1b[<2u\x1b[=0;1u" + plain},
      {{.settings_changed = ModifiedKeys | AlternateScreen}, "", part + modes + "\x1b[>4;0m" + plain},
      {{.screen_unknown = true, .settings_changed = AlternateScreen}, "",
       part + "\x1b" "7\x1b[?1047h\x1b[?1049l\x1b" "8" + modes + plain},
      // A mode the terminal answered for before the session goes back to
      // that answer (SRM and ?1034 reset there); one it did not answer for
      // gets the table's reset (KAM, ?1036).
      {{.settings_changed =
            child_setting("?1034") | child_setting("CSI 12 l") | child_setting("?1036") | child_setting("CSI 2 h"),
        .before = {.answered = child_setting("?1034") | child_setting("CSI 12 l") | child_setting("?5"),
                   .set = child_setting("?5")}},
       "", part + pen_modes + "\x1b[2l\x1b[12l" + margins + "\x1b[?1036l\x1b[?1034l" + plain},
      {{.settings_changed = child_setting("?1034") | ReverseVideo,
        .before = {.answered = child_setting("?1034") | ReverseVideo, .set = child_setting("?1034") | ReverseVideo}},
       "", part + modes + "\x1b[?5h\x1b[?1034h" + plain},
      // Tektronix mode and VT52 mode are left first, once any string the
      // child left open is ended.
      // xterm leaves VT52 mode at the VT100 level and 80 columns: DECSCPP,
      // the level where the terminal answered one, the size at the start.
      {{.settings_changed = child_setting("?38") | Vt52Mode}, "", std::string(render::command::END_ANY_STRING) + "\x1b\x03\x1b<" +
                                                                      part.substr(render::command::END_ANY_STRING.size()) +
                                                                      modes + "\x1b[80$|" + plain},
      {{.settings_changed = Vt52Mode,
        .before = answered(kLevel, {}, {}),
        .columns = 100,
        .start_columns = 100,
        .start_rows = 30},
       "",
       std::string(render::command::END_ANY_STRING) + "\x1b<" + part.substr(render::command::END_ANY_STRING.size()) +
           "\x1b[63;1\"p" + modes + "\x1b[8;30;100t" + plain},
      // The session's own alternate screen gives back the cursor it saved.
      {{.host_alternate = true, .screen_unknown = true}, "", part + "\x1b[?1047h\x1b[?1049l" + modes + plain},
      // G1 to G3 and GR as xterm starts; the conformance level, a pending
      // single shift and the protection attribute first, by a soft reset
      // where the terminal did not answer its level.
      {{.settings_changed = G1Set | G2Set | G3Set | RightShift}, "",
       part + pen_modes + "\x1b)B\x1b*B\x1b+B\x1b}" + margins + plain},
      {{.settings_changed = ConformanceLevel | SingleShift | ProtectionAttribute}, "",
       part + "\x1b[!p\x1b[0\"q\x1b[!p\x1b[!p" + modes + plain},
      {{.settings_changed = ConformanceLevel, .before = answered(kLevel, {}, {})}, "",
       part + "\x1b[63;1\"p" + modes + plain},
      // The size at the start: DECSCPP's nearer width, then the size.
      {{.settings_changed = ColumnsPerPage, .columns = 132, .start_columns = 100, .start_rows = 30}, "",
       part + modes + "\x1b[80$|\x1b[8;30;100t" + plain},
      // A width DECSCPP cannot put back, not changed: the size alone.
      {{.settings_changed = ColumnsPerPage, .columns = 100, .start_columns = 100, .start_rows = 30}, "",
       part + modes + "\x1b[8;30;100t" + plain},
      {{.settings_changed = ColumnsPerPage, .columns = 132, .start_columns = 132, .start_rows = 43}, "",
       part + modes + "\x1b[132$|\x1b[8;43;132t" + plain},
      {{.settings_changed = WindowSize, .start_columns = 80, .start_rows = 24}, "", part + modes + "\x1b[8;24;80t" + plain},
      {{.settings_changed = ColumnsPerPage}, "", part + modes + "\x1b[80$|" + plain},
      {{.settings_changed = WindowSize}, "", part + modes + plain},
      // The cursor style and the special colours as the terminal answered;
      // the title modes off before the user's title is taken back from the
      // stack after the child's: xterm reads a popped title in hex while
      // titles are set in hex.
      {{.settings_changed = CursorShape | CursorBlink | SpecialColours,
        .before = answered({}, kStyle, kColours)},
       "", part + modes + "\x1b[?12l\x1b[2 q" + std::string(kColours) + plain},
      {{.settings_changed = TitleModes, .title_pushes = 1, .title_saved = true}, "",
       part + modes + "\x1b[>0;1;2;3T\x1b[23t\x1b[23;0t" + plain},
      // Tab stops as the terminal starts, the first column's too.
      {{.settings_changed = TabStops, .columns = 20}, "",
       part + modes + "\x1b" "7\x1b[3g\r\x1bH\x1b[8C\x1bH\x1b[8C\x1bH\x1b" "8" + plain},
      // Across the width at the start where the end put it back.
      {{.settings_changed = TabStops | WindowSize, .columns = 60, .start_columns = 20, .start_rows = 24}, "",
       part + modes + "\x1b[8;24;20t\x1b" "7\x1b[3g\r\x1bH\x1b[8C\x1bH\x1b[8C\x1bH\x1b" "8" + plain},
      // Full screen left first of the modes, before any size.
      {{.settings_changed = FullScreen | ConformanceLevel | child_setting("?3"),
        .before = answered(kLevel, {}, {}),
        .start_columns = 80,
        .start_rows = 24},
       "", part + "\x1b[10;0t\x1b[63;1\"p" + pen_modes + "\x1b[?3l" + margins + plain},
  };
  for (const auto& c : cases) {
    std::string out;
    append_exit_restore(c.state, c.exit_bytes, out);
    EXPECT_EQ(out, c.expected) << escape_debug(out);
  }
}

// The signal handler writes what a registration holds, cut at its size.
TEST(ExitRestore, TheLongestFitsTheSignalRegistration) {
  std::string deletions;
  for (int i = 0; i < 6; ++i) deletions += "\x1b_Ga=d,d=I,i=4294967295,q=2\x1b\\";
  std::string out;
  append_exit_restore(kLongestExitRestore, deletions, out);
  EXPECT_LE(out.size(), render::SignalRestore::MAX_BYTES);
}

// Every row of the table has its reset in the end that resets everything.
TEST(ExitRestore, EveryChildSettingIsPutBack) {
  // With nothing answered, and with the size at the start known and not.
  ExitRestore state = kLongestExitRestore;
  state.before = {};
  std::string out;
  append_exit_restore(state, "", out);
  state.start_columns = state.start_rows = 0;
  append_exit_restore(state, "", out);
  for (const ChildSettingRow& row : kChildSettings) {
    EXPECT_NE(out.find(row.reset), std::string::npos) << row.name << ": " << escape_debug(out);
  }
}

// The text of a plain stream: what is left without its sequences (each
// ends at its final, a string at ESC \\) and controls.
std::string printed(std::string_view plain) {
  std::string text;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const auto b = static_cast<unsigned char>(plain[i]);
    if (b != 0x1b) {
      if (b >= 0x20) text += plain[i];
      continue;
    }
    if (++i >= plain.size()) break;
    if (plain[i] == ']') {
      i = plain.find("\x1b\\", i);
      if (i == std::string_view::npos) break;
      ++i;
    } else if (plain[i] == '[') {
      while (++i < plain.size() && !(plain[i] >= 0x40 && plain[i] <= 0x7e)) {
      }
    } else {
      while (i < plain.size() && plain[i] >= 0x20 && plain[i] <= 0x2f) ++i;
    }
  }
  return text;
}

// Whatever the child left open, the end is heard and prints nothing, in
// xterm's and kitty's readings: the shell's next output is text.
TEST(ExitRestore, EndsWhateverTheChildLeftOpen) {
  const std::string_view open[] = {
      "\x1b]0;a title never ended",  "\x1b]0;title\x1b",  "\x1b]11;rgb:00/00/00\x18",  "\xc2\x9d" "0;title\x1b",
      "\x1bPzdcs",                   "\x1bP$qm\x1b",      "\x1bPq#0;2;100;0;0#0~~~\x1b", "\x1bP$qm\x1b\x1b",
      "\x1b_Ga=q,i=9;AAAA",          "\x1b_Gi=31;AA\x1b", "\x1b^private\x18",           "\x1b^private\x1b",
      "\x1bXsos",                    "\x1bXsos\x1b",      "\x1b[1;2",                    "\x1b",
      "\x1b\x1b",                   "\x1b(",              "\x1bP1;",                     "\x1b]",
      "\xc2\x90$qm",                "",
  };
  const ExitRestore state{.settings_changed = ReverseVideo};
  for (const std::string_view left : open) {
    std::string end;
    append_exit_restore(state, "", end);
    for (const auto reading : {test_support::Reading::Xterm, test_support::Reading::Kitty}) {
      test_support::TerminalReading terminal(reading);
      std::string before, after;
      terminal.feed(left, before);
      terminal.feed(end, after);
      const std::string shown_at_end = printed(after);
      terminal.feed("AFTER-END", after);
      EXPECT_EQ(shown_at_end, "") << test_support::reading_name(reading) << ": " << escape_debug(left);
      EXPECT_TRUE(after.ends_with("AFTER-END")) << test_support::reading_name(reading) << ": " << escape_debug(left);
      // The end's own resets are read as such.
      EXPECT_NE(after.find("\x1b[?5l"), std::string::npos)
          << test_support::reading_name(reading) << ": " << escape_debug(left);
    }
  }
}

// What a child writes to change a row's setting away from its reset: the
// other form of a mode, a colour, a resource's value.
std::string child_change_of(const ChildSettingRow& row) {
  const std::string number = std::to_string(row.number);
  const char reset_final = row.reset.empty() ? 'l' : row.reset.back();
  const bool mode_form = reset_final == 'h' || reset_final == 'l';
  const char other = row.set_by_reset ? 'l' : !mode_form || reset_final == 'l' ? 'h' : 'l';
  switch (row.kind) {
    case SettingKind::PrivateMode: return "\x1b[?" + number + other;
    case SettingKind::AnsiMode: return "\x1b[" + number + other;
    case SettingKind::Colour:
      return "\x1b]" + number + (row.number == 4 || row.number == 5 ? ";1" : "") + ";rgb:12/34/56\x1b\\";
    case SettingKind::ModifyKeys: return "\x1b[>" + number + ";3m";
    case SettingKind::Sequence: break;
  }
  return {};
}

// A row is all a new mode, colour or resource needs: the scanner sees the
// child change it, and the end puts it back.
TEST(ChildSettings, EveryRowAChildChangesComesBackAtTheEnd) {
  std::size_t checked = 0;
  for (std::size_t i = 0; i < kChildSettings.size(); ++i) {
    const ChildSettingRow& row = kChildSettings[i];
    if (row.kind == SettingKind::Sequence || row.when != ResetWhen::IfChanged) continue;
    const std::string change = child_change_of(row);
    OutputScanner scanner;
    scanner.scan(change);
    const ChildSettingBits changed = scanner.settings_at_end();
    EXPECT_TRUE(changed.test(i)) << row.name << " after " << escape_debug(change);
    std::string end;
    append_exit_restore(ExitRestore{.settings_changed = changed}, "", end);
    EXPECT_NE(end.find(row.reset), std::string::npos) << row.name << ": " << escape_debug(end);
    ++checked;
  }
  EXPECT_GT(checked, 60u);
}

// Every mode whose reset is its own DECSET or SM form is asked at the start
// and put back from the answer: the rest keep the table's reset.
TEST(ChildSettings, AsksEveryModeItCanPutBack) {
  std::vector<std::string> asked;
  for (const render::ModeQuery& mode : kAskedModes) asked.push_back((mode.ansi ? "" : "?") + std::to_string(mode.number));
  for (const ChildSettingRow& row : kChildSettings) {
    if (row.when != ResetWhen::IfChanged || (row.kind != SettingKind::PrivateMode && row.kind != SettingKind::AnsiMode)) {
      continue;
    }
    const std::string name = (row.kind == SettingKind::PrivateMode ? "?" : "") + std::to_string(row.number);
    const bool expected = row.name != "?2" && row.name != "?38" && row.name != "?1046";
    EXPECT_EQ(std::ranges::count(asked, name), expected ? 1 : 0) << row.name;
  }
  // The answers: set, reset, permanent or none.
  render::ModeStates states;
  states.answers = {{{1034, false}, render::ModeState::Reset},
                    {{12, true}, render::ModeState::Set},
                    {{5, false}, render::ModeState::AlwaysSet},
                    {{1046, false}, render::ModeState::Set}};
  const SettingsBefore before = settings_before(states);
  EXPECT_EQ(before.answered, child_setting("?1034") | child_setting("CSI 12 l"));
  EXPECT_EQ(before.set, child_setting("CSI 12 l"));
}

// The settings that are no modes come back as the terminal answered them;
// an answer in another form than the setting's is none, and the row's
// reset serves.
TEST(ChildSettings, WritesBackTheAnsweredSettingsThatAreNoModes) {
  render::ModeStates states;
  states.conformance = "63;1\"p";
  states.cursor_style = "2 q";
  states.special_colours = {{0, "rgb:0000/0000/0000"}, {1, "rgb:0000/0000/0000"}};
  EXPECT_EQ(settings_before(states), answered(kLevel, kStyle, kColours));

  render::ModeStates odd;
  odd.conformance = "63;1\x1b[31m\"p";
  odd.cursor_style = "x q";
  odd.special_colours = {{0, "rgb:00/00/00"}, {1, "rgb:00\x07"}};
  EXPECT_EQ(settings_before(odd), SettingsBefore{});
  odd.special_colours = {{0, std::string(300, '0')}};
  EXPECT_EQ(settings_before(odd), SettingsBefore{});
}

}  // namespace
}  // namespace vantok::overlay
