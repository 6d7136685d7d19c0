#include "vantok/overlay/pty.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vantok::overlay {
namespace {

// Wake descriptors one wait watches at most.
constexpr std::size_t kMaxWake = 4;
// How often a child without a pidfd is looked at.
constexpr std::chrono::nanoseconds kChildCheck = std::chrono::milliseconds(100);

std::unexpected<IoError> os_error(int code) { return std::unexpected(IoError::from_os(code)); }

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

std::uint32_t status_code(int status) {
  if (WIFSIGNALED(status)) return 128 + static_cast<std::uint32_t>(WTERMSIG(status));
  return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

// Exact to the nanosecond: a wait rounded up to whole milliseconds would
// overshoot the deadline it was computed from.
timespec poll_timeout(std::chrono::nanoseconds timeout) {
  if (timeout <= std::chrono::nanoseconds::zero()) return timespec{0, 0};
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>((timeout - seconds).count())};
}

// Blocks every signal for its lifetime, so that no handler of ours runs in
// the child between fork and exec (it would write to the user's terminal).
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// The child between fork and exec: only async-signal-safe calls. A failure
// sends errno through `error_pipe` and ends with 127.
[[noreturn]] void run_child(int slave, int error_pipe, char* const* argv, int max_fd) {
  // Dispositions the launcher ignored (SIGINT for a background job) would
  // otherwise leave Ctrl+C dead in the user's shell.
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  int failed = 0;
  if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) < 0) failed = errno;
  for (int fd = 0; fd < 3 && failed == 0; ++fd) {
    if (::dup2(slave, fd) < 0) failed = errno;
  }
  if (failed == 0) {
    // Nothing of ours beyond the three streams reaches the program. Marked
    // close-on-exec rather than closed: the error pipe must outlive a failed
    // exec.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
      for (int fd = 3; fd < max_fd; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::execvp(argv[0], argv);
    failed = errno;
  }
  while (::write(error_pipe, &failed, sizeof failed) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

// What the child reported through the error pipe: 0 once exec succeeded
// (the pipe closed on exec), else its errno.
int child_error(int error_pipe) {
  int code = 0;
  std::size_t got = 0;
  while (got < sizeof code) {
    const ssize_t n = ::read(error_pipe, reinterpret_cast<char*>(&code) + got, sizeof code - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == sizeof code ? code : 0;
}

std::expected<void, IoError> set_flags(int fd) {
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status | O_NONBLOCK) < 0) return os_error(errno);
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) return os_error(errno);
  return {};
}

UniqueFd open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  // Close-on-exec by definition.
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#else
  (void)pid;
  return UniqueFd();
#endif
}

}  // namespace

std::string default_shell() {
  const char* shell = std::getenv("SHELL");
  return shell ? std::string(shell) : std::string("/bin/sh");
}

std::expected<Pty, IoError> Pty::spawn(std::string_view program, std::span<const std::string> arguments,
                                       const std::optional<termios>& attributes, const winsize& window) {
  if (has_nul(program) || std::ranges::any_of(arguments, has_nul)) {
    return std::unexpected(IoError(IoError::Kind::InvalidInput));
  }
  std::vector<std::string> strings;
  strings.reserve(arguments.size() + 1);
  strings.emplace_back(program);
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int master_fd = -1, slave_fd = -1;
  winsize size = window;
  termios mode{};
  if (attributes) mode = *attributes;
  if (::openpty(&master_fd, &slave_fd, nullptr, attributes ? &mode : nullptr, &size) != 0) return os_error(errno);
  UniqueFd master(master_fd), slave(slave_fd);
  if (auto flags = set_flags(master.get()); !flags) return std::unexpected(flags.error());
  if (::fcntl(slave.get(), F_SETFD, FD_CLOEXEC) < 0) return os_error(errno);

  std::array<int, 2> pipe_fds{};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) return os_error(errno);
  UniqueFd error_read(pipe_fds[0]), error_write(pipe_fds[1]);

  const long open_max = ::sysconf(_SC_OPEN_MAX);
  const int max_fd = open_max > 0 && open_max < 65536 ? static_cast<int>(open_max) : 65536;
  pid_t pid = -1;
  {
    SignalsBlocked blocked;
    pid = ::fork();
    if (pid == 0) run_child(slave.get(), error_write.get(), argv.data(), max_fd);
  }
  if (pid < 0) return os_error(errno);
  // A copy of the slave kept here would hold the child's output open forever.
  slave.reset();
  error_write.reset();
  if (const int code = child_error(error_read.get()); code != 0) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return os_error(code);
  }
  return Pty(pid, std::move(master), open_pidfd(pid));
}

