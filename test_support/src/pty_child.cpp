/*
 * Runs a child process on a pseudo-terminal of its own while the parent holds the master end to
 * write, read, resize and hang up. The constructor forks and runs the given body in the child. The
 * parent collects the exit through ended, which polls, or wait, which blocks. Both set reaped_,
 * which keeps the destructor from killing a pid the system may have given to another process.
 */
#include "vantok/test_support/pty_child.hpp"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include "vantok/test_support/reaper.hpp"

namespace vantok::test_support {

PtyChild::PtyChild(const Body& body, winsize size, const termios* modes) {
  // Comes before the fork, so that the child inherits the owner mark this puts in the environment.
  reap_what_this_process_starts();
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, modes, &size) != 0) {
    master_ = -1;
    return;
  }
  // Read before the child exists: once forked it may enter raw mode before
  // this side runs again.
  tcgetattr(slave, &initial_);
  pid_ = fork();
  if (pid_ == 0) {
    close(master_);
    // Starts a new session with the slave as controlling terminal and standard streams. The child
    // thereby leads its own process group, which signal_group relies on.
    if (login_tty(slave) != 0) _exit(127);
    _exit(body());
  }
  close(slave);
}

PtyChild::~PtyChild() {
  if (pid_ > 0 && !reaped_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

// The closure owns the strings, so the pointers built from them last until execve. It returns,
// with 127, only if execve fails.
PtyChild::Body PtyChild::exec(std::vector<std::string> argv, std::vector<std::string> env) {
  return [argv = std::move(argv), env = std::move(env)]() mutable {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<char*> entries;
    for (std::string& entry : env) entries.push_back(entry.data());
    entries.push_back(nullptr);
    execve(args[0], args.data(), entries.data());
    return 127;
  };
}

void PtyChild::send(std::string_view bytes) const {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

PtyChild::Read PtyChild::read(std::string& into, int wait_ms) const {
  pollfd p{master_, POLLIN, 0};
  // A hang-up also wakes poll; the read then fails or gives 0, and the caller gets Closed instead
  // of Nothing.
  if (poll(&p, 1, wait_ms) <= 0) return Read::Nothing;
  char buffer[65536];
  const ssize_t n = ::read(master_, buffer, sizeof buffer);
  if (n <= 0) return Read::Closed;
  into.append(buffer, static_cast<std::size_t>(n));
  return Read::Some;
}

void PtyChild::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

bool PtyChild::resize(winsize size) const { return ioctl(master_, TIOCSWINSZ, &size) == 0; }

void PtyChild::signal(int sig) const {
  if (pid_ > 0) kill(pid_, sig);
}

void PtyChild::signal_group(int sig) const {
  if (pid_ > 0) kill(-pid_, sig);
}

// Gives the exit code, or 128 plus the signal (137 for SIGKILL, 9), whereas wait returns the raw
// status.
std::optional<int> PtyChild::ended(rusage* usage) {
  int status = 0;
  if (reaped_ || wait4(pid_, &status, WNOHANG, usage) != pid_) return std::nullopt;
  reaped_ = true;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int PtyChild::wait(rusage* usage) {
  int status = 0;
  wait4(pid_, &status, 0, usage);
  reaped_ = true;
  return status;
}

}  // namespace vantok::test_support
