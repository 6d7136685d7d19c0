#pragma once
// A child process on a fresh pseudo terminal whose other side is played by a
// test or a benchmark: the child leads a session of its own with the terminal
// as its controlling terminal and its standard input, output and error.

#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantok::test_support {

class PtyChild {
 public:
  // What the child runs; it ends with the body's result as its status.
  using Body = std::function<int()>;

  // Starts `body` in the child on a terminal of `size`, with `modes` (when
  // given) as the terminal's modes.
  PtyChild(const Body& body, winsize size, const termios* modes = nullptr);
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;
  // Kills and reaps a child that was not reaped yet; closes the terminal.
  ~PtyChild();

  // A body that executes `argv[0]` with exactly `env` (NAME=value entries).
  static Body exec(std::vector<std::string> argv, std::vector<std::string> env);

  bool started() const { return pid_ > 0 && master_ >= 0; }
  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  // The terminal's modes as the child found them.
  const termios& initial_modes() const { return initial_; }

  // Writes all of `bytes` (as far as the terminal takes them).
  void send(std::string_view bytes) const;
  enum class Read { Some, Nothing, Closed };
  // One read of what the child wrote within `wait_ms`, appended to `into`:
  // Closed once no process holds the terminal any more.
  Read read(std::string& into, int wait_ms) const;
  // Closes the terminal's side, as a window closed: the child's terminal
  // hangs up. Nothing is read or sent afterwards.
  void hang_up();
  // Tells the child the terminal has a new size.
  bool resize(winsize size) const;
  void signal(int sig) const;
  // Signals the child's whole process group (it leads its own), also the
  // processes it started that did not move elsewhere.
  void signal_group(int sig) const;

  // The child's status once it has ended (its exit code, or 128 plus the
  // signal that ended it), without waiting; `usage` gets its resource use.
  std::optional<int> ended(rusage* usage = nullptr);
  // Waits for the child to end: its raw wait status; `usage` gets its
  // resource use.
  int wait(rusage* usage = nullptr);

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  termios initial_{};
  bool reaped_ = false;
};

}  // namespace vantok::test_support
