#include "vantok/render/wake.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "vantok/render/panic.hpp"

namespace vantok::render {

// An eventfd: writes add to its counter and one read empties it, so stored
// wake-ups coalesce into one.
class WakeHandle::Notifier {
 public:
  Notifier() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) panic("cannot create the event loop's wake notifier: {}", std::strerror(errno));
  }
  ~Notifier() { ::close(fd_); }
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

WakeHandle WakeHandle::create() { return WakeHandle(std::make_shared<Notifier>()); }

void WakeHandle::wake() const {
  std::uint64_t one = 1;
  // EAGAIN means the counter is full: a wake-up is stored already.
  while (::write(notifier_->fd(), &one, sizeof one) < 0 && errno == EINTR) {
  }
}

bool WakeHandle::take() const {
  std::uint64_t count = 0;
  ssize_t n;
  do {
    n = ::read(notifier_->fd(), &count, sizeof count);
  } while (n < 0 && errno == EINTR);
  return n == sizeof count;
}

void WakeHandle::wait() const {
  while (!take()) {
    pollfd p{notifier_->fd(), POLLIN, 0};
    ::poll(&p, 1, -1);
  }
}

int WakeHandle::fd() const { return notifier_->fd(); }

}  // namespace vantok::render
