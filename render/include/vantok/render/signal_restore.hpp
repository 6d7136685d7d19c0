#pragma once
// Gives a terminal back when the process is ended by a signal: SIGINT,
// SIGTERM, SIGHUP and SIGQUIT, and the crash signals SIGSEGV, SIGBUS, SIGFPE,
// SIGILL and SIGABRT. Whoever enters a terminal mode registers the bytes that
// leave it (and the terminal attributes to put back); the handler writes them
// with write(2), then the signal takes its default course. Signals that the
// process ignores or handles itself are left alone.

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace vantok::render {

class SignalRestore {
 public:
  // Longest restore text one registration holds; longer texts are cut.
  static constexpr std::size_t MAX_BYTES = 256;

  // An empty registration for the terminal on `fd`. Installs the handlers
  // the first time. When every registration slot is taken it stays inert.
  explicit SignalRestore(int fd);
  SignalRestore(SignalRestore&& other) noexcept;
  SignalRestore& operator=(SignalRestore&& other) noexcept;
  SignalRestore(const SignalRestore&) = delete;
  SignalRestore& operator=(const SignalRestore&) = delete;
  ~SignalRestore();

  // What a signal does for this registration from now on: write `bytes` to
  // the fd and, when given, put `attributes` back on it.
  void set(std::string_view bytes, const termios* attributes);
  // Forgets the registration: the modes were restored normally.
  void clear();

  // Restores every registration now, as the handler does. Safe in a signal
  // handler.
  static void restore_all() noexcept;

 private:
  int slot_ = -1;
};

}  // namespace vantok::render
