#include "terminal_probe/console.hpp"

#include <cerrno>
#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include <unistd.h>

#include "terminal/held_input.hpp"
#include "terminal_probe/wire.hpp"
#include "vantok/render/raw_mode.hpp"
#include "vantok/render/signal_restore.hpp"

namespace vantok::render::probe_console {
namespace {

// Keeps other writers of the process out of the query.
class StdoutLock {
 public:
  StdoutLock() {
    flockfile(stdout);
    std::fflush(stdout);
  }
  ~StdoutLock() { funlockfile(stdout); }
  StdoutLock(const StdoutLock&) = delete;
  StdoutLock& operator=(const StdoutLock&) = delete;
};

// One byte, or nothing when a signal interrupted the read.
std::expected<std::optional<std::uint8_t>, IoError> read_byte(int fd) {
  std::uint8_t byte = 0;
  const ssize_t n = ::read(fd, &byte, 1);
  if (n == 1) return byte;
  if (n == 0) return std::unexpected(IoError(IoError::Kind::UnexpectedEof, "terminal input closed during the probe"));
  if (errno == EINTR || errno == EAGAIN) return std::nullopt;
  return std::unexpected(IoError::last_os_error());
}

std::expected<void, IoError> read_replies(const Terminal& terminal, Instant deadline,
                                          const std::function<bool(std::uint8_t)>& scan,
                                          probe_wire::ReplySeparator& rest) {
  // Input that keeps coming never stretches the deadline.
  std::size_t read = 0;
  while (Clock::now() < deadline) {
    if (read == kMaxReplyBytes) {
      return std::unexpected(IoError(IoError::Kind::InvalidData,
                                     fmt::format("the terminal's reply exceeds {} bytes", kMaxReplyBytes)));
    }
    auto ready = terminal.wait_for_input(deadline);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) break;
    auto byte = read_byte(terminal.input_fd());
    if (!byte) return std::unexpected(byte.error());
    if (!*byte) continue;
    ++read;
    rest.feed(**byte);
    if (scan(**byte)) return {};
  }
  return std::unexpected(IoError(IoError::Kind::TimedOut));
}

// Reads whatever arrives within the grace period and then what is already
// there, so that late replies never reach an application as keys; keys
// among them are kept. Input that keeps coming ends it after a bound.
void drain_late_replies(const Terminal& terminal, probe_wire::ReplySeparator& rest,
                        std::chrono::nanoseconds grace) {
  const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(grace);
  for (std::size_t read = 0; read < kMaxReplyBytes;) {
    auto ready = terminal.wait_for_input(until);
    if (!ready || !*ready) break;
    auto byte = read_byte(terminal.input_fd());
    if (!byte) break;
    if (!*byte) continue;
    ++read;
    rest.feed(**byte);
  }
}

std::expected<Instant, IoError> deadline_after(std::chrono::nanoseconds timeout) {
  const auto now = Clock::now();
  if (timeout.count() < 0 || timeout > Instant::max() - now) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput));
  }
  return now + std::chrono::duration_cast<Clock::duration>(timeout);
}

}  // namespace

std::expected<void, IoError> exchange(const Terminal& terminal, std::string_view query,
                                      std::chrono::nanoseconds timeout,
                                      const std::function<bool(std::uint8_t)>& scan,
                                      std::chrono::nanoseconds grace) {
  const auto deadline = deadline_after(timeout);
  if (!deadline) return std::unexpected(deadline.error());
  // The output side needs no mode of its own here: a terminal interprets
  // escape sequences always, and the query holds no line end to translate.
  SignalRestore on_signal(terminal.input_fd());
  auto raw = RawMode::enable(terminal.input_fd(), &on_signal);
  if (!raw) return std::unexpected(raw.error());
  std::expected<void, IoError> outcome;
  probe_wire::ReplySeparator rest;
  {
    StdoutLock lock;
    outcome = terminal.write(query);
    if (outcome) outcome = read_replies(terminal, *deadline, scan, rest);
  }
  if (!outcome && outcome.error().kind() == IoError::Kind::TimedOut) drain_late_replies(terminal, rest, grace);
  held_input::keep(terminal.input_fd(), rest.finish());
  if (auto restored = raw->restore(); !restored) return restored;
  return outcome;
}

std::expected<WindowMetrics, IoError> window_metrics(const Terminal& terminal) {
  auto window = terminal.window();
  if (!window) return std::unexpected(window.error());
  const winsize& size = *window;
  if (size.ws_col == 0 || size.ws_row == 0 || size.ws_xpixel == 0 || size.ws_ypixel == 0) {
    return std::unexpected(IoError(IoError::Kind::Unsupported, "OS window pixels or character grid are zero"));
  }
  if (size.ws_xpixel % size.ws_col != 0 || size.ws_ypixel % size.ws_row != 0) {
    return std::unexpected(
        IoError(IoError::Kind::Unsupported, "OS window pixels are not an integral multiple of columns and rows"));
  }
  return WindowMetrics{size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

std::expected<CellPixels, IoError> window_cell_pixels(const Terminal& terminal) {
  auto metrics = window_metrics(terminal);
  if (!metrics) return std::unexpected(metrics.error());
  return CellPixels::create(static_cast<std::uint16_t>(metrics->pixel_width / metrics->columns),
                            static_cast<std::uint16_t>(metrics->pixel_height / metrics->rows));
}

}  // namespace vantok::render::probe_console
