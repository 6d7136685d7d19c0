#pragma once
// The terminal side of a pseudo terminal in tests: the bytes the program
// wrote, the screen they make (through the VT screen model), and typing.

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>

#include "vantok/test_support/vt_screen.hpp"

namespace vantok::render {

using test_support::VtScreen;

class TerminalSide {
 public:
  TerminalSide(int master, int rows, int columns) : master_(master), screen_(rows, columns), rows_(rows) {}

  void type(std::string_view bytes) { (void)write(master_, bytes.data(), bytes.size()); }
  void resize(unsigned short columns, unsigned short rows) {
    winsize ws{rows, columns, 0, 0};
    screen_.resize(rows, columns);
    rows_ = rows;
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // Reads until the output from `from` on holds `bytes`; false when they do
  // not come.
  bool wait_for_bytes(std::string_view bytes, std::size_t from = 0) {
    return read_until([&] { return output_.find(bytes, from) != std::string::npos; });
  }
  // Reads until the screen shows `text`.
  bool wait_for(std::string_view text) {
    return read_until([&] { return screen().find(text) != std::string::npos; });
  }
  // Reads until the program closed its side.
  void drain() {
    while (read_some(10'000)) {
    }
  }
  // Reads what comes within `timeout_ms`, if anything.
  void pump(int timeout_ms) { read_some(timeout_ms); }
  std::string screen() const {
    std::string rows;
    for (int row = 0; row < rows_; ++row) rows += screen_.row_text(row) + "\n";
    return rows;
  }
  std::string screen_row(int row) const { return screen_.row_text(row); }
  const std::string& output() const { return output_; }

 private:
  template <class Done>
  bool read_until(Done done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline || !read_some(100)) return false;
    }
    return true;
  }
  // False when the program is gone, or nothing came within a long wait.
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return timeout_ms < 10'000;
    char buf[4096];
    ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    screen_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
    return true;
  }

  int master_;
  std::string output_;
  VtScreen screen_;
  int rows_;
};

}  // namespace vantok::render
