/*
 * Holds the bytes that put the user's terminal back, and writes them on destruction. Whatever
 * changes them goes through rebuild, which also hands them to signal_.
 */
#include "vantok/overlay/restore_guard.hpp"

#include <utility>

#include "vantok/render/posix_io.hpp"

namespace vantok::overlay {
RestoreGuard::RestoreGuard(int output_fd, TerminalState state, std::string exit_bytes)
    : fd_(output_fd), state_(state), exit_bytes_(std::move(exit_bytes)), signal_(output_fd) {
  rebuild();
}

RestoreGuard::~RestoreGuard() {
  if (end_exit_bytes_) {
    bytes_.clear();
    append_exit_restore(state_at_end_, *end_exit_bytes_, bytes_);
  }
  // The signal_ registration is cleared last, so it stays in place until the attributes are
  // restored.
  render::write_best_effort(fd_, bytes_);
  state_.restore();
  signal_.clear();
}

void RestoreGuard::update(const ExitRestore& next) {
  if (next == state_at_end_) return;
  state_at_end_ = next;
  rebuild();
}

void RestoreGuard::signal_exit(std::string_view exit_bytes) {
  // Bytes over the limit are ignored and the earlier ones stay in force.
  if (exit_bytes.size() > kLongestHandlerExit || exit_bytes == exit_bytes_) return;
  exit_bytes_.assign(exit_bytes);
  rebuild();
}

// Only the destructor uses these; signal_ keeps exit_bytes_.
void RestoreGuard::end_with(std::string exit_bytes) { end_exit_bytes_ = std::move(exit_bytes); }

void RestoreGuard::rebuild() {
  bytes_.clear();
  append_exit_restore(state_at_end_, exit_bytes_, bytes_);
  signal_.set(bytes_, &state_.attributes(), state_.input_fd());
}

}  // namespace vantok::overlay
