#include "vantok/overlay/output_scanner.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "screen/screen.hpp"
#include "vantok/overlay/output_splice.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;

// What a scan leaves visible to the session, per chunk or for good.
struct Seen {
  ScanState state = ScanState::Ground;
  bool bell = false;
  bool alternate = false;
  bool screen_switched = false;
  bool content_moved = false;
  bool screen_cleared = false;
  bool string_started = false;
  bool reset_seen = false;
  bool kitty_chunking = false;
  bool synchronized = false;
  std::uint16_t mouse_mode = 0;
  std::uint16_t mouse_encoding = 0;
  std::uint8_t utf8_pending = 0;
  bool pictures_dropped = false;
  friend bool operator==(const Seen&, const Seen&) = default;
};

void PrintTo(const Seen& s, std::ostream* os) {
  *os << "{state " << int(s.state) << " bell " << s.bell << " alt " << s.alternate << " switched "
      << s.screen_switched << " moved " << s.content_moved << " cleared " << s.screen_cleared << " string "
      << s.string_started << " reset " << s.reset_seen << " kitty " << s.kitty_chunking << " sync "
      << s.synchronized << " mouse " << s.mouse_mode << "/" << s.mouse_encoding << " utf8 " << int(s.utf8_pending)
      << " pictures dropped " << s.pictures_dropped << "}";
}

Seen seen(const OutputScanner& s, bool bell) {
  return {s.state,          bell,          s.alternate,     s.screen_switched, s.content_moved,
          s.screen_cleared, s.string_started, s.reset_seen, s.kitty_chunking,  s.synchronized,
          s.mouse_mode,     s.mouse_encoding, s.utf8_pending, s.pictures_dropped};
}

struct FlagCase {
  std::vector<std::string> before;  // scanned first; their per-scan flags are not checked
  std::string chunk;
  Seen expected;
};

TEST(OutputScanner, FlagsPerChunk) {
  const std::string long_csi = "\x1b[" + std::string(200, '1') + "J";
  const std::string zeros(300, '0');
  const FlagCase cases[] = {
      {{}, "plain text", {}},
      {{}, "\n", {.content_moved = true}},
      {{}, "\x0b\x0c", {.content_moved = true}},
      {{}, "\x07", {.bell = true}},
      {{}, "\x1b]0;title\x07", {.string_started = true}},
      // BEL inside a UTF-8 character ends the character, not a bell.
      {{}, "\xe2\x07", {}},
      {{}, "\x1b[2J", {.content_moved = true, .screen_cleared = true, .pictures_dropped = true}},
      {{}, "\x1b[J", {.content_moved = true}},
      {{}, "\x1b[1J", {.content_moved = true}},
      // kitty drops the pictures it keeps at every one of these.
      {{}, "\x1b[3J", {.content_moved = true, .pictures_dropped = true}},
      {{}, "\x1b[H\x1b[2J\x1b[3J", {.content_moved = true, .screen_cleared = true, .pictures_dropped = true}},
      {{}, "\x1b[?2J", {.content_moved = true, .pictures_dropped = true}},
      {{}, "\x1b[>3J", {.content_moved = true, .pictures_dropped = true}},
      {{}, "\x1b[2$J", {.content_moved = true, .pictures_dropped = true}},
      {{}, "\x1b[0;2J", {.content_moved = true, .pictures_dropped = true}},
      {{}, "\x1b[3L\x1b[M", {.content_moved = true}},
      {{}, "\x1b[?5S", {}},
      {{}, "\x1b[>1T", {}},
      // Parameters are numbers of any length, as a terminal reads them.
      {{}, long_csi, {.content_moved = true}},
      {{}, "\x1b[" + zeros + "2J", {.content_moved = true, .screen_cleared = true, .pictures_dropped = true}},
      {{}, "\x1b[?01049h", {.alternate = true, .screen_switched = true}},
      {{}, "\x1b[?" + zeros + "1049h", {.alternate = true, .screen_switched = true}},
      {{}, "\x1b[?" + zeros + "1049;" + zeros + "1000h", {.alternate = true, .screen_switched = true, .mouse_mode = 1000}},
      {{}, "\x1b[?01000;001006h", {.mouse_mode = 1000, .mouse_encoding = 1006}},
      {{}, "\x1b[?02026h", {.synchronized = true}},
      {{"\x1b[?2026h"}, "\x1b[?" + zeros + "2026l", {}},
      {{}, "\x1b[?" + std::string(40, '9') + "h", {}},
      {{}, "\x1b[?1049$h", {}},
      {{}, "\x1b[1?1049h", {}},
      // A full reset leaves the alternate screen and every mode.
      {{"\x1b[?1049;1000;1006;2026h"}, "\x1b" "c", {.screen_switched = true, .reset_seen = true}},
      {{}, "\x1b" "D", {.content_moved = true}},
      {{}, "\x1bM", {.content_moved = true}},
      {{}, "\x85", {.content_moved = true}},
      // The same byte as a continuation is part of a character.
      {{}, "\xc3\x85", {}},
      {{}, "\x1b" "c", {.reset_seen = true}},
      {{}, "\x1b[!p", {.reset_seen = true}},
      {{}, "\x1b[?1049h", {.alternate = true, .screen_switched = true}},
      {{"\x1b[?1049h"}, "\x1b[?47l", {.screen_switched = true}},
      {{}, "\x9b?1047h", {.alternate = true, .screen_switched = true}},
      {{}, "\x1b[?104", {.state = ScanState::Csi}},
      {{"\x1b[?104"}, "9h", {.alternate = true, .screen_switched = true}},
      {{}, "\x1b[?1000;1006h", {.mouse_mode = 1000, .mouse_encoding = 1006}},
      {{"\x1b[?1000;1006h"}, "\x1b[?1002l", {.mouse_encoding = 1006}},
      {{"\x1b[?9;1015h"}, "\x1b[?1005l", {.mouse_mode = 9}},
      {{}, "\x1b[?2026h", {.synchronized = true}},
      {{"\x1b[?2026h"}, "\x1b[?25;2026l", {}},
      {{}, "\x1b_Ga=t,m=1;AAAA\x1b\\", {.string_started = true, .kitty_chunking = true}},
      {{"\x1b_Ga=t,m=1;AAAA\x1b\\"}, "\x1b_Gm=0;AAAA\x1b\\", {.string_started = true}},
      {{"\x1b_Ga=t,m=1;AAAA\x1b\\"}, "\x1b_Ga=d\x1b\\", {.string_started = true, .reset_seen = true}},
      {{"\x1b_Ga=t,m=1;AAAA\x1b\\"}, "\x1b_Ga=p,i=3\x1b\\", {.string_started = true, .kitty_chunking = true}},
      {{}, "\x1b_Ga=T,m=1\x9c", {.string_started = true, .kitty_chunking = true}},
      {{}, "\x1b_Ga=t,m=1;AA", {.state = ScanState::IgnoredString, .string_started = true, .kitty_chunking = true}},
      {{}, "\x1bPq#0\x1b\\", {.string_started = true}},
      {{}, "\x1b^private\x1b\\x\n", {.content_moved = true}},
      {{}, "\x1bXsos\n\x1b\\", {.content_moved = true}},
      {{}, "\x1b]0;a\xe2\x9c\x9c", {.state = ScanState::Osc, .string_started = true}},
      {{"\x1b]0;a\xe2\x9c\x9c"}, "b\x07", {}},
      {{}, "\x1b]0;x\x9c\n", {.content_moved = true, .string_started = true}},
      {{}, "\x1b]0;x\x18\n", {.content_moved = true, .string_started = true}},
      {{}, "\x1b[1\x1a", {}},
      {{}, "\x1b(", {.state = ScanState::EscapeIntermediate}},
      {{}, "\x1b(0", {}},
      {{}, "\xe2\x9c", {.utf8_pending = 1}},
      {{"\xe2\x9c"}, "\x9c", {}},
      // No terminal here opens a string at a raw C1 control: the BEL rings.
      {{}, "\x9d" "0;t\x07", {.bell = true}},
      {{}, "\x1b\x1b[2J", {.content_moved = true, .screen_cleared = true, .pictures_dropped = true}},
  };
  for (const auto& c : cases) {
    OutputScanner s;
    for (const auto& b : c.before) s.scan(b);
    const bool bell = s.scan(c.chunk);
    EXPECT_EQ(seen(s, bell), c.expected) << escape_debug(c.chunk);
  }
}

