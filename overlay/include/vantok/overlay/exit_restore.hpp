#pragma once
// The bytes that put the user's terminal back at the end of a session.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantok/overlay/child_settings.hpp"
#include "vantok/overlay/output_scanner.hpp"

namespace vantok::overlay {

// The user's title and icon kept on the terminal's title stack while a
// child may change them (xterm and kitty alike; a pop of an empty stack
// changes nothing), and taken back.
inline constexpr std::string_view kTitleSave = "\x1b[22;0t";
inline constexpr std::string_view kTitleRestore = "\x1b[23;0t";

// What the restore at the end depends on.
struct ExitRestore {
  // The scrollback view stands on the session's alternate screen.
  bool view_shown = false;
  // The session runs on an alternate screen of its own.
  bool host_alternate = false;
  // The child is on its alternate screen.
  bool child_alternate = false;
  // The child may have switched screens where the scanner could not tell.
  bool screen_unknown = false;
  ChildSettingBits settings_changed{};  // the scanner's
  // What the terminal said before the session of the modes the end puts back.
  SettingsBefore before{};
  // The cursor ends off column 0: a fresh line follows.
  bool fresh_line = false;
  std::uint8_t title_pushes = 0;  // the scanner's
  std::array<std::uint8_t, 2> keyboard_pushes{};  // the scanner's
  std::uint8_t keyboard_screens = 0;  // the scanner's
  // Where the cursor stands on the primary screen, 1-based, 0 when unknown:
  // resetting origin mode homes the cursor, which then goes back there.
  std::uint16_t cursor_row = 0;
  std::uint16_t cursor_column = 0;
  // The terminal's width, across which the tab stops are put back; 0 when
  // unknown (80 is assumed).
  std::uint16_t columns = 0;
  // The size at the start, which a size the child set goes back to; 0 when
  // unknown (DECSCPP's 80 columns serve).
  std::uint16_t start_columns = 0;
  std::uint16_t start_rows = 0;
  // The session kept the user's title and icon on the terminal's title
  // stack at the start: the end takes them back.
  bool title_saved = false;
  // The session marked lines as prompts, which kitty would blank from on a
  // later resize: the end's line is marked as output, which stops its search.
  bool prompts_marked = false;
  friend bool operator==(const ExitRestore&, const ExitRestore&) = default;
};

// What the child's output, as `scanner` read it, leaves the end to put back;
// the rest is the session's to fill in.
ExitRestore exit_restore_from(const OutputScanner& scanner);

// Whatever string or sequence the child left open ended first (in kitty a
// CAN ends none), then every row of `kChildSettings` in its phase: mouse,
// focus and colours back; the modes a child may leave behind reset, the
// titles and keyboard protocol entries it pushed popped on the screen it
// pushed them on, the cursor kept where it stood through a visit to the
// other screen; the plain rendition and the cursor at the start of a line. `exit_bytes` are the
// handler's own, written before the screens are left.
void append_exit_restore(const ExitRestore& state, std::string_view exit_bytes, std::string& out);

// The tab stops are put back up to this column; a wider terminal keeps none
// past it. It bounds the longest end, which the signal registration holds.
inline constexpr std::uint16_t kTabStopColumns = 512;
// The longest exit bytes a handler may have (six image deletions and one
// of a range of ids).
inline constexpr std::size_t kLongestHandlerExit = 6 * 31 + 42;

// The state whose end is the longest: every setting, a full title stack,
// 255 keyboard entries per screen, the widest cursor position and tab stops.
// Every answer written back at its longest.
inline constexpr SettingsBefore kLongestSettingsBefore = [] {
  SettingsBefore out;
  while (out.conformance.push('x')) {
  }
  while (out.cursor_style.push('x')) {
  }
  while (out.special_colours.push('x')) {
  }
  return out;
}();

inline constexpr ExitRestore kLongestExitRestore{.view_shown = true,
                                                 .child_alternate = true,
                                                 .screen_unknown = true,
                                                 .settings_changed = kEveryChildSetting,
                                                 .before = kLongestSettingsBefore,
                                                 .fresh_line = true,
                                                 .title_pushes = OutputScanner::kTitleStack,
                                                 .keyboard_pushes = {255, 255},
                                                 .keyboard_screens = 3,
                                                 .cursor_row = 65535,
                                                 .cursor_column = 65535,
                                                 .columns = 65535,
                                                 .start_columns = 65535,
                                                 .start_rows = 65535,
                                                 .title_saved = true,
                                                 .prompts_marked = true};

}  // namespace vantok::overlay
