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
#include <vector>

#include "vantok/test_support/reaper.hpp"

namespace vantok::test_support {

// `command` under sh, leading a process group of its own: some terminals
// linger after their program, so the whole group is ended, not awaited.
class TerminalGroup {
 public:
  explicit TerminalGroup(const std::string& command) : leader_((reap_what_this_process_starts(), fork())) {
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

// Removes a terminal run's directory; the virtual display's helpers may
// still be removing their own files in it.
inline void remove_run_directory(const std::filesystem::path& dir) {
  std::error_code error;
  for (int pass = 0; pass < 100 && std::filesystem::exists(dir, error); ++pass) std::filesystem::remove_all(dir, error);
}

inline std::string read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// kitty's answer to the remote command `command` (`get-text --extent all`),
// asked through the socket kitty.sock in `dir`; empty when it failed.
inline std::string kitty_remote(const std::filesystem::path& dir, const std::string& command) {
  const std::filesystem::path out = dir / "out.txt";
  const std::string line = "kitty @ --to 'unix:" + (dir / "kitty.sock").string() + "' " + command + " >'" +
                           out.string() + "' 2>/dev/null";
  if (std::system(line.c_str()) != 0) return {};
  return read_text_file(out);
}

inline std::vector<std::string> split_lines(const std::string& text, char separator = '\n') {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == separator) {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// What xterm's printer gets, a line a row, as plain text: each line comes
// with its line attribute and renditions, which are dropped, and without the
// blanks that end it.
inline std::vector<std::string> xterm_printed_lines(const std::string& printed) {
  std::vector<std::string> lines;
  for (const std::string& line : split_lines(printed)) {
    std::string plain;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\x1b') {
        while (i + 1 < line.size() && !(line[i + 1] >= '@' && line[i + 1] <= '~' && line[i + 1] != '[')) ++i;
        ++i;
      } else if (line[i] != '\r') {
        plain += line[i];
      }
    }
    const auto end = plain.find_last_not_of(' ');
    lines.push_back(end == std::string::npos ? "" : plain.substr(0, end + 1));
  }
  return lines;
}

// Columns of a UTF-8 row of single-width text.
inline std::size_t columns_of(const std::string& row) {
  std::size_t n = 0;
  for (unsigned char c : row) n += (c & 0xc0) != 0x80;
  return n;
}

// A piece of a rounded box: its top left corner, a side or its bottom left
// corner.
inline bool has_box(const std::string& line) {
  return line.find("\u256d") != std::string::npos || line.find("\u2502") != std::string::npos ||
         line.find("\u2570") != std::string::npos;
}

}  // namespace vantok::test_support