TEST(OutputScanner, SavedCursorPerScreen) {
  OutputScanner s;
  s.scan("\x1b" "7");
  EXPECT_EQ(s.cursor_saved, (std::array<bool, 2>{true, false}));
  s.scan("\x1b[?1049h\x1b[?1048h");
  EXPECT_EQ(s.cursor_saved, (std::array<bool, 2>{true, true}));
  s.scan("\x1b[?1049l\x1b" "8");
  EXPECT_EQ(s.cursor_saved, (std::array<bool, 2>{false, true}));
  s.scan("\x1b[?1049h");  // a new alternate screen has no saved cursor
  EXPECT_EQ(s.cursor_saved, (std::array<bool, 2>{false, false}));
  // kitty and tmux skip a byte that is not UTF-8 inside an escape sequence
  // and save the cursor; xterm ends the sequence there. Saved in one
  // terminal, saved.
  OutputScanner skipped;
  skipped.scan("\x1b\xff" "7");
  EXPECT_EQ(skipped.cursor_saved, (std::array<bool, 2>{true, false}));
}

// With left and right margins on, CSI s sets them (DECSLRM) and saves no
// cursor: nothing holds the overlay back, and the mirror has no cursor of the
// child's in DECSC's slot either. Without, it saves the cursor in that slot.
TEST(OutputScanner, MarginsAreNoSavedCursor) {
  struct Case {
    const char* bytes;
    bool mirror_saved;
  };
  const Case cases[] = {
      {"\x1b[?69h\x1b[5;15s", false},
      {"\x1b[?69h\x1b[s", false},
      {"\x1b[?69h\x1b[?69l\x1b[s", true},
      {"\x1b[s", true},
  };
  for (const Case& c : cases) {
    OutputScanner s;
    s.scan(c.bytes);
    EXPECT_EQ(s.cursor_saved, (std::array<bool, 2>{false, false})) << escape_debug(c.bytes);
    EXPECT_TRUE(s.idle_at_prompt()) << escape_debug(c.bytes);
    auto mirror = ScreenMirror::create(8, 20, false);
    mirror->feed(c.bytes);
    EXPECT_EQ(mirror->model().child_saved_cursor(), c.mirror_saved) << escape_debug(c.bytes);
  }
}

