#include "vantok/overlay/terminal_state.hpp"

#include "vantok/render/log.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/posix_io.hpp"

namespace vantok::overlay {
namespace {

constexpr log::Target kTerminalTarget{"overlay::terminal", "vantok_overlay::terminal_state"};

}  // namespace

std::expected<TerminalState, IoError> TerminalState::save(int input_fd, int output_fd) {
  termios attributes{};
  if (::tcgetattr(input_fd, &attributes) != 0) return std::unexpected(IoError::last_os_error());
  return TerminalState(input_fd, output_fd, attributes);
}

termios TerminalState::raw_attributes(termios saved) {
  saved.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  // The child's bytes already carry their own carriage returns.
  saved.c_oflag &= ~tcflag_t(OPOST);
  saved.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  saved.c_cflag = (saved.c_cflag & ~tcflag_t(CSIZE)) | CS8;
  saved.c_cc[VMIN] = 1;
  saved.c_cc[VTIME] = 0;
  return saved;
}

std::expected<void, IoError> TerminalState::enter_raw() const {
  return render::set_terminal_attributes(input_fd_, raw_attributes(attributes_));
}

void TerminalState::restore() const {
  // The session's reads are over: what came after them is not the shell's.
  render::drop_unread_input(input_fd_);
  // Nothing more can be done on the way out, but the shell may be left raw:
  // the log says why.
  if (auto r = render::set_terminal_attributes(input_fd_, attributes_); !r) {
    log::error(kTerminalTarget, "Failed to restore the terminal's attributes: {}", r.error());
  }
  render::write_best_effort(output_fd_, render::mode_sequence::SHOW_CURSOR);
}

}  // namespace vantok::overlay
