#pragma once
// The modes the session itself sets on the user's terminal, a row each with
// the bytes that switch it on and off. They go on in the table's order and
// off in the reverse order, on every way out: a new mode is a new row.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "vantok/overlay/child_settings.hpp"
#include "vantok/render/mode_sequence.hpp"

namespace vantok::overlay {

// The session option that sets a row.
enum class SessionModeOption : std::uint8_t { AltScreen, MouseCapture };

// The rows a session sets: a bit per option.
using SessionModeOptions = std::uint8_t;

constexpr SessionModeOptions session_modes_of(bool alt_screen, bool mouse_capture) {
  return static_cast<SessionModeOptions>((alt_screen ? 1u << unsigned(SessionModeOption::AltScreen) : 0u) |
                                         (mouse_capture ? 1u << unsigned(SessionModeOption::MouseCapture) : 0u));
}

// Which rows a write takes.
enum class SessionModeRows : std::uint8_t {
  Every,
  Screen,  // the rows that choose the screen the session draws on
  Others,
};

struct SessionModeRow {
  SessionModeOption option;
  // Chooses the screen the session draws on: on before the start's clear.
  bool screen;
  std::string_view on;
  std::string_view off;
};

inline constexpr std::array kSessionModes = {
    SessionModeRow{SessionModeOption::AltScreen, true, render::mode_sequence::ENTER_ALT_SCREEN,
                   render::mode_sequence::LEAVE_ALT_SCREEN},
    // In render's mouse order: the report encoding before the tracking.
    SessionModeRow{SessionModeOption::MouseCapture, false, render::mode_sequence::MOUSE_SGR_REPORTS_ON,
                   render::mode_sequence::MOUSE_SGR_REPORTS_OFF},
    SessionModeRow{SessionModeOption::MouseCapture, false, render::mode_sequence::MOUSE_MOTION_ON,
                   render::mode_sequence::MOUSE_MOTION_OFF},
};

constexpr bool session_mode_taken(const SessionModeRow& row, SessionModeOptions options, SessionModeRows rows) {
  if ((options >> unsigned(row.option) & 1u) == 0) return false;
  return rows == SessionModeRows::Every || row.screen == (rows == SessionModeRows::Screen);
}

// A mode whose state the terminal keeps for the session while the option is
// on: every screen mode reports the one screen shown, and the session
// rewrites every mouse mode and report encoding. A child asking for such a
// mode is answered by the session with what the child left. The bit of the
// mode in `SessionModeBits`, none for another mode.
constexpr SessionModeBits session_option_covers(SessionModeOption option, unsigned mode) {
  const bool screen = option == SessionModeOption::AltScreen;
  for (std::size_t i = 0; i < kSessionAnsweredModes.size(); ++i) {
    if (kSessionAnsweredModes[i] == mode && (i < kSessionScreenModeCount) == screen) {
      return static_cast<SessionModeBits>(1u << i);
    }
  }
  return 0;
}

inline void append_session_modes_on(SessionModeOptions options, SessionModeRows rows, std::string& out) {
  for (const SessionModeRow& row : kSessionModes) {
    if (session_mode_taken(row, options, rows)) out += row.on;
  }
}

inline void append_session_modes_off(SessionModeOptions options, SessionModeRows rows, std::string& out) {
  for (auto row = kSessionModes.rbegin(); row != kSessionModes.rend(); ++row) {
    if (session_mode_taken(*row, options, rows)) out += row->off;
  }
}

}  // namespace vantok::overlay
