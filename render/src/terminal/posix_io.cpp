#include "vantok/render/posix_io.hpp"

#include <unistd.h>

#include <cerrno>

namespace vantok::render {

bool write_best_effort(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::expected<void, IoError> set_terminal_attributes(int fd, const termios& attributes) {
  while (::tcsetattr(fd, TCSANOW, &attributes) != 0) {
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
  return {};
}

}  // namespace vantok::render
