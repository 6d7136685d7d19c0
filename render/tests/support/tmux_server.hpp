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

namespace vantok::testing {

class TmuxServer {
 public:
  TmuxServer() : socket_(next_socket_name()) {}
  ~TmuxServer() { tmux("kill-server"); }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  static bool available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

  void start(const std::string& shell_command, int columns = 80, int rows = 24) {
    tmux("new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " -s test " +
         quote(shell_command));
  }
  // Runs `command` (after `prelude`) between two `stty -g` snapshots written
  // into `dir`, then shows "status=<exit code>" and keeps the pane open; the
  // status appears once both snapshots are written.
  void start_between_mode_snapshots(const std::filesystem::path& dir, const std::string& command,
                                    const std::string& prelude = "") {
    start(prelude + "stty -g > " + (dir / "before").string() + "; " + command + "; s=$?; stty -g > " +
          (dir / "after").string() + "; echo status=$s; sleep 60");
  }
  // Whether a run started that way left the terminal modes as it found them.
  static bool modes_restored(const std::filesystem::path& dir) {
    const std::string before = read_file(dir / "before");
    return !before.empty() && before == read_file(dir / "after");
  }

  // `arguments` are send-keys' own: "-l text", "-H 1b 5b …", "Escape".
  void keys(const std::string& arguments) { tmux("send-keys -t test " + arguments); }
  void resize(int columns, int rows) {
    tmux("resize-window -t test -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  // A left press and release at a zero-based cell, as SGR mouse reports.
  void click(int column, int row) {
    const std::string at = std::to_string(column + 1) + ";" + std::to_string(row + 1);
    std::string hex = "-H";
    for (unsigned char c : "\x1b[<0;" + at + "M\x1b[<0;" + at + "m") {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02x", c);
      hex += byte;
    }
    keys(hex);
  }

  std::string screen() const {
    std::string out;
    FILE* pipe = popen(("tmux -L " + socket_ + " capture-pane -p -t test").c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
  }

  bool wait_for(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (screen().find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }

  // The screen's rows, top to bottom.
  std::vector<std::string> lines() const {
    std::vector<std::string> rows;
    std::istringstream in(screen());
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    return rows;
  }

  // A file the session's shell wrote, such as its `stty -g` snapshots.
  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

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
  int tmux(const std::string& arguments) const {
    return std::system(("tmux -L " + socket_ + " -f /dev/null " + arguments + " >/dev/null 2>&1").c_str());
  }

  std::string socket_;
};

}  // namespace vantok::testing
