#pragma once
// Puts the user's terminal back on every way out of a session: the normal
// end, an error, a panic unwinding, and (through the signal restore) a
// signal. The bytes follow what the session knows at the time.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vantok/overlay/exit_restore.hpp"
#include "vantok/overlay/terminal_state.hpp"
#include "vantok/render/signal_restore.hpp"

namespace vantok::overlay {

class RestoreGuard {
 public:
  // Registers the restore with the signal handlers at once, so it is in
  // place before the terminal enters raw mode.
  RestoreGuard(int output_fd, TerminalState state, std::string exit_bytes);
  RestoreGuard(const RestoreGuard&) = delete;
  RestoreGuard& operator=(const RestoreGuard&) = delete;
  // Writes the restore bytes (errors ignored) and puts the attributes back.
  ~RestoreGuard();

  // What the end depends on changed: the bytes a signal would write follow.
  void update(const ExitRestore& next);
  // The handler's exit bytes a signal writes from now on; longer ones than
  // kLongestHandlerExit are refused, the ones before staying.
  void signal_exit(std::string_view exit_bytes);
  // A normal end: the handler's exit bytes as they stand now. A signal
  // still writes the ones the guard has for it, which fit its bound.
  void end_with(std::string exit_bytes);
  const std::string& bytes() const { return bytes_; }

 private:
  void rebuild();

  int fd_;
  TerminalState state_;
  std::string exit_bytes_;
  std::optional<std::string> end_exit_bytes_;
  ExitRestore state_at_end_;
  std::string bytes_;
  render::SignalRestore signal_;
};

}  // namespace vantok::overlay