// A string ended at an ESC, a CAN or a SUB may still be open in a terminal
// that reads on through it (kitty): nothing of the session's may go in until
// a terminator every terminal takes.
TEST(OutputScanner, AStringEndedAtAnEscapeMayStillBeOpen) {
  struct Case {
    std::string output;
    bool between;
  };
  const Case cases[] = {
      {"\x1b]0;x\x1b[m", false},         {"\x1b]0;x\x1b[mtext\x07", true},
      {"\x1bPx\x1b[mtext\x1b\\", true}, {"\x1b_x\x1b[m\x18", false},
      {"\x1b]0;x\x18", false},          {"\x1bPx\x1a", false},
      {"\x1b_Ga=q;AAAA\x18\x1b\\", true}, {"\x1b]0;x\x1a\x07", true},
      {"\x1b]0;x\x1b\\", true},
      // xterm and tmux end the PM at the ESC, kitty at the encoded ST.
      {"\x1b^x\x1b[m\xc2\x9c", true},       {"\x1b^x\x1b[m\x9c", false},
      {"\x1bXx", false},                {"\x1b]0;x\xc2\x9c", false},
      {"\x1b_Ga=t;AAAA\x1b\\", true},   {"\x1b_Ga=t;AAAA\x1b[m", false},
  };
  for (const auto& c : cases) {
    OutputScanner s;
    s.scan(c.output);
    EXPECT_EQ(s.state, ScanState::Ground) << escape_debug(c.output);
    EXPECT_EQ(s.between_sequences(), c.between) << escape_debug(c.output);
  }
  // A pending clear waits as well.
  OutputScanner s;
  s.scan("\x1b]0;x\x1b[m");
  s.clear_pending[0] = true;
  s.scan("text");
  EXPECT_TRUE(s.clear_pending[0]);
  s.scan("\x07");
  EXPECT_FALSE(s.clear_pending[0]);
}

TEST(OutputScanner, KittyKeysAreBounded) {
  OutputScanner s;
  s.scan("\x1b_G" + std::string(5000, 'k') + ",m=1;");
  EXPECT_EQ(s.apc.size(), OutputScanner::kApcCapacity);
}

TEST(OutputScanner, InsertAndKeyboardModes) {
  OutputScanner s;
  s.scan("\x1b[4h");
  EXPECT_TRUE(s.insert_mode);
  s.scan("\x1b[20;4l");
  EXPECT_FALSE(s.insert_mode);
  s.scan("\x1b[?4h");
  EXPECT_FALSE(s.insert_mode);
  const ChildSettingBits keyboard = KeyboardProtocol | ModifiedKeys;
  EXPECT_EQ(s.settings_changed & keyboard, ChildSettingBits{});
  s.scan("\x1b[>1u");
  EXPECT_EQ(s.settings_changed & keyboard, KeyboardProtocol);
  s.scan("\x1b[>4;2m");
  EXPECT_EQ(s.settings_changed & keyboard, keyboard);
  OutputScanner t;
  t.scan("\x1b[=5;1u\x1b[>4m");
  EXPECT_EQ(t.settings_changed & keyboard, keyboard);
}

// XTRESTORE of a screen mode may switch screens unseen, and so may what
// follows a Tektronix window; other modes, not.
TEST(OutputScanner, RestoredModesMayBringBackAScreen) {
  const std::pair<std::string, bool> cases[] = {
      {"\x1b[?1049h\x1b[?1049s\x1b[?1049l\x1b[?1049r", true},
      {"\x1b[?47s\x1b[?47r", true},
      {"\x1b[?5;1047r", true},
      {"\x1b[?r", true},
      {"\x1b[?1049s\x1b[?5;1036r", false},
      {"\x1b[1049r", false},
      {"\x1b[33568h", true},
      // xterm's Tektronix window hides what follows it.
      {"\x1b[?1049;38h\x1b" "c", true},
      {"\x1b[?38l", false},
  };
  for (const auto& [bytes, unknown] : cases) {
    OutputScanner s;
    s.scan(bytes);
    EXPECT_EQ(s.screen_unknown, unknown) << escape_debug(bytes);
  }
}

// XTRESTORE brings the mouse back as a DECSET would, from the one slot
// kitty and xterm keep for the tracking modes and the one for encodings.
TEST(OutputScanner, RestoredModesBringBackTheMouse) {
  struct Case {
    std::string output;
    std::uint16_t mode;
    std::uint16_t encoding;
  };
  const Case cases[] = {
      {"\x1b[?1000h\x1b[?1000s\x1b[?1000l\x1b[?1000r", 1000, 0},
      {"\x1b[?1002h\x1b[?1000s\x1b[?1002l\x1b[?1003r", 1002, 0},
      {"\x1b[?1006h\x1b[?1005s\x1b[?1006l\x1b[?1015r", 0, 1006},
      {"\x1b[?1000;1006h\x1b[?s\x1b[?1000;1006l\x1b[?r", 1000, 1006},
      {"\x1b[?1000;1006h\x1b[?1000;1006s\x1b[?1000l\x1b[?5;1000r", 1000, 1006},
      // Nothing saved: off.
      {"\x1b[?1000h\x1b[?1000r", 0, 0},
      {"\x1b[?1000h\x1b[?1000s\x1b[?1000l\x1b[?5r", 0, 0},
      // After a reset kitty holds nothing, xterm what was saved: either.
      {"\x1b[?1000h\x1b[?1000s\x1b" "c\x1b[?1002h\x1b[?1000r", 1002, 0},
      // A save kitty reads as text: read as xterm, which makes it.
      {"\x1b[?1000h\x1b\x1b[?1000s\x1b[?1002h\x1b[?1000r", 1000, 0},
  };
  for (const auto& c : cases) {
    OutputScanner s;
    s.scan(c.output);
    EXPECT_EQ(s.mouse_mode, c.mode) << escape_debug(c.output);
    EXPECT_EQ(s.mouse_encoding, c.encoding) << escape_debug(c.output);
  }
}

TEST(OutputScanner, LateModesSwitchScreensAndMouse) {
  std::string late;
  for (int i = 0; i < 70; ++i) late += "1;";
  OutputScanner s;
  s.scan("\x1b[?" + late + "1049;1003;1006;2026h");
  EXPECT_TRUE(s.alternate);
  EXPECT_EQ(s.mouse_mode, 1003);
  EXPECT_EQ(s.mouse_encoding, 1006);
  EXPECT_TRUE(s.synchronized);
  s.scan("\x1b[?" + late + "2026;1003;1049l");
  EXPECT_FALSE(s.alternate);
  EXPECT_EQ(s.mouse_mode, 0);
  EXPECT_FALSE(s.synchronized);
}

