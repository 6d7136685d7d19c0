#pragma once
// The user's terminal while a child runs behind the overlay: its attributes
// are saved, switched to raw (every byte the user types goes to the child
// unchanged, every byte the child writes reaches the terminal unchanged) and
// put back afterwards.

#include <termios.h>
#include <unistd.h>

#include <expected>

#include "vantok/render/io_error.hpp"

namespace vantok::overlay {

class TerminalState {
 public:
  // Reads the attributes of the terminal on `input_fd`; `output_fd` is where
  // `restore` shows the cursor again.
  static std::expected<TerminalState, IoError> save(int input_fd = STDIN_FILENO, int output_fd = STDOUT_FILENO);
  // The raw form of `saved`: no input translation, flow control, signals,
  // line editing or echo, no output processing; 8-bit characters, reads of
  // at least one byte, UTF-8 input kept.
  static termios raw_attributes(termios saved);

  // Applies the raw attributes at once.
  std::expected<void, IoError> enter_raw() const;
  // Puts the saved attributes back and shows the cursor (whether the
  // terminal showed it cannot be read back). Failures are ignored: this
  // runs on every way out.
  void restore() const;

  const termios& attributes() const { return attributes_; }
  int input_fd() const { return input_fd_; }

 private:
  TerminalState(int input_fd, int output_fd, const termios& attributes)
      : input_fd_(input_fd), output_fd_(output_fd), attributes_(attributes) {}

  int input_fd_;
  int output_fd_;
  termios attributes_;
};

}  // namespace vantok::overlay
