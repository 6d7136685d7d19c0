// A private tmux server for terminal tests: one session "test", keys sent
// with send-keys, the screen read back with capture-pane. The server is
// killed when the object goes.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "vantok/test_support/reaper.hpp"

namespace vantok::test_support {

class TmuxServer {
 public:
  TmuxServer() : socket_(next_socket_name()) { reap_what_this_process_starts(); }
  ~TmuxServer() { tmux("kill-server"); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  static bool available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  void start(const std::string& shell_command, int columns = 80, int rows = 24) {
    tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s test " +
         quote(shell_command));
  }
  // `arguments` are send-keys' own: "-l text", "-H 1b 5b …", "Escape".
  void keys(const std::string& arguments) { tmux("send-keys -t test " + arguments); }
  void resize(int columns, int rows) {
    tmux("resize-window -t test -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  std::string screen() const { return read("capture-pane -p -t test"); }
  // The screen with its renditions as SGR sequences.
  std::string styled_screen() const { return read("capture-pane -e -p -t test"); }
  // A format of the session's pane, e.g. "#{alternate_on}", with its newline.
  std::string display(const std::string& format) const { return read("display -p -t test " + quote(format)); }

  // Waits until the screen satisfies `ready` (a predicate on the captured text).
  template <class Ready>
  bool wait_until(Ready&& ready, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ready(screen())) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    return wait_until([&](const std::string& s) { return s.find(text) != std::string::npos; }, timeout);
  }
  bool wait_until_gone(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    return wait_until([&](const std::string& s) { return s.find(text) == std::string::npos; }, timeout);
  }
  // Waits until a format of the pane reads `value` (e.g. a title a program
  // sets after its last bytes: tmux reads a pane's output in order).
  bool wait_for_display(const std::string& format, std::string_view value,
                        std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (display(format) != std::string(value) + "\n") {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // Any command on this server, its output returned: for a test that keeps
  // sessions of its own beside "test".
  std::string command(const std::string& arguments) const { return read("-f /dev/null " + arguments + " 2>/dev/null"); }

  static std::string quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
  }

 private:
  static std::string next_socket_name() {
    static std::atomic<int> counter{0};
    return "vantok-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  }
  std::string read(const std::string& arguments) const {
    std::string out;
    FILE* pipe = popen(("tmux -L " + socket_ + " " + arguments).c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
  }
  int tmux(const std::string& arguments) const {
    return std::system(("tmux -L " + socket_ + " -f /dev/null " + arguments + " >/dev/null 2>&1").c_str());
  }

  std::string socket_;
};

// The rows of a captured screen.
inline std::vector<std::string> lines_of(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// send-keys arguments for an SGR mouse report at a one-based cell: `code`
// 0 is the left button, 32 motion with it held, 64/65 the wheel; `end` is
// 'M' for a press (or motion) and 'm' for a release.
inline std::string sgr_mouse(int code, int column, int row, char end) {
  const std::string report =
      "\x1b[<" + std::to_string(code) + ";" + std::to_string(column) + ";" + std::to_string(row) + end;
  std::string hex = "-H";
  for (unsigned char c : report) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02x", c);
    hex += byte;
  }
  return hex;
}
// A left press and release at a one-based cell.
inline std::string sgr_click(int column, int row) {
  return sgr_mouse(0, column, row, 'M') + sgr_mouse(0, column, row, 'm').substr(2);
}

// A scratch directory that records the terminal modes (`stty -g`) before and
// after a program runs in the session, and the program's status as the
// screen line "status=N". Removed when the object goes.
class ModeRecord {
 public:
  explicit ModeRecord(const std::string& name)
      : dir_(std::filesystem::temp_directory_path() /
             ("vantok-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(next_id()))) {
    std::filesystem::create_directories(dir_);
  }
  ~ModeRecord() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  ModeRecord(const ModeRecord&) = delete;
  ModeRecord& operator=(const ModeRecord&) = delete;

  const std::filesystem::path& dir() const { return dir_; }

  // The shell command that runs `program`, recording around it; the shell
  // then waits, so the screen stays readable.
  std::string around(const std::string& program) const {
    return "stty -g > " + (dir_ / "before").string() + "; " + program + "; echo status=$?; stty -g > " +
           (dir_ / "after").string() + "; exec sleep infinity";
  }

  // The modes after the run are those before it (waits up to a minute for
  // the shell to write them).
  bool restored() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (read("after").empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return !read("before").empty() && read("before") == read("after");
  }
  std::string modes() const { return "before: " + read("before") + "after: " + read("after"); }

 private:
  static int next_id() {
    static std::atomic<int> counter{0};
    return counter++;
  }
  std::string read(const char* name) const {
    std::ifstream in(dir_ / name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path dir_;
};

}  // namespace vantok::test_support
