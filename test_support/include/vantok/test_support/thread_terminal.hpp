#pragma once
// This process's standard input and output on a fresh pseudo terminal while a
// body (an overlay session, say) runs on a thread of its own; the test plays the
// terminal on the other side and shares the body's memory: its clock, its
// handler and what the handler counted. Standard error stays where it was.
//
// Until `wait_exit` returns, standard output is the terminal: a failed check
// would print into the host stream, so checks come after it.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <thread>

#include "vantok/test_support/host_stream.hpp"

namespace vantok::test_support {

// `Result` is what the body returns.
template <class Result>
class ThreadTerminal : public HostStream {
 public:
  using Body = std::function<Result()>;

  explicit ThreadTerminal(Body body, winsize size = {24, 80, 0, 0}) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    // Never this process's controlling terminal: its hang-up signals nobody.
    const int slave = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return;
    ioctl(slave, TIOCSWINSZ, &size);
    std::fflush(stdout);
    saved_[0] = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    saved_[1] = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    thread_ = std::thread([this, body = std::move(body)] {
      result_ = body();
      done_ = true;
    });
  }
  ThreadTerminal(const ThreadTerminal&) = delete;
  ThreadTerminal& operator=(const ThreadTerminal&) = delete;
  // A body still running gets the hot key, then the terminal hangs up.
  ~ThreadTerminal() {
    if (thread_.joinable()) {
      send("\x1d");
      wait_exit(std::chrono::seconds(5));
    }
    if (master_ >= 0) close(master_);
    master_ = -1;
    if (thread_.joinable()) thread_.join();
    give_back_stdio();
  }

  bool started() const { return thread_.joinable(); }

  // The terminal takes a new size and its window change is signalled, as
  // the kernel does for the terminal's foreground process.
  void resize(winsize size) {
    ioctl(master_, TIOCSWINSZ, &size);
    kill(getpid(), SIGWINCH);
  }

  // The body's result once it ended, with everything it wrote read and
  // standard input and output given back.
  std::optional<Result> wait_exit(std::chrono::seconds timeout = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done_ && std::chrono::steady_clock::now() < deadline) pump(50);
    if (!done_) return std::nullopt;
    if (thread_.joinable()) {
      thread_.join();
      while (pump(0)) {
      }
      give_back_stdio();
    }
    return result_;
  }

 private:
  void give_back_stdio() {
    std::fflush(stdout);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      if (saved_[fd] < 0) continue;
      dup2(saved_[fd], fd);
      close(saved_[fd]);
      saved_[fd] = -1;
    }
  }

  int saved_[2] = {-1, -1};
  std::thread thread_;
  std::atomic<bool> done_ = false;
  std::optional<Result> result_;
};

}  // namespace vantok::test_support
