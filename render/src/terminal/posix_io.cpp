#include "vantok/render/posix_io.hpp"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vantok::render {
namespace {

// A wait in poll is cut into pieces this long, so that a clock moved by
// someone else is read again soon.
constexpr int kWaitPieceMs = 50;

// Non-blocking writes on the descriptor while it lives, so that a full
// terminal is waited for in poll, within a bound, and not inside write.
// The flag belongs to the open file (the shell's as well): it is put back
// at once.
class NonBlockingWrites {
 public:
  explicit NonBlockingWrites(int fd) noexcept : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
    if (flags_ >= 0 && (flags_ & O_NONBLOCK) == 0) set_ = ::fcntl(fd, F_SETFL, flags_ | O_NONBLOCK) == 0;
  }
  ~NonBlockingWrites() {
    if (set_) ::fcntl(fd_, F_SETFL, flags_);
  }
  NonBlockingWrites(const NonBlockingWrites&) = delete;
  NonBlockingWrites& operator=(const NonBlockingWrites&) = delete;

 private:
  int fd_;
  int flags_;
  bool set_ = false;
};

struct Written {
  enum class Status { All, Failed, TimedOut } status;
  int error = 0;  // errno of a failure
};

// `remaining_ms(took)`: what is left of the wait, nothing at or below
// zero; `took` tells whether the descriptor took bytes since it was asked
// last.
template <class Remaining>
Written write_bounded(int fd, std::string_view bytes, Remaining remaining_ms) noexcept {
  const NonBlockingWrites mode(fd);
  bool took = false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      took = true;
      continue;
    }
    if (n == 0) return {Written::Status::Failed, 0};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {Written::Status::Failed, errno};
    const long long left = remaining_ms(std::exchange(took, false));
    if (left <= 0) return {Written::Status::TimedOut, 0};
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<long long>(left, kWaitPieceMs))) < 0 && errno != EINTR) {
      return {Written::Status::Failed, errno};
    }
  }
  return {Written::Status::All, 0};
}

long long monotonic_ms() noexcept {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace

bool write_best_effort(int fd, std::string_view bytes, std::chrono::milliseconds patience) noexcept {
  // The patience is counted from the last bytes the terminal took: one
  // that reads slowly is waited for, one that reads nothing is not.
  long long until = monotonic_ms() + patience.count();
  const auto remaining = [&](bool took) {
    if (took) until = monotonic_ms() + patience.count();
    return until - monotonic_ms();
  };
  return write_bounded(fd, bytes, remaining).status == Written::Status::All;
}

std::expected<void, IoError> write_until(int fd, std::string_view bytes, Instant deadline, const Clock& clock) {
  const Written written = write_bounded(fd, bytes, [&](bool) {
    return std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.now()).count();
  });
  switch (written.status) {
    case Written::Status::All: return {};
    case Written::Status::TimedOut:
      return std::unexpected(IoError(IoError::Kind::TimedOut, "the terminal took no more output"));
    case Written::Status::Failed: break;
  }
  if (written.error == 0) return std::unexpected(IoError(IoError::Kind::WriteZero));
  errno = written.error;
  return std::unexpected(IoError::last_os_error());
}

std::expected<void, IoError> set_terminal_attributes(int fd, const termios& attributes) {
  while (::tcsetattr(fd, TCSANOW, &attributes) != 0) {
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
  return {};
}

void drop_unread_input(int fd) noexcept { (void)::tcflush(fd, TCIFLUSH); }

}  // namespace vantok::render
