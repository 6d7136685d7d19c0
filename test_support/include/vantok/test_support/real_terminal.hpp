#pragma once
// Small pieces the tests that start a real terminal share: whether a program
// is installed (the test is skipped when not), the terminal run in a process
// group of its own, and reading back what the terminal's side wrote.

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace vantok::test_support {

// `command` under sh, leading a process group of its own: some terminals
// linger after their program, so the whole group is ended, not awaited.
class TerminalGroup {
 public:
  explicit TerminalGroup(const std::string& command) : leader_(fork()) {
    if (leader_ == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    setpgid(leader_, leader_);
  }
  TerminalGroup(const TerminalGroup&) = delete;
  TerminalGroup& operator=(const TerminalGroup&) = delete;
  ~TerminalGroup() { end(); }

  // Polls `done` every `step` until it holds, the command exits or
  // `patience` passes; whether `done` held.
  template <typename Done>
  bool wait_until(Done done, std::chrono::milliseconds patience, std::chrono::milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      if (!exited_ && waitpid(leader_, nullptr, WNOHANG) == leader_) exited_ = true;
      if (exited_) return done();
      std::this_thread::sleep_for(step);
    }
    return done();
  }

  void end() {
    if (exited_) return;
    kill(-leader_, SIGTERM);
    waitpid(leader_, nullptr, 0);
    exited_ = true;
  }

 private:
  pid_t leader_;
  bool exited_ = false;
};

inline bool have_program(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace vantok::test_support
