/*
 * Writes bytes to a terminal without blocking and queues what it refuses. New output tries the
 * descriptor directly only while the queue is empty; otherwise it joins the end, which keeps the
 * order. The write paths share held_ and start_, the offset of the first unwritten byte.
 */
#include "session/host_sink.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vantok::overlay {
namespace {

// Bytes written without waiting, or an error; would-block writes none.
std::expected<std::size_t, IoError> write_some(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      // A short write ends the loop, so an error can only come while done is 0 and never hides
      // bytes already written.
      done += static_cast<std::size_t>(n);
      // A terminal takes less only when it is full: asking again would
      // only be refused.
      if (done < bytes.size()) break;
      continue;
    }
    if (n == 0) return std::unexpected(IoError(IoError::Kind::WriteZero, "failed to write whole buffer"));
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return std::unexpected(IoError::last_os_error());
  }
  return done;
}

}  // namespace

HostSink::HostSink(int terminal) : plain_(terminal), fd_(terminal) {
  if (::isatty(terminal) != 1) return;
  const std::string path = "/proc/self/fd/" + std::to_string(terminal);
  own_.reset(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  // Without a description of its own nothing is ever held.
  if (!own_) return;
  fd_ = own_.get();
  held_.reserve(2 * kHeldLimit);
}

// This can block for as long as the terminal takes nothing, unless drop_held() ran before.
HostSink::~HostSink() { (void)drain(); }

render::IoResult HostSink::write_all(std::string_view bytes) {
  if (!own_) return plain_.write_all(bytes);
  if (!holding()) {
    auto n = write_some(fd_, bytes);
    if (!n) return std::unexpected(n.error());
    bytes.remove_prefix(*n);
    held_.clear();
    start_ = 0;
  }
  if (bytes.empty()) return {};
  // The written prefix is cut off only when the append would outgrow the buffer: with start_
  // 50000, size 100000 and 40000 new bytes, 140000 exceeds 131072, so 50000 are moved down first.
  if (start_ > 0 && held_.size() + bytes.size() > held_.capacity()) {
    held_.erase(0, start_);
    start_ = 0;
  }
  held_.append(bytes);
  return drain_to(kHeldLimit);
}

render::IoResult HostSink::write_held() {
  if (!holding()) return {};
  auto n = write_some(fd_, std::string_view(held_).substr(start_));
  if (!n) return std::unexpected(n.error());
  start_ += *n;
  if (start_ == held_.size()) {
    held_.clear();
    start_ = 0;
  }
  return {};
}

render::IoResult HostSink::drain_to(std::size_t limit) {
  for (;;) {
    // Writing comes before the limit check, so even a short queue gets one attempt.
    if (auto r = write_held(); !r) return r;
    if (held_.size() - start_ <= limit) return {};
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
}

}  // namespace vantok::overlay