Pty::Pty(Pty&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      master_(std::move(other.master_)),
      pidfd_(std::move(other.pidfd_)),
      alive_(std::exchange(other.alive_, false)),
      status_(other.status_) {}

Pty& Pty::operator=(Pty&& other) noexcept {
  if (this != &other) {
    release();
    pid_ = std::exchange(other.pid_, -1);
    master_ = std::move(other.master_);
    pidfd_ = std::move(other.pidfd_);
    alive_ = std::exchange(other.alive_, false);
    status_ = other.status_;
  }
  return *this;
}

Pty::~Pty() { release(); }

void Pty::release() {
  // Closing the master hangs up the child's session: its processes get
  // SIGHUP. A child that ignores it stays a zombie until this process ends.
  master_.reset();
  pidfd_.reset();
  if (pid_ > 0 && alive_) poll_child();
  pid_ = -1;
  alive_ = false;
}

void Pty::ended(int status) {
  status_ = status;
  alive_ = false;
  pidfd_.reset();
}

void Pty::poll_child() {
  int status = 0;
  pid_t reaped;
  while ((reaped = ::waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (reaped == pid_) ended(status);
}

std::expected<PtyReady, IoError> Pty::wait(bool want_console, bool want_write, std::chrono::nanoseconds timeout,
                                           bool want_output, int host, std::span<const int> wake) {
  if (alive_ && !pidfd_) {
    poll_child();
    // Without a pidfd nothing wakes the wait when the child ends.
    timeout = std::min(timeout, kChildCheck);
  }
  PtyReady ready;
  // The child has ended: reads drain the rest and then report the end.
  ready.output_ready = want_output && !alive_;

  std::array<pollfd, 4 + kMaxWake> fds{};
  if (wake.size() > kMaxWake) wake = wake.first(kMaxWake);
  nfds_t count = 0;
  const auto add = [&](int fd, short events) {
    fds[count] = pollfd{fd, events, 0};
    return static_cast<int>(count++);
  };
  const int console = want_console ? add(STDIN_FILENO, POLLIN) : -1;
  const short master_events = static_cast<short>((want_output && alive_ ? POLLIN : 0) | (want_write ? POLLOUT : 0));
  const int master = master_events != 0 ? add(master_.get(), master_events) : -1;
  const int child = alive_ && pidfd_ ? add(pidfd_.get(), POLLIN) : -1;
  const int host_at = host >= 0 ? add(host, POLLOUT) : -1;
  const int wake_at = static_cast<int>(count);
  for (const int fd : wake) add(fd, POLLIN);

  if (ready.output_ready) timeout = std::chrono::nanoseconds::zero();
  const timespec wait_for = poll_timeout(timeout);
  const int n = ::ppoll(fds.data(), count, timeout == kForever ? nullptr : &wait_for, nullptr);
  if (n < 0) {
    if (errno == EINTR) return ready;
    return os_error(errno);
  }
  const auto fired = [&](int at, short events) { return at >= 0 && (fds[at].revents & events) != 0; };
  constexpr short TROUBLE = POLLHUP | POLLERR | POLLNVAL;
  // A hung-up or closed standard input reads as the terminal's end.
  ready.console_ready = fired(console, POLLIN | TROUBLE);
  if (fired(master, POLLIN | TROUBLE) && (master_events & POLLIN)) ready.output_ready = true;
  ready.write_ready = want_write && fired(master, POLLOUT | TROUBLE);
  // A failing terminal is reported by the write that follows.
  ready.host_ready = fired(host_at, POLLOUT | TROUBLE);
  for (int at = wake_at; at < static_cast<int>(count); ++at) ready.woken = ready.woken || fired(at, POLLIN);
  if (fired(child, POLLIN)) {
    poll_child();
    ready.output_ready = ready.output_ready || !alive_;
  }
  return ready;
}

std::expected<std::size_t, IoError> Pty::read(std::span<char> buffer) {
  const std::size_t room = std::min(buffer.size(), READ_CHUNK);
  // A zero-length read would look like the end of the output.
  if (room == 0) return std::unexpected(IoError(IoError::Kind::WouldBlock));
  const ssize_t n = ::read(master_.get(), buffer.data(), room);
  if (n >= 0) return static_cast<std::size_t>(n);
  switch (errno) {
    // The last holder of the child's side has closed it.
    case EIO: return 0;
    // Once the child has ended, a background job still holding the terminal
    // must not keep the session open.
    case EAGAIN: return alive_ ? os_error(EAGAIN) : std::expected<std::size_t, IoError>(0);
    default: return os_error(errno);
  }
}

std::expected<std::size_t, IoError> Pty::write(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const ssize_t n = ::write(master_.get(), bytes.data(), bytes.size());
  if (n < 0) return os_error(errno);
  return static_cast<std::size_t>(n);
}

std::expected<void, IoError> Pty::resize(const winsize& window) {
  if (!alive_) return {};
  if (::ioctl(master_.get(), TIOCSWINSZ, &window) != 0) return os_error(errno);
  return {};
}

std::expected<std::uint32_t, IoError> Pty::exit_code() {
  if (!status_) {
    if (pid_ <= 0) return os_error(ECHILD);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return os_error(errno);
    }
    ended(status);
  }
  return status_code(*status_);
}

}  // namespace vantok::overlay
