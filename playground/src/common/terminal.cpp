/*
 * Asks isatty about both standard streams, so a redirected input or output becomes an error and
 * not a broken screen.
 */
#include "common/terminal.hpp"

#include <unistd.h>

namespace vantok::playground {

bool stdio_are_terminals() { return isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1; }

Result require_interactive_terminal() {
  if (stdio_are_terminals()) return {};
  return std::unexpected(Error::message("This experience needs an interactive terminal."));
}

}  // namespace vantok::playground
