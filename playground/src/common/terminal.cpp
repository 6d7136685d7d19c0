#include "common/terminal.hpp"

#include <algorithm>

#include <sys/ioctl.h>
#include <unistd.h>

#include "vantok/render/terminal.hpp"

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
  // The same bound as the render layer's, so that no experience sizes a
  // buffer or a picture from a window it could never draw; the pixels
  // shrink with the cells, keeping the cell's size.
  const auto columns = std::min(ws.ws_col, render::kMaxTerminalSize.width);
  const auto rows = std::min(ws.ws_row, render::kMaxTerminalSize.height);
  const auto shrink = [](std::uint16_t pixels, std::uint16_t cells, std::uint16_t kept) {
    return kept == cells ? pixels : static_cast<std::uint16_t>(pixels / cells * kept);
  };
  return WindowSize{columns, rows, shrink(ws.ws_xpixel, ws.ws_col, columns), shrink(ws.ws_ypixel, ws.ws_row, rows)};
}

}  // namespace vantok::playground
