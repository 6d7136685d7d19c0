/*
 * Parks at most one keyboard push in a mutex-guarded static until it is taken or undone. `hold`
 * undoes an earlier push before storing the new one, `take` moves it out without undoing it, and
 * `drop` undoes whatever is left.
 */
#include "terminal/held_keyboard_push.hpp"

#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include "terminal/input_identity.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/posix_io.hpp"

namespace vantok::render::held_keyboard_push {
namespace {

struct Held {
  std::mutex mutex;
  std::optional<InputIdentity> owner;
  int output_fd = -1;
  std::optional<HeldKeyboardPush> push;
  bool exit_hook = false;
};

Held& held() {
  static Held state;
  return state;
}

// A push is held for the terminal `input_fd` names now.
bool held_for(const Held& state, int input_fd) {
  return state.push && state.owner && state.owner->fd == input_fd && InputIdentity::of(input_fd) == state.owner;
}

// The caller holds the mutex. The signal restore is cleared last, so it stays in place while the
// flags are popped and the input is restored.
void drop_locked(Held& state) {
  if (state.push) {
    write_best_effort(state.output_fd, undoing(state.push->alt_screen));
    (void)state.push->raw.restore();
    state.push->on_signal.clear();
  }
  state.push.reset();
  state.owner.reset();
}

}  // namespace

void hold(const Terminal& terminal, HeldKeyboardPush push) {
  // The static is built before `drop` is registered, and exit work runs in reverse order, so
  // `drop` still finds it alive.
  Held& state = held();
  std::lock_guard lock(state.mutex);
  drop_locked(state);
  // A program that ends between its probe and its event loop still leaves
  // the shell's keyboard as it found it.
  if (!std::exchange(state.exit_hook, true)) std::atexit(drop);
  state.owner = InputIdentity::of(terminal.input_fd());
  state.output_fd = terminal.output_fd();
  state.push.emplace(std::move(push));
}

bool holds(int input_fd) {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  return held_for(state, input_fd);
}

std::string undoing(bool alt_screen) {
  std::string bytes(mode_sequence::KEYBOARD_POP);
  if (alt_screen) bytes += mode_sequence::LEAVE_ALT_SCREEN;
  return bytes;
}

std::optional<HeldKeyboardPush> take(int input_fd, bool alt_screen) {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  // On a mismatch the push stays held for a later `take` or `drop`.
  if (!held_for(state, input_fd) || state.push->alt_screen != alt_screen) return std::nullopt;
  state.owner.reset();
  return std::exchange(state.push, std::nullopt);
}

void drop() {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  drop_locked(state);
}

}  // namespace vantok::render::held_keyboard_push
