/*
 * Keeps one process-wide descriptor in an atomic and polls it with a zero timeout, so asking never
 * blocks and consumes no byte.
 */
#include "render/stale_frame.hpp"

#include <poll.h>

#include <atomic>

namespace vantok::render::stale_frame {
namespace {

std::atomic<int> watched{-1};

}  // namespace

void watch(int window_change_fd) { watched.store(window_change_fd); }

bool stale() {
  const int fd = watched.load();
  if (fd < 0) return false;
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

}  // namespace vantok::render::stale_frame
