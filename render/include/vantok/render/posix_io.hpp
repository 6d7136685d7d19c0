#pragma once
// The two POSIX calls that every owner of the terminal makes on its way out,
// retried after signals, and the bounded write the end uses: a terminal
// that stops taking bytes (a frozen window, a stopped reader) must not hold
// the program at its end forever.

#include <termios.h>

#include <chrono>
#include <expected>
#include <string_view>

#include "vantok/render/clock.hpp"
#include "vantok/render/io_error.hpp"

namespace vantok::render {

// How long a write on the way out waits for a terminal that takes no more
// bytes: one that took none for this long is taken as gone.
inline constexpr std::chrono::milliseconds kWayOutWritePatience{1000};

// Writes all of `bytes`, retrying after signals and waiting for a full
// terminal that takes nothing at most `patience`, and stops quietly at any other failure: on
// the way out nothing more could be done about it. Whether every byte was
// written, for a caller whose status depends on it. Async-signal-safe.
bool write_best_effort(int fd, std::string_view bytes,
                       std::chrono::milliseconds patience = kWayOutWritePatience) noexcept;

// Writes all of `bytes`, waiting for a full descriptor until `deadline` as
// `clock` tells; TimedOut once it passes with bytes left (those written
// stay written).
std::expected<void, IoError> write_until(int fd, std::string_view bytes, Instant deadline, const Clock& clock);

// tcsetattr(TCSANOW), retried after signals.
std::expected<void, IoError> set_terminal_attributes(int fd, const termios& attributes);

// Drops what the terminal sent that nobody read: called after an end's last
// read, so that replies that came too late never reach the shell as keys.
void drop_unread_input(int fd) noexcept;

}  // namespace vantok::render
