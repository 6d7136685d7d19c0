/*
 * Turns SIGWINCH into bytes on a non-blocking pipe that can be polled like input, and folds
 * several signals into one true when it is drained.
 */
#include "vantok/render/window_change.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <optional>

namespace vantok::render {
namespace {

int window_pipe[2] = {-1, -1};

extern "C" void on_window_change(int) {
  int saved_errno = errno;
  // A full pipe already holds a notice.
  [[maybe_unused]] auto n = ::write(window_pipe[1], "w", 1);
  errno = saved_errno;
}

}  // namespace

std::expected<int, IoError> window_change_fd() {
  static std::once_flag once;
  static std::optional<IoError> failure;
  std::call_once(once, [] {
    // The pipe must exist before the handler is installed, or an early signal would write to
    // descriptor -1.
    if (::pipe2(window_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      failure = IoError::last_os_error();
      return;
    }
    struct sigaction action{};
    action.sa_handler = on_window_change;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGWINCH, &action, nullptr) != 0) failure = IoError::last_os_error();
  });
  // Setup is not retried: after a failure, later calls return the same error.
  if (failure) return std::unexpected(*failure);
  return window_pipe[0];
}

bool take_window_change(int fd) {
  std::array<char, 64> bytes;
  // An empty non-blocking pipe ends the loop with EAGAIN; a blocking fd would hang here.
  bool any = false;
  while (::read(fd, bytes.data(), bytes.size()) > 0) any = true;
  return any;
}

}  // namespace vantok::render
