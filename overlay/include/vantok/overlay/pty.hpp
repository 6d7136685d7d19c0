#pragma once
// The overlay session's handle on its child: a pseudo terminal of the user's
// terminal's size and attributes, and the child process running on it as the
// leader of its own session. One poll(2) serves the pseudo terminal, the
// standard input and the child, so no thread is needed.

#include <sys/ioctl.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vantok/overlay/unique_fd.hpp"
#include "vantok/render/io_error.hpp"

namespace vantok::overlay {

// The program an empty command runs: SHELL when it is set (whatever its
// value, empty included), else "/bin/sh".
std::string default_shell();

struct PtyReady {
  bool console_ready = false;
  bool output_ready = false;
  bool write_ready = false;
  bool host_ready = false;
  // One of the wake descriptors is readable.
  bool woken = false;
};

class Pty {
 public:
  // The most one read returns.
  static constexpr std::size_t READ_CHUNK = 8192;

  // Starts `program` (searched in PATH) with `arguments` on a new pseudo
  // terminal with `attributes` (the kernel's defaults when absent) and
  // `window`. The child inherits the environment and the current directory.
  static std::expected<Pty, IoError> spawn(std::string_view program, std::span<const std::string> arguments,
                                           const std::optional<termios>& attributes, const winsize& window);

  Pty(Pty&& other) noexcept;
  Pty& operator=(Pty&& other) noexcept;
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  // Hangs the child's session up and reaps the child if it has ended; never
  // waits for a child that survives the hang-up.
  ~Pty();

  // Waits until the standard input (`want_console`), the child's output
  // (`want_output`: while the caller has room for it), the child's input
  // (`want_write`), `host` (a descriptor the caller writes, when not -1) or
  // one of `wake` (descriptors readable on a signal's notice) is ready, the
  // child ends, or `timeout` passes (`kForever`: no time-out). Once the child
  // has ended, output is always ready: the next reads drain what is left and
  // then report its end.
  static constexpr std::chrono::nanoseconds kForever = std::chrono::nanoseconds::max();
  std::expected<PtyReady, IoError> wait(bool want_console, bool want_write, std::chrono::nanoseconds timeout,
                                        bool want_output = true, int host = -1, std::span<const int> wake = {});
  // Reads at most min(buffer size, READ_CHUNK) bytes of the child's output
  // without blocking; 0 means the output has ended. Would-block and
  // interrupted are errors of their kinds.
  std::expected<std::size_t, IoError> read(std::span<char> buffer);
  // Offers `bytes` to the child without blocking; the count it accepted.
  std::expected<std::size_t, IoError> write(std::string_view bytes);
  // Gives the pseudo terminal the terminal's new window; the kernel tells
  // the child. Nothing once the child has ended.
  std::expected<void, IoError> resize(const winsize& window);
  // The child's exit status, waiting for it to end: its exit code, or 128 +
  // the signal that killed it.
  std::expected<std::uint32_t, IoError> exit_code();

  bool alive() const { return alive_; }
  pid_t pid() const { return pid_; }

 private:
  Pty(pid_t pid, UniqueFd master, UniqueFd pidfd) : pid_(pid), master_(std::move(master)), pidfd_(std::move(pidfd)) {}
  void release();
  // Records the child's end from a wait status.
  void ended(int status);
  // Reaps the child when it has ended, without blocking.
  void poll_child();

  pid_t pid_ = -1;
  UniqueFd master_;
  UniqueFd pidfd_;  // absent where the kernel has no pidfd_open
  bool alive_ = true;
  std::optional<int> status_;
};

}  // namespace vantok::overlay
