#pragma once
// The record of the terminal modes an event-loop run switched on, so that
// every way out switches them off again: normally, on errors, when unwinding
// and, through `SignalRestore`, when a signal ends the process.

#include <cstdint>
#include <optional>

#include "vantok/render/error.hpp"
#include "vantok/render/raw_mode.hpp"
#include "vantok/render/signal_restore.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::render {

// The modes to enter, in the order of a render builder's fields.
struct TerminalModes {
  bool raw_mode = false;
  bool alt_screen = false;
  bool mouse_capture = false;
  bool hide_cursor = false;
  // Asks for the progressive keyboard protocol (key releases and repeats);
  // needs raw mode, since the terminal answers on the input.
  bool keyboard_enhancement = false;
  bool focus_events = false;
  // An inline viewport: a signal that takes the terminal leaves the cursor
  // on a fresh line below it, as a normal end does.
  bool inline_viewport = false;
};

// The bytes of the mode commands.
namespace mode_sequence {
inline constexpr std::string_view ENTER_ALT_SCREEN = "\x1b[?1049h";
inline constexpr std::string_view CLEAR_SCREEN = "\x1b[2J";
inline constexpr std::string_view BRACKETED_PASTE_ON = "\x1b[?2004h";
inline constexpr std::string_view MOUSE_ON = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
inline constexpr std::string_view FOCUS_ON = "\x1b[?1004h";
inline constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
// Disambiguated keys, event types, alternate keys, every key as a sequence.
inline constexpr std::string_view KEYBOARD_PUSH = "\x1b[>15u";
inline constexpr std::string_view KEYBOARD_POP = "\x1b[<u";
inline constexpr std::string_view FOCUS_OFF = "\x1b[?1004l";
inline constexpr std::string_view BRACKETED_PASTE_OFF = "\x1b[?2004l";
inline constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
inline constexpr std::string_view MOUSE_OFF = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
inline constexpr std::string_view LEAVE_ALT_SCREEN = "\x1b[?1049l";
}  // namespace mode_sequence

class TerminalGuard {
 public:
  // Enters the modes in order; on a failure the modes entered so far are
  // left again and the result is `TerminalSetup` with the failing step's error.
  static RenderResult<TerminalGuard> enter(Terminal& terminal, const TerminalModes& modes);

  TerminalGuard(TerminalGuard&& other) noexcept;
  TerminalGuard& operator=(TerminalGuard&&) = delete;
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;
  ~TerminalGuard() { restore(); }

  // Enters again every mode this guard holds, in the order `enter` used,
  // after a stop left them (the alternate screen comes back cleared).
  std::expected<void, IoError> resume();
  // Switches off what was switched on, in reverse order; a failing step is
  // logged and the others still run. Later calls do nothing.
  void restore();

  bool cursor_hidden() const { return cursor_hidden_; }
  bool mouse_capture() const { return mouse_capture_; }
  bool raw_mode() const { return raw_.has_value(); }
  bool alt_screen() const { return alt_screen_; }
  bool bracketed_paste() const { return bracketed_paste_; }
  bool focus_events() const { return focus_events_; }
  // The terminal confirmed the keyboard protocol with event types: key
  // releases and repeats will arrive.
  bool key_releases() const { return key_releases_; }

 private:
  explicit TerminalGuard(Terminal& terminal);
  std::expected<void, IoError> run(std::string_view command, bool& flag);
  std::expected<void, IoError> enter_keyboard_protocol();
  // What a signal has to write to undo the modes entered so far.
  void arm_signal_restore();

  Terminal* terminal_;
  SignalRestore signal_restore_;
  std::optional<RawMode> raw_;
  bool cursor_hidden_ = false;
  bool mouse_capture_ = false;
  bool alt_screen_ = false;
  bool bracketed_paste_ = false;
  bool focus_events_ = false;
  bool keyboard_pushed_ = false;
  bool key_releases_ = false;
  // The rendition goes back to the terminal's default on the way out.
  bool pen_reset_ = false;
  bool inline_viewport_ = false;
};

}  // namespace vantok::render
