#include "vantok/render/input_stream.hpp"

#include "vantok/render/window_change.hpp"

namespace vantok::render {

std::expected<InputStream, IoError> InputStream::create(Terminal& terminal) {
  auto fd = window_change_fd();
  if (!fd) return std::unexpected(fd.error());
  take_window_change(*fd);
  return InputStream(terminal, *fd);
}

void InputStream::watch(std::vector<pollfd>& fds) const {
  if (!ended_) fds.push_back({terminal_->input_fd(), POLLIN, 0});
  fds.push_back({resize_fd_, POLLIN, 0});
}

bool InputStream::take_resize() { return take_window_change(resize_fd_); }

StreamPoll InputStream::poll_next() {
  auto& events = terminal_->events();
  if (take_resize()) {
    if (auto size = terminal_->size()) events.emplace_back(std::in_place_type<ResizeEvent>, size->width, size->height);
  }
  // A read inside a paste completes no event; reading on while bytes keep
  // coming spares the caller a pass of its loop per read (a bound keeps an
  // endless paste from holding the caller forever).
  bool read_some = false;
  bool answered = false;
  for (int reads = 0; events.empty() && !ended_ && reads < MAX_READS_PER_POLL; ++reads) {
    auto status = terminal_->read_input(std::chrono::milliseconds(0), [this, &answered](const TerminalReply& reply) {
      if (const auto* position = std::get_if<CursorPositionReply>(&reply)) {
        // A frame's own reports are the last two before the answer.
        if (reported_rows_.size() == 2) reported_rows_.erase(reported_rows_.begin());
        reported_rows_.push_back(position->row);
      }
      if (std::holds_alternative<DeviceAttributesReply>(reply)) {
        device_replies_.push_back(std::exchange(reported_rows_, {}));
        answered = true;
      }
    });
    // At the end, reading stops at an answer: what follows may be the shell's.
    if (answered && terminal_->reads_bytewise()) break;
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
    terminal_->settle_escape(ended_ ? Instant::max() : terminal_->clock()->now());
    if (status && *status != Terminal::ReadStatus::Data) break;
    if (status) read_some = true;
  }
  if (!terminal_->inside_paste() || ended_) {
    paste_deadline_.reset();
  } else if (read_some) {
    paste_deadline_ = terminal_->clock()->now() + PASTE_PATIENCE;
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