TEST(OutputScanner, TitleAndKeyboardPushes) {
  struct Case {
    std::string output;
    std::uint8_t titles;
    std::array<std::uint8_t, 2> keyboard;  // primary, alternate
  };
  std::string eleven_pushes;
  for (int i = 0; i < 11; ++i) eleven_pushes += "\x1b[22t";
  const Case cases[] = {
      {"\x1b[22t\x1b[22;0t\x1b[22;2t", 3, {0, 0}},
      {"\x1b[22t\x1b[23t\x1b[23t\x1b[22;1t", 1, {0, 0}},
      // A terminal keeps ten titles: an eleventh push drops the oldest.
      {eleven_pushes, OutputScanner::kTitleStack, {0, 0}},
      {eleven_pushes + "\x1b[23t", OutputScanner::kTitleStack - 1, {0, 0}},
      // Other window operations, and sequences that are not one.
      {"\x1b[8;24;80t\x1b[?22t\x1b[>22t\x1b[22 t", 0, {0, 0}},
      {"\x1b[>1u\x1b[>3u\x1b[=5;1u", 0, {2, 0}},
      {"\x1b[>1u\x1b[>1u\x1b[>1u\x1b[<2u", 0, {1, 0}},
      {"\x1b[>1u\x1b[<u\x1b[<9u", 0, {0, 0}},
      {"\x1b[>1u\x1b[?1049h\x1b[>1u\x1b[>1u\x1b[<1u", 0, {1, 1}},
      {"\x1b[?1049h\x1b[>1u\x1b[?1049l\x1b[<5u", 0, {0, 1}},
      {"\x1b[?u\x1b[>1 u\x1b[u", 0, {0, 0}},
      // A number too long to keep may push a title, may pop no entry, and
      // may have switched screens: the pushes after it count on both.
      {"\x1b[4294967318t\x1b[" + std::string(300, '9') + "t", 2, {0, 0}},
      {"\x1b[>1u\x1b[<4294967297u", 0, {1, 0}},
      {"\x1b[?4294968345h\x1b[>1u", 0, {1, 1}},
      // Hidden from a reader that keeps strings open or skips encoded C1s.
      {"\x1b]0;x\x1b[>1u\x1bPx\x1b[>1u\xc2\x9b>1u", 0, {3, 0}},
      // Pops kitty reads as text after an ESC inside a sequence.
      {"\x1b[22t\x1b[>1u\x1b\x1b[23t\x1b[1\x1b[<u", 1, {1, 0}},
      {"\x1b[22t\x1b\x1b\x1b[23t", 0, {0, 0}},
  };
  for (const auto& c : cases) {
    OutputScanner whole;
    whole.scan(c.output);
    EXPECT_EQ(whole.title_pushes, c.titles) << escape_debug(c.output);
    EXPECT_EQ(whole.keyboard_pushes, c.keyboard) << escape_debug(c.output);
  }
  OutputScanner many;
  for (int i = 0; i < 300; ++i) many.scan("\x1b[>1u");
  EXPECT_EQ(many.keyboard_pushes[0], 255);
  // kitty and tmux read a CSI on past a byte that is not UTF-8: the flags
  // they set there, on the alternate screen, count for that screen.
  OutputScanner skipped;
  skipped.scan("\x1b[?1049h\x1b[\xff=1u\x1b[?1049l");
  EXPECT_EQ(skipped.keyboard_screens, 2);
}

TEST(OutputScanner, SyncEndReplacement) {
  auto replacement = [](std::string_view modes) {
    CsiParams p;
    for (char c : modes) p.push(static_cast<unsigned char>(c));
    p.finish();
    return build_sync_end_replacement(p);
  };
  EXPECT_EQ(replacement("25;2026"), "\x1b[?25l");
  EXPECT_EQ(replacement("2026;1;2026;7"), "\x1b[?1;7l");
  EXPECT_EQ(replacement("02026;0025"), "\x1b[?25l");
  EXPECT_EQ(replacement("2026"), std::nullopt);
  EXPECT_EQ(replacement("2026;;02026"), std::nullopt);
}

