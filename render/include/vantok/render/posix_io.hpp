#pragma once
// The two POSIX calls that every owner of the terminal makes on its way out,
// retried after signals.

#include <termios.h>

#include <expected>
#include <string_view>

#include "vantok/render/io_error.hpp"

namespace vantok::render {

// Writes all of `bytes`, retrying after signals, and stops quietly at any
// other failure: on the way out nothing more could be done about it. Whether
// every byte was written, for a caller whose status depends on it.
// Async-signal-safe.
bool write_best_effort(int fd, std::string_view bytes) noexcept;

// tcsetattr(TCSANOW), retried after signals.
std::expected<void, IoError> set_terminal_attributes(int fd, const termios& attributes);

}  // namespace vantok::render
