#include "vantok/overlay/restore_guard.hpp"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace vantok::overlay {
namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // nothing more can be done on the way out
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

RestoreGuard::RestoreGuard(int output_fd, TerminalState state, std::string exit_bytes)
    : fd_(output_fd), state_(state), exit_bytes_(std::move(exit_bytes)), signal_(output_fd) {
  rebuild();
}

RestoreGuard::~RestoreGuard() {
  write_all(fd_, bytes_);
  state_.restore();
  signal_.clear();
}

void RestoreGuard::update(const ExitRestore& next) {
  if (next == state_at_end_) return;
  state_at_end_ = next;
  rebuild();
}

void RestoreGuard::rebuild() {
  bytes_.clear();
  append_exit_restore(state_at_end_, exit_bytes_, bytes_);
  signal_.set(bytes_, &state_.attributes(), state_.input_fd());
}

}  // namespace vantok::overlay
