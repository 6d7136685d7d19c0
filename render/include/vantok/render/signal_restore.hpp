#pragma once
// Gives a terminal back when a signal arrives: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT, and the crash signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT.
// Whoever enters a terminal mode registers the bytes that leave it (and the
// terminal attributes to put back). When the signal ends the process, the
// handler writes the bytes with write(2), puts the attributes back, and the
// signal takes its default course. When the program handles the signal itself,
// its handler still runs, with the attributes put back for its duration; the
// modes' attributes return when it does. Signals the process ignores are left
// alone. The handlers are in place only while a registration exists.
//
// A stop request (SIGTSTP) is handled the same way, except that the
// registrations stay: the bytes are written, the attributes put back, and the
// process stops. When it continues (SIGCONT, also after a SIGSTOP), the
// attributes found before the stop return and the resume notice is raised:
// whoever entered modes enters them again and repaints. A continue that
// followed no such stop (a stray SIGCONT, or one after SIGSTOP) raises the
// notice too, saying that the modes are still entered: entering them again
// would push the keyboard flags a second time.

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <chrono>
#include <string_view>

namespace vantok::render {

class SignalRestore {
 public:
  // Longest restore text one registration holds; longer texts are cut. The
  // overlay's end checks at compile time that its longest fits.
  static constexpr std::size_t MAX_BYTES = 2048;

  // An empty registration for the terminal on `fd`. Installs the handlers
  // when it is the only one. When every registration slot is taken it stays
  // inert.
  explicit SignalRestore(int fd);
  SignalRestore(SignalRestore&& other) noexcept;
  SignalRestore& operator=(SignalRestore&& other) noexcept;
  SignalRestore(const SignalRestore&) = delete;
  SignalRestore& operator=(const SignalRestore&) = delete;
  ~SignalRestore();

  // What a signal does for this registration from now on: write `bytes` to
  // the fd and, when given, put `attributes` back on `attributes_fd` (the
  // terminal they were read from; by default the registration's fd).
  void set(std::string_view bytes, const termios* attributes, int attributes_fd = -1);
  // Forgets the registration: the modes were restored normally.
  void clear();

  // Restores every registration now, as the handler does. Safe in a signal
  // handler.
  static void restore_all() noexcept;
  // The replies the terminal on `fd` owes (device attributes replies, each
  // the last of an exchange) and when waiting for them ends, on the steady
  // clock: a signal that hands the terminal back (a stop, an end) reads
  // them first while the input is still raw, so that the shell never gets
  // them as typed text.
  static void note_owed(int fd, std::size_t replies, std::chrono::steady_clock::time_point until) noexcept;

  // Readable while a resume notice is pending; -1 before any registration.
  static int resume_fd();
  // True while a resume notice is pending.
  static bool resume_pending();
  // What a continue since the last call found; consumes the notice.
  enum class Resume : std::uint8_t {
    None,       // no continue
    ModesLeft,  // a stop left the modes: enter them again
    ModesKept,  // no stop of ours came before: the modes are still entered
  };
  static Resume take_resumed();

 private:
  void release();
  int slot_ = -1;
};

}  // namespace vantok::render
