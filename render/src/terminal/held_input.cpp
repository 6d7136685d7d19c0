#include "terminal/held_input.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

namespace vantok::render::held_input {
namespace {

struct Identity {
  int fd;
  dev_t device;
  ino_t inode;
  dev_t special;
  friend bool operator==(const Identity&, const Identity&) = default;
};

std::optional<Identity> identity(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return Identity{fd, st.st_dev, st.st_ino, st.st_rdev};
}

struct Held {
  std::mutex mutex;
  std::optional<Identity> owner;
  std::string bytes;
};

Held& held() {
  static Held state;
  return state;
}

}  // namespace

void keep(int fd, std::string_view bytes) {
  if (bytes.empty()) return;
  const std::optional<Identity> id = identity(fd);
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
  const bool same = identity(fd) == state.owner;
  state.owner.reset();
  std::string bytes = std::exchange(state.bytes, {});
  return same ? bytes : std::string();
}

}  // namespace vantok::render::held_input
