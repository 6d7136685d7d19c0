/*
 * Collects terminal output in a string and hands it to a sink in large writes. `spill` empties the
 * buffer before new bytes go in, `flush` empties it and then flushes the sink, and both clear it
 * even when the write fails. The first failure stays in `error_` until `take_error` removes it,
 * and `flush` does nothing while one is held. `FdSink` writes to a descriptor and, when no
 * deadline is set, retries interrupted and would-block writes itself.
 */
#include "vantok/render/terminal_writer.hpp"

#include <poll.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "render/stale_frame.hpp"
#include "vantok/render/posix_io.hpp"

namespace vantok::render {
namespace {

// Blocks SIGPIPE for the calling thread while it lives, so that a reader
// that went away shows up as EPIPE; a SIGPIPE raised meanwhile is taken
// back before the old mask returns.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    // Notes whether a SIGPIPE was pending already: that one is not ours, and the destructor must
    // leave it in place.
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlock() {
    if (!was_pending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_, nullptr, &zero) == -1 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeBlock(const SigpipeBlock&) = delete;
  SigpipeBlock& operator=(const SigpipeBlock&) = delete;

 private:
  sigset_t pipe_;
  sigset_t old_;
  bool was_pending_ = false;
};

bool may_raise_sigpipe(int fd) {
  struct stat st;
  // A descriptor that cannot be examined counts as one that may raise the signal; that costs only
  // the extra mask calls.
  if (::fstat(fd, &st) != 0) return true;
  return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

}  // namespace

FdSink::FdSink(int fd) : fd_(fd), may_raise_sigpipe_(may_raise_sigpipe(fd)) {}

IoResult FdSink::write_all(std::string_view bytes) {
  if (!may_raise_sigpipe_) return write_through(bytes);
  SigpipeBlock block;
  return write_through(bytes);
}

IoResult FdSink::write_through(std::string_view bytes) {
  if (deadline_ && clock_) return write_until(fd_, bytes, *deadline_, *clock_);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return std::unexpected(IoError(IoError::Kind::WriteZero, "failed to write whole buffer"));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd p{fd_, POLLOUT, 0};
      // Waits without limit until the descriptor accepts more; an interrupted wait simply tries
      // the write again.
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return std::unexpected(IoError::last_os_error());
      continue;
    }
    return std::unexpected(IoError::last_os_error());
  }
  return {};
}

TerminalWriter::TerminalWriter(std::unique_ptr<OutputSink> sink, std::size_t capacity)
    : sink_(std::move(sink)), capacity_(capacity) {
  own_.reserve(capacity);
}

TerminalWriter TerminalWriter::standard_output() {
  return TerminalWriter(std::make_unique<FdSink>(STDOUT_FILENO), kStdoutCapacity);
}

// `bytes_` may point at the source's own buffer, whose content moves here, so it is redirected to
// this object's `own_`; a pointer to an outside buffer is copied as it is.
TerminalWriter::TerminalWriter(TerminalWriter&& other) noexcept
    : own_(std::move(other.own_)),
      bytes_(other.bytes_ == &other.own_ ? &own_ : other.bytes_),
      sink_(std::move(other.sink_)),
      capacity_(other.capacity_),
      error_(std::move(other.error_)) {
  other.bytes_ = &other.own_;
}

TerminalWriter& TerminalWriter::operator=(TerminalWriter&& other) noexcept {
  if (this != &other) {
    own_ = std::move(other.own_);
    bytes_ = other.bytes_ == &other.own_ ? &own_ : other.bytes_;
    sink_ = std::move(other.sink_);
    capacity_ = other.capacity_;
    error_ = std::move(other.error_);
    other.bytes_ = &other.own_;
  }
  return *this;
}

void TerminalWriter::decimal(std::uint32_t n) {
  // Ten digits hold the largest value, 4294967295. They are filled from the back: 305 stores 5, 0,
  // 3, and the do loop still gives 0 its one digit.
  char digits[10];
  char* end = digits + sizeof digits;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  write(std::string_view(p, static_cast<std::size_t>(end - p)));
}

void TerminalWriter::spill(std::string_view bytes) {
  // Asked before anything is written, so giving up loses both the buffered bytes and `bytes`, and
  // the error tells the caller why.
  if (stale_frame::stale()) {
    bytes_->clear();
    return fail(IoError(IoError::Kind::Interrupted, "frame given up: the window changed"));
  }
  if (!bytes_->empty()) {
    IoResult drained = sink_->write_all(*bytes_);
    bytes_->clear();
    if (!drained) return fail(std::move(drained.error()));
  }
  // The buffer is empty by now. With a capacity of 8, 8 bytes are buffered, while 9 go straight to
  // the sink.
  if (bytes.size() <= capacity_) {
    bytes_->append(bytes);
    return;
  }
  if (IoResult r = sink_->write_all(bytes); !r) fail(std::move(r.error()));
}

void TerminalWriter::flush() {
  if (error_ || !sink_) return;
  if (!bytes_->empty()) {
    IoResult drained = sink_->write_all(*bytes_);
    bytes_->clear();
    if (!drained) return fail(std::move(drained.error()));
  }
  if (IoResult r = sink_->flush(); !r) fail(std::move(r.error()));
}

IoResult TerminalWriter::status() const {
  if (error_) return std::unexpected(*error_);
  return {};
}

std::optional<IoError> TerminalWriter::take_error() {
  std::optional<IoError> e = std::move(error_);
  error_.reset();
  return e;
}

void TerminalWriter::fail(IoError error) {
  if (!error_) error_ = std::move(error);
}

}  // namespace vantok::render
