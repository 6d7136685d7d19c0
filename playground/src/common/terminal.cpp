#include "common/terminal.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

namespace vantok::playground {

bool stdio_are_terminals() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

Result require_interactive_terminal() {
  if (stdio_are_terminals()) return {};
  return std::unexpected(Error::message("This experience needs an interactive terminal."));
}

std::expected<WindowSize, IoError> window_size() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 && ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  if (ws.ws_col == 0 || ws.ws_row == 0) {
    return std::unexpected(IoError(IoError::Kind::Unsupported, "the terminal reports a window of zero cells"));
  }
  return WindowSize{ws.ws_col, ws.ws_row, ws.ws_xpixel, ws.ws_ypixel};
}

}  // namespace vantok::playground
