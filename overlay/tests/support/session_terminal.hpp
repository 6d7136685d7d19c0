#pragma once
// A forked process whose standard input, output and error are a fresh pseudo
// terminal; the test plays the terminal on the other side. The process runs
// a body (an overlay session) and ends with the body's result as its status;
// an error's message comes back through a pipe.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "vantok/render/io_error.hpp"
#include "vantok/test_support/host_stream.hpp"
#include "vantok/test_support/pty_child.hpp"

namespace vantok::overlay::testing {

// The status a body's error ends with.
inline constexpr int kErrorStatus = 99;

class SessionTerminal : public test_support::HostStream {
 public:
  using Body = std::function<std::expected<std::uint32_t, IoError>()>;

  SessionTerminal(const Body& body, winsize size = {24, 80, 0, 0}) {
    int errors[2];
    if (pipe2(errors, O_CLOEXEC) != 0) return;
    child_.emplace(
        [&] {
          close(errors[0]);
          auto result = body();
          if (!result) {
            const std::string message = result.error().message();
            (void)!write(errors[1], message.data(), message.size());
            return kErrorStatus;
          }
          return static_cast<int>(*result);
        },
        size);
    close(errors[1]);
    errors_ = errors[0];
    master_ = child_->master();
  }
  SessionTerminal(const SessionTerminal&) = delete;
  SessionTerminal& operator=(const SessionTerminal&) = delete;
  ~SessionTerminal() {
    if (errors_ >= 0) close(errors_);
  }

  bool started() const { return child_ && child_->started(); }
  // Sends `sig` to the process running the body.
  void signal(int sig) {
    if (child_) child_->signal(sig);
  }

  // The process's status once it ended, with everything it wrote read.
  std::optional<int> wait_exit(std::chrono::seconds timeout = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (started() && !status_ && std::chrono::steady_clock::now() < deadline) {
      if ((status_ = child_->ended())) {
        while (pump(0)) {
        }
        break;
      }
      pump(50);
    }
    return status_;
  }
  // The message of the body's error.
  std::string error() const {
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = read(errors_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    return text;
  }

 private:
  int errors_ = -1;
  std::optional<int> status_;
  // Kills and reaps a process still running when the test ends.
  std::optional<test_support::PtyChild> child_;
};

}  // namespace vantok::overlay::testing
