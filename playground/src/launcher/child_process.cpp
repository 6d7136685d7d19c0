/*
 * Runs an experience as a child process and waits for it to end. run_experience_child finds the
 * running executable's path, and spawn_and_wait starts that program again with the given
 * arguments. While the child runs, the parent ignores the terminal's interrupt and quit signals,
 * which the child receives with their default actions. Failures to start or wait come back as
 * errors; a nonzero child status ends this process too.
 */
#include "launcher/child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vantok::playground::launcher {
namespace {

// Ignores SIGINT and SIGQUIT for its lifetime, restoring the previous actions.
class IgnoreTerminalSignals {
 public:
  IgnoreTerminalSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int_);
    sigaction(SIGQUIT, &ignore, &old_quit_);
  }
  ~IgnoreTerminalSignals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGQUIT, &old_quit_, nullptr);
  }
  IgnoreTerminalSignals(const IgnoreTerminalSignals&) = delete;
  IgnoreTerminalSignals& operator=(const IgnoreTerminalSignals&) = delete;

 private:
  struct sigaction old_int_ {};
  struct sigaction old_quit_ {};
};

class SpawnAttributes {
 public:
  SpawnAttributes() { ok_ = posix_spawnattr_init(&attr_) == 0; }
  ~SpawnAttributes() {
    if (ok_) posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // Default SIGINT and SIGQUIT and an empty mask in the child.
  int configure() {
    // The constructor cannot return an error, so a failed init is reported here.
    if (!ok_) return ENOMEM;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigset_t empty;
    sigemptyset(&empty);
    // Ignored signals stay ignored across exec, so without this reset the child would inherit the
    // parent's SIG_IGN.
    if (int rc = posix_spawnattr_setsigdefault(&attr_, &defaults)) return rc;
    if (int rc = posix_spawnattr_setsigmask(&attr_, &empty)) return rc;
    return posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
  bool ok_ = false;
};

}  // namespace

std::expected<int, IoError> spawn_and_wait(const std::string& executable, const std::vector<std::string>& args) {
  std::vector<std::string> owned;
  owned.reserve(args.size() + 1);
  owned.emplace_back("vantok");
  owned.insert(owned.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken once owned is complete, since a later reallocation would leave them
  // dangling.
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);

  SpawnAttributes attributes;
  if (int rc = attributes.configure()) return std::unexpected(IoError::from_os(rc));
  // Set before the spawn, so Ctrl-C cannot end the parent once the child exists. The destructor
  // restores the old actions on every return path.
  IgnoreTerminalSignals ignoring;
  pid_t pid = 0;
  if (int rc = posix_spawn(&pid, executable.c_str(), nullptr, attributes.get(), argv.data(), environ)) {
    return std::unexpected(IoError::from_os(rc));
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // A signal handler may interrupt the wait; only other errors give up.
    if (errno != EINTR) return std::unexpected(IoError::last_os_error());
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Follows the shell convention: a child killed by SIGKILL (9) yields 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

std::expected<std::string, IoError> own_executable() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n < 0) return std::unexpected(IoError::last_os_error());
  // readlink cuts a long path silently, so a completely filled buffer is treated as too long.
  if (static_cast<std::size_t>(n) >= path.size()) {
    return std::unexpected(IoError(IoError::Kind::Other, "the path of the running executable is too long"));
  }
  path.resize(static_cast<std::size_t>(n));
  return path;
}

// Returns success only for status 0; any other status becomes this process's own exit status.
Result run_experience_child_at(const std::string& executable, const std::vector<std::string>& args) {
  auto status = spawn_and_wait(executable, args);
  if (!status) return std::unexpected(Error(std::move(status.error())));
  if (*status != 0) {
    std::fflush(stdout);
    std::exit(*status);
  }
  return {};
}

Result run_experience_child(const std::vector<std::string>& args) {
  auto executable = own_executable();
  if (!executable) return std::unexpected(Error(std::move(executable.error())));
  return run_experience_child_at(*executable, args);
}

}  // namespace vantok::playground::launcher
