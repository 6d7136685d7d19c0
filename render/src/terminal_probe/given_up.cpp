/*
 * Keeps one process-wide list of input identities behind a mutex; each function holds the lock for
 * its whole search or change, and a descriptor without an identity is neither recorded nor found.
 */
#include "terminal_probe/given_up.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "terminal/input_identity.hpp"

namespace vantok::render::probe_given_up {
namespace {

struct GivenUp {
  std::mutex mutex;
  std::vector<InputIdentity> terminals;
};

GivenUp& given_up() {
  static GivenUp state;
  return state;
}

}  // namespace

bool recorded(int fd) {
  const auto id = InputIdentity::of(fd);
  if (!id) return false;
  GivenUp& state = given_up();
  std::lock_guard lock(state.mutex);
  return std::ranges::find(state.terminals, *id) != state.terminals.end();
}

void record(int fd) {
  const auto id = InputIdentity::of(fd);
  if (!id) return;
  GivenUp& state = given_up();
  std::lock_guard lock(state.mutex);
  if (std::ranges::find(state.terminals, *id) == state.terminals.end()) state.terminals.push_back(*id);
}

void forget(int fd) {
  GivenUp& state = given_up();
  std::lock_guard lock(state.mutex);
  // Matches the descriptor number alone, so no identity has to be read and each entry recorded
  // under that number goes.
  std::erase_if(state.terminals, [fd](const InputIdentity& id) { return id.fd == fd; });
}

}  // namespace vantok::render::probe_given_up
