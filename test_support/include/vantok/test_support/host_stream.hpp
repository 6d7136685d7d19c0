#pragma once
// The user's side of a pseudo terminal with a session behind it: keys sent,
// and the host stream the session wrote, read as it comes. The terminal
// belongs to the class that sets `master_`.

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace vantok::test_support {

class HostStream {
 public:
  HostStream() = default;
  HostStream(const HostStream&) = delete;
  HostStream& operator=(const HostStream&) = delete;

  int master() const { return master_; }
  // Types `bytes`; false when the terminal took nothing more for `patience`
  // (a generous limit only a broken run meets: the session stopped reading
  // its input), so that a test waits for a stalled paste no longer.
  bool send(std::string_view bytes, std::chrono::milliseconds patience = std::chrono::seconds(30)) {
    // Non-blocking while sending: a write never waits beyond the patience.
    const int flags = fcntl(master_, F_GETFL);
    if (flags >= 0) fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    bool sent = true;
    while (!bytes.empty()) {
      pollfd out{master_, POLLOUT, 0};
      const int polled = poll(&out, 1, static_cast<int>(patience.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0 || !(out.revents & POLLOUT)) {
        sent = false;
        break;
      }
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (n <= 0) {
        sent = false;
        break;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (flags >= 0) fcntl(master_, F_SETFL, flags);
    return sent;
  }
  const std::string& host() const { return host_; }

  // Reads the host stream until it holds `text` (generous time-out).
  bool wait_for(std::string_view text, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    return wait_until([&](const std::string& host) { return host.find(text) != std::string::npos; }, timeout);
  }
  // Reads the host stream until `done(host)` holds (generous time-out).
  bool wait_until(const std::function<bool(const std::string&)>& done,
                  std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done(host_)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      // A hung-up terminal reports no input at once: do not spin on it.
      if (!pump(100)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Reads what is there within `wait_ms`; false when nothing came.
  bool pump(int wait_ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, wait_ms) <= 0 || !(fd.revents & POLLIN)) return false;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    host_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

 protected:
  int master_ = -1;

 private:
  std::string host_;
};

}  // namespace vantok::test_support
