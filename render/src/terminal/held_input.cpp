/*
 * Holds one process-wide byte buffer tagged with the identity of the input it came from, under one
 * mutex. `keep` appends, starting over when the owner differs, and `take` hands the bytes out
 * once.
 */
#include "terminal/held_input.hpp"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

#include "terminal/input_identity.hpp"

namespace vantok::render::held_input {
namespace {

struct Held {
  std::mutex mutex;
  std::optional<InputIdentity> owner;
  std::string bytes;
};

Held& held() {
  static Held state;
  return state;
}

}  // namespace

void keep(int fd, std::string_view bytes) {
  if (bytes.empty()) return;
  const std::optional<InputIdentity> id = InputIdentity::of(fd);
  if (!id) return;
  Held& state = held();
  std::lock_guard lock(state.mutex);
  if (state.owner != id) {
    state.owner = id;
    state.bytes.clear();
  }
  state.bytes += bytes.substr(0, kMaxHeldBytes - std::min(kMaxHeldBytes, state.bytes.size()));
}

std::string take(int fd) {
  Held& state = held();
  std::lock_guard lock(state.mutex);
  if (!state.owner || state.owner->fd != fd) return {};
  // A descriptor closed and opened again on another file gets nothing.
  const bool same = InputIdentity::of(fd) == state.owner;
  // The bytes are dropped even when the identity no longer matches, so no later call can return
  // them.
  state.owner.reset();
  std::string bytes = std::exchange(state.bytes, {});
  return same ? bytes : std::string();
}

}  // namespace vantok::render::held_input
