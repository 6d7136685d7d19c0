#include "terminal_probe/console.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <limits>
#include <optional>

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace vantok::render::probe_console {
namespace {

using Clock = std::chrono::steady_clock;

// The mode a signal handler must restore while an exchange has the input in
// raw mode. Exchanges are serialised by the terminal input lifecycle lock, so
// one slot suffices; only async-signal-safe calls touch it from a handler.
constexpr int kRestoringSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct SignalRestore {
  volatile sig_atomic_t fd = -1;
  termios mode{};
  termios raw{};
  struct sigaction previous[std::size(kRestoringSignals)]{};
};
SignalRestore g_restore;

// Restores the saved mode before the program's own disposition of the signal
// runs; when that returns, the exchange goes on in raw mode.
void restore_and_forward(int signal) {
  std::size_t i = 0;
  while (kRestoringSignals[i] != signal) ++i;
  const struct sigaction& previous = g_restore.previous[i];
  if (previous.sa_handler == SIG_IGN) return;
  const int fd = g_restore.fd;
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_restore.mode);
  if (previous.sa_handler == SIG_DFL) {
    std::signal(signal, SIG_DFL);
    raise(signal);
    return;
  }
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(signal, nullptr, nullptr);
  } else {
    previous.sa_handler(signal);
  }
  if (fd >= 0) tcsetattr(fd, TCSANOW, &g_restore.raw);
}

// Puts the input into raw mode and restores the saved mode when it ends,
// also through the handlers of the signals that end a program.
class ConsoleModeGuard {
 public:
  static std::expected<ConsoleModeGuard, IoError> enter(int fd) {
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) return std::unexpected(IoError::last_os_error());
    termios raw = saved;
    // Line input, echo and signal keys off: replies must neither wait for a
    // line end nor appear on screen.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    g_restore.mode = saved;
    g_restore.raw = raw;
    g_restore.fd = fd;
    struct sigaction action {};
    action.sa_handler = restore_and_forward;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
      sigaction(kRestoringSignals[i], &action, &g_restore.previous[i]);
    }
    if (tcsetattr(fd, TCSANOW, &raw) != 0) {
      const IoError error = IoError::last_os_error();
      release_signals();
      return std::unexpected(error);
    }
    return ConsoleModeGuard(fd, saved);
  }

  ConsoleModeGuard(ConsoleModeGuard&& other) noexcept : fd_(other.fd_), saved_(other.saved_), active_(other.active_) {
    other.active_ = false;
  }
  ConsoleModeGuard(const ConsoleModeGuard&) = delete;
  ConsoleModeGuard& operator=(const ConsoleModeGuard&) = delete;
  ~ConsoleModeGuard() { (void)restore(); }

  std::expected<void, IoError> restore() {
    if (!active_) return {};
    active_ = false;
    const int result = tcsetattr(fd_, TCSANOW, &saved_);
    const IoError error = IoError::last_os_error();
    release_signals();
    if (result != 0) return std::unexpected(error);
    return {};
  }

 private:
  ConsoleModeGuard(int fd, termios saved) : fd_(fd), saved_(saved) {}
  static void release_signals() {
    for (std::size_t i = 0; i < std::size(kRestoringSignals); ++i) {
      sigaction(kRestoringSignals[i], &g_restore.previous[i], nullptr);
    }
    g_restore.fd = -1;
  }

  int fd_;
  termios saved_;
  bool active_ = true;
};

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

std::expected<void, IoError> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

// Whole milliseconds, a fraction counting as one more.
int poll_timeout(Clock::duration remaining) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
  return static_cast<int>(std::min<std::int64_t>(ms, std::numeric_limits<int>::max()));
}

enum class Wait { Ready, TimedOut };

std::expected<Wait, IoError> wait_readable(int fd, Clock::time_point deadline) {
  while (true) {
    const auto now = Clock::now();
    if (now >= deadline) return Wait::TimedOut;
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, poll_timeout(deadline - now));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(IoError::last_os_error());
    }
    if (n == 0) continue;
    if (p.revents & POLLNVAL) return std::unexpected(IoError::from_os(EBADF));
    return Wait::Ready;
  }
}

// One byte, or nothing when a signal interrupted the read.
std::expected<std::optional<std::uint8_t>, IoError> read_byte(int fd) {
  std::uint8_t byte = 0;
  const ssize_t n = ::read(fd, &byte, 1);
  if (n == 1) return byte;
  if (n == 0) return std::unexpected(IoError(IoError::Kind::UnexpectedEof, "terminal input closed during the probe"));
  if (errno == EINTR || errno == EAGAIN) return std::nullopt;
  return std::unexpected(IoError::last_os_error());
}

std::expected<void, IoError> read_replies(int fd, Clock::time_point deadline,
                                          const std::function<bool(std::uint8_t)>& scan) {
  while (true) {
    auto ready = wait_readable(fd, deadline);
    if (!ready) return std::unexpected(ready.error());
    if (*ready == Wait::TimedOut) return std::unexpected(IoError(IoError::Kind::TimedOut));
    auto byte = read_byte(fd);
    if (!byte) return std::unexpected(byte.error());
    if (*byte && scan(**byte)) return {};
  }
}

// Reads and drops whatever arrives within the grace period, then discards
// what the driver still holds.
void drain_late_replies(int fd) {
  const auto until = Clock::now() + kLateReplyGrace;
  while (true) {
    auto ready = wait_readable(fd, until);
    if (!ready || *ready == Wait::TimedOut) break;
    if (!read_byte(fd)) break;
  }
  tcflush(fd, TCIFLUSH);
}

std::expected<Clock::time_point, IoError> deadline_after(std::chrono::nanoseconds timeout) {
  const auto now = Clock::now();
  if (timeout.count() < 0 || timeout > Clock::time_point::max() - now) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput));
  }
  return now + std::chrono::duration_cast<Clock::duration>(timeout);
}

}  // namespace

std::expected<void, IoError> exchange(const Terminal& terminal, std::string_view query,
                                      std::chrono::nanoseconds timeout,
                                      const std::function<bool(std::uint8_t)>& scan) {
  const auto deadline = deadline_after(timeout);
  if (!deadline) return std::unexpected(deadline.error());
  // The output side needs no mode of its own here: a terminal interprets
  // escape sequences always, and the query holds no line end to translate.
  auto guard = ConsoleModeGuard::enter(terminal.input_fd);
  if (!guard) return std::unexpected(guard.error());
  std::expected<void, IoError> outcome;
  {
    StdoutLock lock;
    outcome = write_all(terminal.output_fd, query);
    if (outcome) outcome = read_replies(terminal.input_fd, *deadline, scan);
  }
  if (!outcome && outcome.error().kind() == IoError::Kind::TimedOut) drain_late_replies(terminal.input_fd);
  if (auto restored = guard->restore(); !restored) return restored;
  return outcome;
}

std::expected<WindowMetrics, IoError> window_metrics(const Terminal& terminal) {
  winsize size{};
  if (ioctl(terminal.output_fd, TIOCGWINSZ, &size) != 0 && ioctl(terminal.input_fd, TIOCGWINSZ, &size) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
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
