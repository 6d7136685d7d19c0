#include "vantok/render/input_stream.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>

namespace vantok::render {
namespace {

// The self-pipe of SIGWINCH, made once per process: the handler writes a
// byte, the stream drains the pipe and asks for the new size.
int resize_pipe[2] = {-1, -1};

extern "C" void on_window_change(int) {
  int saved_errno = errno;
  [[maybe_unused]] auto n = ::write(resize_pipe[1], "w", 1);
  errno = saved_errno;
}

std::expected<int, IoError> resize_read_end() {
  static std::once_flag once;
  static std::optional<IoError> failure;
  std::call_once(once, [] {
    if (::pipe2(resize_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
      failure = IoError::last_os_error();
      return;
    }
    struct sigaction action{};
    action.sa_handler = on_window_change;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGWINCH, &action, nullptr) != 0) failure = IoError::last_os_error();
  });
  if (failure) return std::unexpected(*failure);
  return resize_pipe[0];
}

bool drain(int fd) {
  std::array<char, 64> bytes;
  bool any = false;
  while (::read(fd, bytes.data(), bytes.size()) > 0) any = true;
  return any;
}

}  // namespace

std::expected<InputStream, IoError> InputStream::create(Terminal& terminal) {
  auto fd = resize_read_end();
  if (!fd) return std::unexpected(fd.error());
  drain(*fd);
  return InputStream(terminal, *fd);
}

void InputStream::watch(std::vector<pollfd>& fds) const {
  if (!ended_) fds.push_back({terminal_->input_fd(), POLLIN, 0});
  fds.push_back({resize_fd_, POLLIN, 0});
}

bool InputStream::take_resize() { return drain(resize_fd_); }

StreamPoll InputStream::poll_next() {
  auto& events = terminal_->events();
  if (take_resize()) {
    if (auto size = terminal_->size()) events.emplace_back(std::in_place_type<ResizeEvent>, size->width, size->height);
  }
  if (events.empty() && !ended_) {
    auto status = terminal_->read_input(std::chrono::milliseconds(0), [this](const TerminalReply& reply) {
      if (std::holds_alternative<DeviceAttributesReply>(reply)) ++device_replies_;
    });
    if (!status) {
      // A terminal that is gone keeps failing; so does anything that fails
      // without pause. Either ends the stream instead of spinning.
      if (status.error().is_disconnect() || ++errors_in_a_row_ >= MAX_CONSECUTIVE_ERRORS) {
        ended_ = true;
      } else {
        return status.error();
      }
    } else {
      errors_in_a_row_ = 0;
      if (*status == Terminal::ReadStatus::Ended) ended_ = true;
    }
    // Nothing more comes after the end: a pending escape prefix is settled now.
    terminal_->settle_escape(ended_ ? Instant::max() : Clock::now());
  }
  if (!events.empty()) {
    Event event = std::move(events.front());
    events.pop_front();
    return event;
  }
  if (ended_) return StreamEnded{};
  return NothingReady{};
}

}  // namespace vantok::render
