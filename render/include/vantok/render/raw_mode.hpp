#pragma once
// Raw terminal input through termios, held for a scope: no signals from
// keys, no line editing, no echo, no flow control, CR stays CR. Output
// processing is left on, so "\n" still starts a new line.

#include <termios.h>

#include <expected>

#include "vantok/render/io_error.hpp"
#include "vantok/render/signal_restore.hpp"

namespace vantok::render {

class RawMode {
 public:
  // Switches `fd` to raw input and remembers the attributes it had. With
  // `on_signal`, they are registered there before the switch, so that no
  // signal finds raw input that nobody would restore.
  static std::expected<RawMode, IoError> enable(int fd, SignalRestore* on_signal = nullptr);
  // The raw form of `attributes`.
  static termios raw_attributes(termios attributes);
  // True when `fd` is a terminal whose line discipline is already raw.
  static bool is_raw(int fd);

  RawMode(RawMode&& other) noexcept;
  RawMode& operator=(RawMode&& other) noexcept;
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode();

  // Switches raw input on again, after something put the saved attributes
  // back (a stop and continue). Does nothing once restored.
  std::expected<void, IoError> reenter() const;
  // Puts the saved attributes back; later calls do nothing.
  std::expected<void, IoError> restore();
  int fd() const { return fd_; }
  const termios& saved() const { return saved_; }

 private:
  RawMode(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
  int fd_ = -1;
  termios saved_{};
};

}  // namespace vantok::render
