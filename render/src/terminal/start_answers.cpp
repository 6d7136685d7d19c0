/*
 * One process-wide slot, guarded by a mutex, passes terminal replies from the code that collected
 * them to the code that needs them next. keep() fills it and records which input it belongs to,
 * holds() looks without consuming, and each take function moves one answer out. All of these
 * lookups go through answers_for(), so a descriptor number reused for another terminal finds
 * nothing.
 */
#include "terminal/start_answers.hpp"

#include <mutex>
#include <utility>

#include "terminal/held_keyboard_push.hpp"
#include "terminal/input_identity.hpp"

namespace vantok::render::start_answers {
namespace {

struct Held {
  std::mutex mutex;
  std::optional<InputIdentity> owner;
  StartAnswers answers;
};

Held& held() {
  static Held state;
  return state;
}

// The answers held for `fd`, when they came from the terminal it names now.
StartAnswers* answers_for(Held& state, int fd) {
  // The caller must hold the mutex for as long as it uses the returned pointer.
  if (!state.owner || state.owner->fd != fd || InputIdentity::of(fd) != state.owner) return nullptr;
  return &state.answers;
}

}  // namespace

void keep(int fd, const StartAnswers& answers) {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  state.owner = InputIdentity::of(fd);
  state.answers = answers;
}

bool holds(int fd, bool cursor, bool keyboard, bool cluster_widths, bool modes) {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  const StartAnswers* answers = answers_for(state, fd);
  // Only the outer optional is tested, so a cursor question that got no report still counts as
  // answered.
  return answers != nullptr && (!cursor || answers->cursor) && (!cluster_widths || answers->cluster_widths) &&
         (!modes || answers->modes) &&
         (!keyboard || held_keyboard_push::holds(fd));
}

std::optional<std::optional<Position>> take_cursor(int fd) {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  StartAnswers* answers = answers_for(state, fd);
  // The exchange empties the outer optional, so a second take finds nothing and
  // query_cursor_position() asks the terminal itself.
  return answers != nullptr ? std::exchange(answers->cursor, std::nullopt) : std::nullopt;
}

std::optional<ClusterWidths> take_cluster_widths(int fd) {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  StartAnswers* answers = answers_for(state, fd);
  return answers != nullptr ? std::exchange(answers->cluster_widths, std::nullopt) : std::nullopt;
}

std::optional<ModeStates> take_mode_states(int fd) {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  StartAnswers* answers = answers_for(state, fd);
  return answers != nullptr ? std::exchange(answers->modes, std::nullopt) : std::nullopt;
}

void clear() {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  state.owner.reset();
  state.answers = {};
}

}  // namespace vantok::render::start_answers
