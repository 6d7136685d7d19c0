#pragma once
// The executable on a pseudo terminal whose other side is played by a test:
// what it writes is collected and handed to the test's `on_output`, which
// may answer the program's queries.

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantok::playground {

class PtyProgram {
 public:
  // `extra_env`: NAME=value entries beside the fixed terminal variables.
  PtyProgram(std::vector<std::string> argv, winsize size, std::vector<std::string> extra_env = {}) {
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
      master_ = -1;
      return;
    }
    // Read before the program exists: once forked it may enter raw mode
    // before this side runs again.
    tcgetattr(slave, &initial_);
    pid_ = fork();
    if (pid_ == 0) {
      close(master_);
      if (login_tty(slave) != 0) _exit(127);
      std::vector<char*> args;
      for (std::string& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      char term[] = "TERM=xterm-256color", color[] = "COLORTERM=truecolor", path[] = "PATH=/usr/bin:/bin";
      std::vector<char*> env = {term, color, path};
      for (std::string& entry : extra_env) env.push_back(entry.data());
      env.push_back(nullptr);
      execve(args[0], args.data(), env.data());
      _exit(127);
    }
    close(slave);
  }
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;
  virtual ~PtyProgram() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }
  void send(std::string_view bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  const std::string& output() const { return output_; }
  int master() const { return master_; }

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
    tcgetattr(master_, &now);
    return now.c_lflag == initial_.c_lflag && now.c_iflag == initial_.c_iflag && now.c_oflag == initial_.c_oflag &&
           std::memcmp(now.c_cc, initial_.c_cc, sizeof now.c_cc) == 0;
  }

  // The exit status, once the program has ended and its output is read.
  std::optional<int> wait_exit() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      rusage usage{};
      if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
        peak_kib_ = usage.ru_maxrss;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // What the program wrote last may still wait in the terminal.
        while (pump() && std::chrono::steady_clock::now() < deadline) {
        }
        break;
      }
      pump();
    }
    return status_;
  }
  // The program's peak resident memory, once `wait_exit` saw it end.
  std::optional<long> peak_kib() const { return peak_kib_; }

  // Reads until no process holds the terminal any more, so that what a
  // process the program started wrote after the program ended is read too.
  bool wait_closed() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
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
  enum class Read { Some, Nothing, Closed };

  Read read_some() {
    on_wait();
    pollfd p{master_, POLLIN, 0};
    const int ready = poll(&p, 1, 50);
    if (ready == 0) return Read::Nothing;
    if (ready < 0) return Read::Some;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return Read::Closed;
    output_.append(buf, static_cast<std::size_t>(n));
    on_output(std::string_view(buf, static_cast<std::size_t>(n)));
    return Read::Some;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  std::optional<int> status_;
  std::optional<long> peak_kib_;
  termios initial_{};
};

}  // namespace vantok::playground
