#pragma once
// The record of the terminal modes an event-loop run switched on, so that
// every way out switches them off again: normally, on errors, when unwinding
// and, through `SignalRestore`, when a signal ends the process.

#include <cstdint>
#include <optional>

#include "vantok/render/error.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/raw_mode.hpp"
#include "vantok/render/signal_restore.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::render {

struct HeldKeyboardPush;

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

// What a guard enters and leaves, in the order it enters them.
enum class GuardedMode : std::uint8_t {
  // The rendition goes back to the terminal's default on the way out.
  Pen,
  AltScreen,
  Raw,
  BracketedPaste,
  Mouse,
  Focus,
  HiddenCursor,
  Keyboard,
  // Inline: no line wraps at the right edge. A frame the terminal takes in
  // after its window got narrower (a resize while it had not read all of
  // it yet) is cut at the edge instead of wrapping and scrolling the lines
  // above it away from where the next frame finds them.
  NoWrap,
  Count,  // not a mode: the number of modes above
};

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
  // Puts raw input back, the one mode kept in the attributes (the shell may
  // have changed them), after a continue that left the other modes entered.
  std::expected<void, IoError> reenter_raw();
  // Switches off what was switched on, the keyboard protocol first and the
  // alternate screen last; a failing step is logged and the others still
  // run. Later calls do nothing.
  void restore();

  // Inline: the frame's lines below the cursor while it waits on the
  // frame's first line (none while it does not); a signal moves past them
  // and marks the frame as kept before it ends the line.
  void set_inline_lines_below_cursor(std::optional<std::uint16_t> lines);

  bool cursor_hidden() const { return holds(GuardedMode::HiddenCursor); }
  bool mouse_capture() const { return holds(GuardedMode::Mouse); }
  bool raw_mode() const { return holds(GuardedMode::Raw); }
  bool alt_screen() const { return holds(GuardedMode::AltScreen); }
  bool focus_events() const { return holds(GuardedMode::Focus); }
  // The terminal confirmed the keyboard protocol with event types: key
  // releases and repeats will arrive.
  bool key_releases() const { return key_releases_; }

 private:
  explicit TerminalGuard(Terminal& terminal);
  bool holds(GuardedMode mode) const;
  // Writes the mode's bytes and records it.
  std::expected<void, IoError> enter_mode(GuardedMode mode);
  std::expected<void, IoError> enter_keyboard_protocol();
  // Takes over the push a probe made for this start, with the screen and
  // the raw input it entered.
  std::expected<void, IoError> take_keyboard_protocol(HeldKeyboardPush pushed, bool alt_screen);
  // After the keyboard protocol's pop: reads the release reports still on
  // their way, while the input is raw.
  void read_key_releases();
  // What a signal has to write to undo the modes entered so far.
  void arm_signal_restore();

  Terminal* terminal_;
  SignalRestore signal_restore_;
  std::optional<RawMode> raw_;
  // Bits of `GuardedMode`, raw mode apart: `raw_` holds it.
  std::uint16_t held_ = 0;
  bool key_releases_ = false;
  bool inline_viewport_ = false;
  std::optional<std::uint16_t> inline_lines_below_cursor_;
};

}  // namespace vantok::render