TEST(OutputScanner, SettingsTheEndPutsBack) {
  struct Case {
    std::string output;
    ChildSettingBits expected;
    // The screen the child ends on is not known, and the end visits both.
    bool screen_unknown = false;
  };
  constexpr ChildSettingBits kEveryMode = every_child_setting(SettingKind::PrivateMode);
  const std::string zeros(200, '0');
  std::string late;
  for (int i = 0; i < 70; ++i) late += "1;";
  const Case cases[] = {
      {"\x1b[?9h", X10Mouse},
      {"\x1b[?0009h", X10Mouse},
      {"\x1b[?" + zeros + "1001h", HighlightMouse},
      {"\x1b[?1005;1015h", Utf8Mouse | UrxvtMouse},
      {"\x1b[?1007h\x1b[?5h\x1b[?69h", AlternateScroll | ReverseVideo | LeftRightMargins},
      // A reset counts as well: the terminal may have had the mode set.
      {"\x1b[?5l\x1b[?9l", ReverseVideo | X10Mouse},
      {"\x1b[?25;1000;1006;2026h", {}},
      {"\x1b[5 q", CursorShape | CursorBlink},
      {"\x1b[0002 q", CursorShape | CursorBlink},
      {"\x1b[5q\x1b[?5 q", {}},
      {"\x1b]4;1;rgb:ff/00/00\x07", PaletteColours},
      {"\x1b]004;1;red;2;?\x1b\\", PaletteColours},
      {"\x1b]4;1;?;2;?\x07", {}},
      {"\x1b]10;#ffffff\x9c", ForegroundColour},
      {"\x1b]11;?\x07", {}},
      // Text that is not ASCII before or after the question mark: no query
      // to a terminal that decodes it, which may take it for a colour.
      {"\x1b]11;\xc3\xa9?\x07", BackgroundColour},
      {"\x1b]11;\xff\xcd\xff?\x18\x1b\\", BackgroundColour},
      {"\x1b]11;?\xc3\xa9\x07", BackgroundColour},
      // The same in an OSC a terminal keeps open past its ESC.
      {"\x1b]11\x1b;\xc3\xa9?", BackgroundColour},
      {"\x1b]011;black\x07", BackgroundColour},
      {"\x1b]10;?;blue;red\x07", BackgroundColour | CursorColour},
      {"\x1b]12;" + std::string(3000, 'x') + "\x07", CursorColour},
      // Cancelled in xterm; kitty reads on, and the end's ST applies it.
      {"\x1b]11;black\x18", BackgroundColour},
      {"\x1b]11;black\x18\x07", BackgroundColour},
      {"\x1b]11;?\x1a", {}},
      {"\x1b]0;4;1;red\x07\x1b]104\x07\x1b]1x;red\x07", {}},
      // A raw OSC some terminal opens (one reading 8-bit controls), where
      // the scanner reads on outside it: any colour.
      {"\x9d" "11;black\x9c", EveryColour},
      {"\x1b[?6h", OriginMode},
      {"\x1b[?0012h", CursorBlink},
      // Late in a list longer than the parameters kept, as a terminal reads it.
      {"\x1b[?" + late + "5h", ReverseVideo},
      {"\x1b[?" + late + "6h", OriginMode},
      {"\x1b[?" + late + "9h", X10Mouse},
      {"\x1b[?" + late + "12h", CursorBlink},
      {"\x1b[?" + late + "69h", LeftRightMargins},
      {"\x1b[?" + late + "1001;1005;1015;1007h", HighlightMouse | Utf8Mouse | UrxvtMouse | AlternateScroll},
      // A string ends at any ESC, which starts the next sequence.
      {"\x1b]0;x\x1b[?5h\x07", ReverseVideo},
      {"\x1bPx\x1b[?12h\x1b\\", CursorBlink},
      {"\x1b_x\x1b[5 q", CursorShape | CursorBlink},
      {"\x1b^x\x1b[>4;2m\x1b\\", ModifiedKeys},
      {"\x1bXx\x1b]11;black\x07", BackgroundColour},
      // An OSC cut by an ESC may have been taken.
      {"\x1b]11;black\x1b[m", BackgroundColour},
      // UTF-8-encoded C1 controls, also inside strings.
      {"\xc2\x9b?5h", ReverseVideo},
      {"\xc2\x9d" "11;black\xc2\x9c", BackgroundColour},
      {"\x1b]0;x\xc2\x9c\x1b[?69h", LeftRightMargins},
      {"\x1bPx\xc2\x9c\xc2\x9b>1u", KeyboardProtocol},
      // Other characters stay text: 0xC2 0xA0, 0xE2 0x9B 0x80.
      {"\xc2\xa0?5h\xe2\x9b\x80?5h", {}},
      // A number too long to keep may be any.
      {"\x1b[?4294967301h", kEveryMode},
      {"\x1b[?1;" + std::string(300, '7') + "h", kEveryMode},
      {"\x1b[?4294967301l", kEveryMode},
      // A C1 control inside a CSI: one terminal skips it and acts.
      {"\x1b[>4;2\xc2\x9cm", ModifiedKeys},
      {"\x1b[>1\x9cu", KeyboardProtocol},
      {"\x1b[?5\xc2\x9b" "h", ReverseVideo},
      {"\x1b[?1;5\x9d\x07h", ReverseVideo | EveryColour},
      // tmux takes no C1 control in either form: it skips both inside a CSI
      // and acts on it, where the others drop it or start another.
      {"\x1b[>\xc2\x9b\x9bt", TitleModes},
      // ESC X: one terminal opens nothing.
      {"\x1bXx\xc2\x9b>1u", KeyboardProtocol},
      // An OSC a terminal reads on through an ESC, and past an ST.
      {"\x1b]00\x1b" "11;5\x07", BackgroundColour},
      {"\x1b]11;\"\x9c>h$;mH\x1b\\", BackgroundColour | CursorColour},
      // An OSC kitty reads on through two ESCs, a second opened where
      // others end the first: the palette, in kitty's reading.
      {"\x1b]\xc2\x9c\x1b]4;\x1b" "1;1;1;1;\xc2\x9c", PaletteColours},
      // kitty reads the OSC on through the ESC to the BEL, then "c" as text;
      // xterm ends it at the ESC and resets there (ESC BEL c).
      {"\x1b[?1049h\x1b]\x1b\x07" "c", child_setting("?1049"), true},
      // After the ESC that ends a DCS, kitty takes the byte after a CAN as
      // the final: what follows is not followed.
      {"\x1bPx\x1b\x18[?5h", kEveryChildSetting, true},
      // An ESC inside an escape sequence or a CSI: xterm reads a new
      // sequence, kitty drops both and reads on as text. A third ESC starts
      // one both read.
      {"\x1b[?1049h\x1b\x1b" "c", child_setting("?1049"), true},
      {"\x1b[?1049h\x1b[\x1b" "c", child_setting("?1049"), true},
      {"\x1b[?1049h\x1b(\x1b" "c", child_setting("?1049"), true},
      {"\x1b[?1049h\x1b[1\x1b[?1049l", child_setting("?1049"), true},
      {"\x1b[?1049h\x1b[$\x1b" "c", child_setting("?1049"), true},
      {"\x1b[?3h\x1b[?\x1b[?3l", child_setting("?3")},
      // kitty reads a CSI on past a byte that is not UTF-8, so an ESC after
      // it is inside the CSI there; a character ends the CSI in both.
      {"\x1b[?47h\x1b[>\xff\x1b" "c", child_setting("?47"), true},
      {"\x1b[?1049h\x1b[?\xe2\x9c\x1b" "c", child_setting("?1049"), true},
      {"\x1b[?3h\x1b\x1b\x1b[?3l", {}},
      {"\x1b\x1b]11;black\x07", EveryColour},
      {"\x1b%@", OtherCharacterSet},
      {"\x1b G", EightBitControls},
      {"\x1b[62;0\"p", EightBitControls | ConformanceLevel},
      // G1 to G3 in either size, the GR shifts, the single shifts in every
      // form, DECSCA; LS2 and LS3 and G0 the end puts back always.
      {"\x1b)0\x1b-A", G1Set},
      {"\x1b*0\x1b.A", G2Set},
      {"\x1b+0\x1b/A", G3Set},
      {"\x1b(%5", G1Set | G2Set | G3Set},
      {"\x1b~", RightShift},
      {"\x1b}\x1b|", RightShift},
      {"\x1bn\x1bo\x1b(0\x0e", {}},
      {"\x1bN", SingleShift},
      {"\x1bO", SingleShift},
      {"\x8e", SingleShift},
      {"\xc2\x8f", SingleShift},
      {"\x1b[1\"q", ProtectionAttribute},
      {"\x1bVP\x1bW", ProtectionAttribute},
      {"\x1b[61\"p", ConformanceLevel | EightBitControls},
      // The size: DECSCPP, DECSLPP, in cells and pixels; not the other
      // window operations, nor a report.
      {"\x1b[132$|", ColumnsPerPage},
      {"\x1b[8;20;60t", WindowSize},
      {"\x1b[36t", WindowSize},
      {"\x1b[4;400;600t", WindowSize},
      {"\x1b[18t\x1b[14t\x1b[1t", {}},
      // An operation too long to keep may be any, full screen too.
      {"\x1b[" + zeros + "4294967297t", WindowSize | FullScreen},
      // Full screen, which xterm takes without window operations, and its
      // toggle.
      {"\x1b[10;1t", FullScreen},
      {"\x1b[10;2t", FullScreen},
      // XTSMTITLE; XTRMTITLE is the reset.
      {"\x1b[>0;1t", TitleModes},
      {"\x1b[>0;1T", {}},
      {"\x1b[?2l", Vt52Mode},
      {"\x1b[3g", TabStops},
      {"\x1bH", TabStops},
      {"\xc2\x88", TabStops},
      // kitty reads a CSI on past a byte that is not UTF-8, opens one at a
      // CSI control where it read the sequence as text, skips a raw CSI
      // control: it reads an ESC fewer or more as a sequence's end, so the
      // APC introducer after it is text there, the HTS a control.
      {"\x1b\x1b[\xc2\x9b\x1b_\xc2\x88", TabStops},
      {"\x1b[1\x9b\x1b_\xc2\x88", TabStops},
      {"\x1bX\x9b\x1b\x1b_\xc2\x88", TabStops},
      {"\x9b\x98\x1b\x1b_\xc2\x88", TabStops},
      {"\x1b[\xff\xc2\x9b\x1b[=\x1b_\xc2\x88", TabStops},
      // kitty drops the CSI it read on at an encoded OSC, so the ESC after
      // it starts a sequence there too, which the second ESC ends.
      {"\x1b[\x9d\xc2\x9d\x1b\x1b_\xc2\x88", TabStops | EveryColour},
      // kitty opens a DCS at its UTF-8 control where it read the CSI as
      // text, and ends it at the ESC that starts a CSI here; the second ESC
      // ends that CSI there and starts nothing.
      {"\x1b\x1b[\xc2\x90\xc2\x9b\x1b[\x1b_\xc2\x88", TabStops},
      // Inside the CSI it reads like this one, kitty drops the CSI at the
      // DCS control and opens nothing: the CSI control opens one there as
      // here, whose ESC it drops.
      {"\x1b[\xc2\x90\xc2\x9b\x1b_\xc2\x88", TabStops},
      {"\x1b[\xc2\x90x\xc2\x9b\x1b_\xc2\x88", TabStops},
      {"\x1b[\xc2\x90\xc2\x9b\x1b\x1b_\xc2\x88", {}},
      // A raw CSI control kitty skips inside the CSI it read on.
      {"\x1b[\xff\x9b\x1b_\xc2\x88", TabStops},
      // kitty drops an escape sequence or a CSI at a DEL, also the CSI it
      // read on past a byte that is not UTF-8.
      {"\x1b\x7f_\xc2\x88", TabStops},
      {"\x1b[\x7f\x1b\x1b_\xc2\x88", TabStops},
      {"\x1b[\xff\x7f\x1b\x1b_\xc2\x88", TabStops},
      // kitty ends an escape sequence at a C0 control inside it; xterm acts
      // on the control and reads the sequence on.
      {"\x1b\r_\xc2\x88", TabStops},
      {"\x1b\a_\xc2\x88", TabStops},
      // Where both terminals drop the CSI at the control, the APC opens.
      {"\x1b[1\xc2\x9b\x1b_\xc2\x88", {}},
      {"\x1b[?1036;1039;67h", child_setting("?1036") | child_setting("?1039") | child_setting("?67")},
      {"\x1b[>4294967300;2m", EveryModifyKeys},
      {"\x1b[>70000;2m\x1b[>3;2m", EveryModifyKeys},
      {"\x1b]4294967307;black\x07", EveryColour},
      // Every ANSI mode but IRM, which the end resets always; one past the
      // parameters kept may be any, and so any private mode in kitty.
      {"\x1b[2h", child_setting("CSI 2 h")},
      {"\x1b[12l\x1b[0020;4h", child_setting("CSI 12 l") | child_setting("CSI 20 h")},
      {"\x1b[" + late + "2h", EveryAnsiMode | kEveryMode},
      {"\x1b[?2h\x1b[?12;20$p", {}},
      // kitty reads ANSI mode 32 n as private mode n.
      {"\x1b[160h\x1b[32h\x1b[64l", ReverseVideo | Vt52Mode},
      {"\x1b[33568h", child_setting("?1049")},
      // Every XTMODKEYS resource, set, disabled or put back.
      {"\x1b[>1;3m\x1b[>2;3m", child_setting("CSI > 1 m") | child_setting("CSI > 2 m")},
      {"\x1b[>0n", child_setting("CSI > 0 m")},
      {"\x1b[>n", child_setting("CSI > 2 m")},
      {"\x1b[>m\x1b[?4m", {}},
      // Every OSC colour, and the colour stack pops of kitty and xterm.
      {"\x1b]5;0;red\x07", child_setting("OSC 5")},
      {"\x1b]13;red;blue\x07", child_setting("OSC 13") | child_setting("OSC 14")},
      {"\x1b]17;red;blue;green\x07", child_setting("OSC 17") | child_setting("OSC 18") | child_setting("OSC 19")},
      {"\x1b]30101\x1b\\", EveryColour},
      {"\x1b]30001\x1b\\", {}},
      {"\x1b[#Q", EveryColour},
      // The rest of the private modes; a function-key mode resets the others.
      {"\x1b[?1034l\x1b[?1010;38h", child_setting("?1034") | child_setting("?1010") | child_setting("?38")},
      {"\x1b[?1061h", FunctionKeyModes},
      // DECCOLM's reset clears tmux's screen: only a set counts.
      {"\x1b[?3l", {}},
      {"\x1b[?40;3h", child_setting("?40") | child_setting("?3")},
      // Set and put back by the child: its reset again would clear tmux's screen.
      {"\x1b[?3h\x1b[?3l", {}},
      {"\x1b[?3l\x1b[?3h", child_setting("?3")},
      {"\x1b[?1061l\x1b[?1046l", child_setting("?1061") | child_setting("?1046")},
      // XTSAVE changes nothing; XTRESTORE may bring back either state of
      // each mode it names, any mode when it names none.
      {"\x1b[?5;1036;1049s", {}},
      {"\x1b[?5;1036r", ReverseVideo | child_setting("?1036")},
      {"\x1b[?" + late + "1036r", child_setting("?1036")},
      {"\x1b[?r", kEveryMode},
      {"\x1b[?70000r", kEveryMode},
      {"\x1b]4294967307;?\x07", {}},
  };
  for (const auto& c : cases) {
    OutputScanner whole;
    whole.scan(c.output);
    EXPECT_EQ(whole.settings_at_end(), c.expected) << escape_debug(c.output);
    if (c.screen_unknown) {
      EXPECT_TRUE(whole.screen_unknown) << escape_debug(c.output);
    }
    OutputScanner bytes;
    for (char b : c.output) bytes.scan(std::string_view(&b, 1));
    EXPECT_EQ(bytes.settings_at_end(), c.expected) << escape_debug(c.output);
  }
}

