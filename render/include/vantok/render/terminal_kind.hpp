#pragma once
// Which terminal the program runs in, where terminals do things their own
// way that no query tells (how a resize lays the screen out, which edits they
// read alike). A terminal not told apart is Unknown and gets the reading
// that loses nothing. Every fact of a kind is a switch over all of them, so
// a kind added later is named by the build wherever it is missing.

#include <cstdint>
#include <functional>

#include "vantok/render/cluster_widths.hpp"

namespace vantok::render {

enum class TerminalKind : std::uint8_t { Unknown, Tmux, Kitty, Xterm, Count };

// The kind a probe measured `widths` on (its emoji and jamo layout tells
// these apart), else the one the environment names, else Unknown. `env`
// looks a variable up: null when unset.
TerminalKind terminal_kind_of(const ClusterWidths& widths, const std::function<const char*(const char*)>& env);

// The kind the process environment names.
TerminalKind terminal_kind_of_environment();

// On a resize the terminal blanks the lines from the last prompt mark (OSC
// 133;A) above the cursor down, for their owner to draw again, instead of
// laying them out anew (kitty, measured).
constexpr bool blanks_from_prompt_mark(TerminalKind kind) {
  switch (kind) {
    case TerminalKind::Kitty: return true;
    case TerminalKind::Unknown:
    case TerminalKind::Tmux:
    case TerminalKind::Xterm:
    case TerminalKind::Count: return false;
  }
  return false;
}

// A narrower window wraps the screen's lines again, so that a line written
// to the old width may take several (every terminal not told apart is taken
// to); xterm cuts them instead (measured).
constexpr bool rewraps_on_resize(TerminalKind kind) {
  switch (kind) {
    case TerminalKind::Xterm: return false;
    case TerminalKind::Unknown:
    case TerminalKind::Tmux:
    case TerminalKind::Kitty:
    case TerminalKind::Count: return true;
  }
  return true;
}

// A taller window takes lines back from the scrollback above the screen,
// moving the screen's lines and the cursor down with them, but not the
// position DECSC saved (xterm and tmux, measured); kitty adds the lines
// below.
constexpr bool brings_lines_back_when_taller(TerminalKind kind) {
  switch (kind) {
    case TerminalKind::Kitty: return false;
    case TerminalKind::Unknown:
    case TerminalKind::Tmux:
    case TerminalKind::Xterm:
    case TerminalKind::Count: return true;
  }
  return true;
}

}  // namespace vantok::render
