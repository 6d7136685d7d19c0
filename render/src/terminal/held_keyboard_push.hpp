#pragma once
// The keyboard flags a probe pushed in its exchange for the event loop that
// follows, with the raw input it kept on since: a key the terminal already
// sends in its new encoding is never echoed, and a signal pops the flags
// again. The loop's start takes them, once; a push nobody took is popped
// when managed input ends and when the process exits.

#include <cstdint>
#include <optional>
#include <string>

#include "vantok/render/raw_mode.hpp"
#include "vantok/render/signal_restore.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::render {

struct HeldKeyboardPush {
  // The input as it was before the probe, raw until restored.
  RawMode raw;
  // Pops the flags and restores the input when a signal ends the process;
  // the taker keeps it until its own restore covers both.
  SignalRestore on_signal;
  // The flags before the push, absent when the terminal gave none before
  // its device attributes: it does not speak the protocol.
  std::optional<std::uint16_t> before;
  // The flags after the push.
  std::optional<std::uint16_t> confirmed;
  // Made on the alternate screen, which the exchange entered for it.
  bool alt_screen = false;
};

namespace held_keyboard_push {

// Holds `push` for the terminal. A push held before is dropped first.
void hold(const Terminal& terminal, HeldKeyboardPush push);
bool holds(int input_fd);
// The push held for the terminal on `input_fd` on that screen, once; the
// taker pops it.
std::optional<HeldKeyboardPush> take(int input_fd, bool alt_screen);
// What undoes a push (on the alternate screen: and leaves it).
std::string undoing(bool alt_screen);
// Pops a push nobody took and gives the input back.
void drop();

}  // namespace held_keyboard_push
}  // namespace vantok::render
