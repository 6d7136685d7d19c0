#include "vantok/overlay/terminal_state.hpp"

#include <cerrno>
#include <string_view>

namespace vantok::overlay {
namespace {

constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";

std::expected<void, IoError> set_attributes(int fd, const termios& attributes) {
  while (::tcsetattr(fd, TCSANOW, &attributes) != 0) {
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
  return {};
}

}  // namespace

std::expected<TerminalState, IoError> TerminalState::save(int input_fd, int output_fd) {
  termios attributes{};
  if (::tcgetattr(input_fd, &attributes) != 0) return std::unexpected(IoError::last_os_error());
  return TerminalState(input_fd, output_fd, attributes);
}

termios TerminalState::raw_attributes(termios saved) {
  saved.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // The child's bytes already carry their own carriage returns.
  saved.c_oflag &= ~tcflag_t(OPOST);
  saved.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  saved.c_cflag = (saved.c_cflag & ~tcflag_t(CSIZE)) | CS8;
  saved.c_cc[VMIN] = 1;
  saved.c_cc[VTIME] = 0;
  return saved;
}

std::expected<void, IoError> TerminalState::enter_raw() const {
  return set_attributes(input_fd_, raw_attributes(attributes_));
}

void TerminalState::restore() const {
  (void)set_attributes(input_fd_, attributes_);
  std::string_view rest = SHOW_CURSOR;
  while (!rest.empty()) {
    const ssize_t n = ::write(output_fd_, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace vantok::overlay
