#pragma once
// The executable on a pseudo terminal whose other side is played by a test:
// what it writes is collected and handed to the test's `on_output`, which
// may answer the program's queries.

#include <poll.h>
#include <sys/resource.h>
#include <termios.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/test_support/pty_child.hpp"

namespace vantok::test_support {

class PtyProgram {
 public:
  // `extra_env`: NAME=value entries beside the fixed terminal variables.
  PtyProgram(std::vector<std::string> argv, winsize size, std::vector<std::string> extra_env = {})
      : child_(PtyChild::exec(std::move(argv), environment(std::move(extra_env))), size) {}
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;
  virtual ~PtyProgram() = default;

  bool started() const { return child_.started(); }
  pid_t pid() const { return child_.pid(); }
  void send(std::string_view bytes) { child_.send(bytes); }
  const std::string& output() const { return output_; }
  int master() const { return child_.master(); }
  // The window closes: the program's terminal hangs up.
  void hang_up() { child_.hang_up(); }
  // Gives the terminal a new size; the program hears of it by SIGWINCH.
  bool resize(winsize size) const { return child_.resize(size); }

  // Reads (and answers) what comes during `span`.
  void read_for(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now);
      if (read_some(static_cast<int>(std::min<long>(left.count(), 50))) == Read::Closed) return;
    }
  }

  // Reads (and answers, through `on_output`) until `done()` holds, the
  // terminal closes or a minute passes (slow sanitizer builds): whether
  // `done()` holds in the end.
  template <class Done>
  bool pump_until(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline || !pump()) return done();
    }
    return true;
  }

  // The terminal's modes are those it had when the program started.
  bool modes_restored() const {
    termios now{};
    tcgetattr(child_.master(), &now);
    const termios& initial = child_.initial_modes();
    return now.c_lflag == initial.c_lflag && now.c_iflag == initial.c_iflag && now.c_oflag == initial.c_oflag &&
           std::memcmp(now.c_cc, initial.c_cc, sizeof now.c_cc) == 0;
  }

  // The exit status, once the program has ended and its output is read.
  std::optional<int> wait_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      rusage usage{};
      if (const std::optional<int> status = child_.ended(&usage)) {
        peak_kib_ = usage.ru_maxrss;
        status_ = status;
        // What the program wrote last may still wait in the terminal.
        while (pump() && std::chrono::steady_clock::now() < deadline) {
        }
        break;
      }
      pump();
    }
    return status_;
  }
  // The exit status, waiting up to `patience` without reading what the
  // program writes, as a terminal that stopped reading: absent while it
  // still runs.
  std::optional<int> wait_exit_unread(std::chrono::seconds patience = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      status_ = child_.ended();
      if (!status_) ::poll(nullptr, 0, 10);
    }
    return status_;
  }
  // Sends `sig` to the program.
  void signal(int sig) const { child_.signal(sig); }

  // The program's peak resident memory, once `wait_exit` saw it end.
  std::optional<long> peak_kib() const { return peak_kib_; }

  // Reads until no process holds the terminal any more, so that what a
  // process the program started wrote after the program ended is read too.
  bool wait_closed() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      if (read_some() == Read::Closed) return true;
    }
    return false;
  }

 protected:
  // One read of what the program wrote; false when the terminal closed, or
  // once the program has ended and nothing more comes.
  bool pump() {
    const Read read = read_some();
    return read == Read::Some || (read == Read::Nothing && !status_);
  }
  // The bytes of one read, already appended to `output`.
  virtual void on_output(std::string_view) {}
  // Before every wait for output (at least every 50 ms): for what is due.
  virtual void on_wait() {}

 private:
  using Read = PtyChild::Read;

  Read read_some(int wait_ms = 50) {
    on_wait();
    const std::size_t before = output_.size();
    const Read read = child_.read(output_, wait_ms);
    if (read == Read::Some) on_output(std::string_view(output_).substr(before));
    return read;
  }

  static std::vector<std::string> environment(std::vector<std::string> extra) {
    std::vector<std::string> env = {"TERM=xterm-256color", "COLORTERM=truecolor", "PATH=/usr/bin:/bin"};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
  }

  PtyChild child_;
  std::string output_;
  std::optional<int> status_;
  std::optional<long> peak_kib_;
};

}  // namespace vantok::test_support