struct SpliceCase {
  const char* name;
  bool capture;
  bool force;
  std::vector<std::string> before;  // earlier chunks, spliced the same way
  std::string chunk;
  std::string added;  // what the splice writes after the chunk's own bytes
};

TEST(OutputSplice, MouseModeCuts) {
  const SpliceCase cases[] = {
      {"alternate screen without mouse", true, false, {}, "\x1b[?1049h", "\x1b[?1003l\x1b[?1006l"},
      {"child mouse", true, false, {}, "\x1b[?1000;1006h", "\x1b[?1003l\x1b[?1006l\x1b[?1006h\x1b[?1000h"},
      {"child already active", true, false, {"\x1b[?1000;1006h"}, "\x1b[?1002h", ""},
      {"child mouse off", true, false, {"\x1b[?1000;1006h"}, "\x1b[?1000l",
       "\x1b[?1003l\x1b[?1006l\x1b[?1006h\x1b[?1003h"},
      {"forced", true, true, {}, "\x1b[?1000h", "\x1b[?1003l\x1b[?1006l\x1b[?1006h\x1b[?1003h"},
      {"forced 1016", true, true, {}, "\x1b[?1000;1016h", "\x1b[?1003l\x1b[?1006l\x1b[?1016h\x1b[?1003h"},
      {"no capture", false, false, {}, "\x1b[?1000h", ""},
      {"other private modes", true, false, {}, "\x1b[?25h", ""},
      {"restored child mouse", true, false, {"\x1b[?1000;1006h\x1b[?1000;1006s", "\x1b[?1000;1006l"},
       "\x1b[?1000;1006r", "\x1b[?1003l\x1b[?1006l\x1b[?1006h\x1b[?1000h"},
      {"restored child mouse off", true, false, {"\x1b[?1000s\x1b[?1000h"}, "\x1b[?1000r",
       "\x1b[?1003l\x1b[?1006l\x1b[?1006h\x1b[?1003h"},
  };
  for (const auto& c : cases) {
    OutputScanner s;
    OutputSplice last;
    bool active = false;
    auto splice = [&](const std::string& chunk) {
      last = OutputSplice{};
      last.chunk = chunk;
      last.capture = c.capture;
      last.force = c.force;
      last.child_mouse_active = active;
      s.scan_with_cuts(chunk, last);
      last.finish();
      active = last.child_mouse_active;
    };
    for (const auto& b : c.before) splice(b);
    splice(c.chunk);
    EXPECT_EQ(last.output, c.chunk + c.added) << c.name;
  }
}

