/*
 * Switches a terminal to raw input and tries once to put the saved attributes back, through
 * `restore` or the destructor. The descriptor doubles as the state: -1, after a move or a restore,
 * means nothing is left to undo.
 */
#include "vantok/render/raw_mode.hpp"

#include <utility>

#include "vantok/render/log.hpp"
#include "vantok/render/posix_io.hpp"

namespace vantok::render {

termios RawMode::raw_attributes(termios attributes) {
  attributes.c_iflag &= ~tcflag_t(IXON | ICRNL);
  // With ISIG off, Ctrl-C arrives as byte 3 and raises no signal.
  attributes.c_lflag &= ~tcflag_t(ISIG | ICANON | ECHO);
  attributes.c_cc[VMIN] = 1;
  attributes.c_cc[VTIME] = 0;
  return attributes;
}

bool RawMode::is_raw(int fd) {
  termios attributes{};
  return tcgetattr(fd, &attributes) == 0 && (attributes.c_lflag & (ICANON | ECHO)) == 0;
}

std::expected<RawMode, IoError> RawMode::enable(int fd, SignalRestore* on_signal) {
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) return std::unexpected(IoError::last_os_error());
  // Registered before the switch, so a signal that arrives in between still finds the attributes
  // to put back.
  if (on_signal) on_signal->set({}, &saved);
  if (auto set = set_terminal_attributes(fd, raw_attributes(saved)); !set) return std::unexpected(set.error());
  return RawMode(fd, saved);
}

RawMode::RawMode(RawMode&& other) noexcept : fd_(std::exchange(other.fd_, -1)), saved_(other.saved_) {}

RawMode& RawMode::operator=(RawMode&& other) noexcept {
  if (this != &other) {
    (void)restore();
    fd_ = std::exchange(other.fd_, -1);
    saved_ = other.saved_;
  }
  return *this;
}

RawMode::~RawMode() {
  if (auto restored = restore(); !restored) {
    log::error(log::Target{"render::terminal", "vantok_render::terminal"}, "Failed to restore terminal input mode: {}",
               restored.error());
  }
}

std::expected<void, IoError> RawMode::reenter() const {
  if (fd_ < 0) return {};
  return set_terminal_attributes(fd_, raw_attributes(saved_));
}

std::expected<void, IoError> RawMode::restore() {
  if (fd_ < 0) return {};
  // Given up before the attempt, so the destructor does not retry a restore that failed.
  int fd = std::exchange(fd_, -1);
  return set_terminal_attributes(fd, saved_);
}

}  // namespace vantok::render