TEST(OutputSplice, MouseCutLandsRightAfterTheChildsSequence) {
  OutputScanner s;
  OutputSplice sp;
  sp.capture = true;
  const std::string chunk = "a\x1b[?1049hb";
  sp.chunk = chunk;
  s.scan_with_cuts(chunk, sp);
  sp.finish();
  EXPECT_EQ(sp.output, "a\x1b[?1049h\x1b[?1003l\x1b[?1006lb");
  EXPECT_TRUE(sp.child_mouse_active);
}

TEST(OutputSplice, SyncEnds) {
  OutputScanner s;
  OutputSplice one;
  const std::string chunk = "ab\x1b[?25;2026lc";
  one.chunk = chunk;
  s.scan_with_cuts(chunk, one);
  one.finish();
  EXPECT_EQ(one.output, chunk);
  ASSERT_EQ(one.patches.size(), 1u);
  EXPECT_EQ(one.patches[0], (SyncPatch{"\x1b[?25l", 2, 13}));
  EXPECT_FALSE(one.sync_end_unpatched);

  OutputSplice plain;
  const std::string end = "\x1b[?2026l";
  plain.chunk = end;
  s.scan_with_cuts(end, plain);
  EXPECT_EQ(plain.patches, (std::vector<SyncPatch>{{std::nullopt, 0, 8}}));

  OutputSplice first, second;
  const std::string a = "\x1b[?20", b = "26l";
  first.chunk = a;
  second.chunk = b;
  s.scan_with_cuts(a, first);
  s.scan_with_cuts(b, second);
  second.finish();
  EXPECT_TRUE(second.patches.empty());
  EXPECT_TRUE(second.sync_end_unpatched);
  EXPECT_EQ(second.output, b);
}

TEST(OutputSplice, PendingClearWaitsForASafeBoundary) {
  struct Case {
    std::string before;  // scanned before the clear is asked for
    std::string chunk;
    std::string output;
    std::vector<std::size_t> points;
  };
  const std::string clear(OutputSplice::kClear);
  const Case cases[] = {
      {"", "ab", clear + "ab", {0}},
      {"\x1b[", "1mX", "1m" + clear + "X", {2}},
      {"\xe2\x9c", "\x9cZ", "\x9c" + clear + "Z", {1}},
      {"\x1b]0;", "t\x07", "t\x07" + clear, {2}},
      {"\x1b]0;", "t", "t", {}},
      {"\x1bP", "q\x1b\\", "q\x1b\\" + clear, {3}},
  };
  for (const auto& c : cases) {
    OutputScanner s;
    s.scan(c.before);
    s.clear_pending[0] = true;
    OutputSplice sp;
    sp.chunk = c.chunk;
    s.scan_with_cuts(c.chunk, sp);
    sp.finish();
    EXPECT_EQ(sp.output, c.output) << escape_debug(c.before + c.chunk);
    EXPECT_EQ(sp.clear_points, c.points);
    EXPECT_EQ(s.screen_cleared, !c.points.empty());
  }
  OutputScanner s;
  s.clear_pending[1] = true;  // waits for the alternate screen
  EXPECT_FALSE((s.scan("x"), s.screen_cleared));
  s.scan("\x1b[?1049h");
  EXPECT_TRUE(s.screen_cleared);
  EXPECT_FALSE(s.clear_pending[1]);
}

// VT52 mode as xterm reads it (measured): entered with CSI ? 2 l, left only
// with ESC <; there ESC and one byte is a sequence (ESC [ too) and ESC Y
// takes the next two bytes whatever they are. A terminal without it (kitty,
// tmux) never enters it.
TEST(OutputScanner, FollowsVt52ModeWhereTheTerminalHasIt) {
  struct Case {
    std::vector<std::string> chunks;
    bool vt52;
  };
  const Case cases[] = {
      {{"\x1b[?2l"}, true},
      {{"\x1b[?1;2l"}, true},
      {{"\x1b[?2lA\x1b<B"}, false},
      {{"\x1b[?2l\x1b", "<"}, false},
      // A CSI is no sequence there: its parameters and final are text.
      {{"\x1b[?2l\x1b[?2h"}, true},
      {{"\x1b[?2l\x1b[<"}, true},
      {{"\x1b[?2l\x1b" "c"}, true},
      // ESC Y's row and column, an ESC, a CR or a '<' among them.
      {{"\x1b[?2l\x1bY\x1b<"}, true},
      {{"\x1b[?2l\x1bY", "\x1b", "<"}, true},
      {{"\x1b[?2l\x1bY%\r\x1b<"}, false},
      {{"\x1b[?2l\x1bY<<\x1b<"}, false},
      {{"\x1b[?2l\x1bY\x7f%Z\x1b<"}, false},
      // A control inside an escape acts; the escape reads on.
      {{"\x1b[?2l\x1b\r<"}, false},
      {{"\x1b[?2l\x1b\x1b<"}, false},
      {{"\x1b[?2h"}, false},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const bool exists : {true, false}) {
      OutputScanner s;
      s.vt52_exists = exists;
      for (const std::string& chunk : c.chunks) {
        s.scan(chunk);
        what += escape_debug(chunk) + " | ";
      }
      EXPECT_EQ(s.vt52, c.vt52 && exists) << what;
    }
  }
}

// A clear the session owes would print as text in VT52 mode: it waits for
// the mode's end.
TEST(OutputScanner, APendingClearWaitsForVt52ModesEnd) {
  OutputScanner s;
  s.scan("\x1b[?2l");
  s.clear_pending[0] = true;
  OutputSplice sp;
  const std::string chunk = "ab\x1b<c";
  sp.chunk = chunk;
  s.scan_with_cuts(chunk, sp);
  sp.finish();
  EXPECT_EQ(sp.clear_points, std::vector<std::size_t>{4});
  EXPECT_FALSE(s.vt52);
}

}  // namespace
}  // namespace vantok::overlay
