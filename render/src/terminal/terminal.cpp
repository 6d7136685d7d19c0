#include "vantok/render/terminal.hpp"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "terminal/held_input.hpp"
#include "terminal/start_answers.hpp"
#include "terminal_probe/exchange.hpp"
#include "terminal_probe/given_up.hpp"
#include "terminal_probe/wire.hpp"
#include "vantok/render/posix_io.hpp"
#include "vantok/render/raw_mode.hpp"
#include "vantok/render/signal_restore.hpp"

namespace vantok::render {
Terminal Terminal::standard() { return Terminal(STDIN_FILENO, STDOUT_FILENO); }

std::expected<void, IoError> Terminal::write(std::string_view bytes) const {
  if (write_deadline_) return write_until(output_fd_, bytes, *write_deadline_, *clock_);
  while (!bytes.empty()) {
    ssize_t n = ::write(output_fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{output_fd_, POLLOUT, 0};
      ::poll(&p, 1, -1);
    } else {
      return std::unexpected(n == 0 ? IoError(IoError::Kind::WriteZero) : IoError::last_os_error());
    }
  }
  return {};
}

std::expected<winsize, IoError> Terminal::window() const {
  winsize ws{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &ws) != 0 && ::ioctl(input_fd_, TIOCGWINSZ, &ws) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  return ws;
}

std::expected<WindowSize, IoError> Terminal::window_size() const {
  auto ws = window();
  if (!ws) return std::unexpected(ws.error());
  if (ws->ws_col == 0 || ws->ws_row == 0) {
    return std::unexpected(IoError::unsupported("the terminal reports no window size"));
  }
  const std::uint16_t columns = std::min(ws->ws_col, kMaxTerminalSize.width);
  const std::uint16_t rows = std::min(ws->ws_row, kMaxTerminalSize.height);
  const auto shrink = [](std::uint16_t pixels, std::uint16_t cells, std::uint16_t kept) {
    return kept == cells ? pixels : static_cast<std::uint16_t>(pixels / cells * kept);
  };
  return WindowSize{columns, rows, shrink(ws->ws_xpixel, ws->ws_col, columns), shrink(ws->ws_ypixel, ws->ws_row, rows)};
}

std::expected<Size, IoError> Terminal::size() const {
  auto window = window_size();
  if (!window) return std::unexpected(window.error());
  return Size{window->columns, window->rows};
}

std::expected<bool, IoError> Terminal::wait_for_input(Instant deadline) const {
  pollfd p{input_fd_, POLLIN, 0};
  for (;;) {
    const int n = ::poll(&p, 1, poll_timeout(&deadline, clock_->now()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(IoError::last_os_error());
    if (n > 0 && (p.revents & POLLNVAL)) return std::unexpected(IoError::from_os(EBADF));
    // The timeout is rounded up, so a quiet poll ends past the deadline.
    return n > 0;
  }
}

std::expected<Terminal::ReadStatus, IoError> Terminal::read_input(
    std::chrono::milliseconds wait, const std::function<void(const TerminalReply&)>& on_reply) {
  // Keys a probe read before come first.
  const std::string held = held_input::take(input_fd_);
  std::array<char, 4096> bytes;
  std::string_view input = held;
  if (input.empty()) {
    auto ready = wait_for_input(clock_->now() + wait);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) return ReadStatus::NothingReady;
    ssize_t n;
    do {
      n = ::read(input_fd_, bytes.data(), bytewise_ ? 1 : bytes.size());
    } while (n < 0 && errno == EINTR);
    if (n == 0) return ReadStatus::Ended;
    if (n < 0) {
      if (errno == EAGAIN) return ReadStatus::NothingReady;
      return std::unexpected(IoError::last_os_error());
    }
    input = std::string_view(bytes.data(), static_cast<std::size_t>(n));
  }
  std::vector<DecodedInput> decoded;
  decoder_.feed(input, decoded);
  escape_deadline_.reset();
  if (decoder_.awaiting_timeout()) escape_deadline_ = clock_->now() + InputDecoder::ESCAPE_TIMEOUT;
  for (auto& item : decoded) {
    if (auto* event = std::get_if<Event>(&item)) {
      events_.push_back(std::move(*event));
      continue;
    }
    const auto& reply = std::get<TerminalReply>(item);
    // Replies come in the order of their requests: this one pays the oldest.
    // With none owed any more, no cursor report is awaited either.
    if (std::holds_alternative<DeviceAttributesReply>(reply) && owed_replies_ > 0) {
      if (owed_replies_ == 1) {
        const Duration took = saturating_elapsed(clock_->now(), last_asked_);
        slowest_answer_ = std::max(slowest_answer_.value_or(took), took);
      }
      if (--owed_replies_ == 0) decoder_.expect_cursor_position(false);
      publish_owed();
    }
    if (on_reply) on_reply(reply);
  }
  return ReadStatus::Data;
}

std::expected<void, IoError> Terminal::ask(std::string_view query, std::chrono::nanoseconds timeout) {
  // A terminal that never answered the device attributes request is not
  // asked again: its reply could never end the wait.
  if (!answers()) return std::unexpected(IoError(IoError::Kind::TimedOut));
  const Instant asked = clock_->now();
  const auto ends = probe_exchange::bounds(asked, timeout, patience_);
  if (!ends) return std::unexpected(ends.error());
  // Owed before it is written: a signal may come while it goes out.
  const Instant owed_before = owed_until_, asked_before = last_asked_;
  ++owed_replies_;
  last_asked_ = asked;
  owed_until_ = std::max(owed_until_, ends->drained);
  publish_owed();
  if (auto written = write(std::string(query) + std::string(probe_wire::kDeviceAttributesQuery)); !written) {
    --owed_replies_;
    last_asked_ = asked_before;
    owed_until_ = owed_before;
    publish_owed();
    return written;
  }
  give_up_ = ends->give_up;
  return {};
}

std::expected<void, IoError> Terminal::exchange(std::string_view query, std::chrono::nanoseconds timeout,
                                                const std::function<void(const TerminalReply&)>& answer) {
  if (auto asked = ask(query, timeout); !asked) return asked;
  // The replies before ours pay the replies owed before ours; ours come
  // while one is left, and ours ends the exchange.
  auto ended = await_reply(give_up_, [&](const TerminalReply& reply) {
    const bool closing = std::holds_alternative<DeviceAttributesReply>(reply);
    if (owed_replies_ == 1 && !closing) answer(reply);
    return closing && owed_replies_ == 0;
  });
  if (!ended) return std::unexpected(ended.error());
  return {};
}

bool Terminal::answers() const { return !probe_given_up::recorded(input_fd_); }

void Terminal::publish_owed() const { SignalRestore::note_owed(input_fd_, owed_replies_, owed_until()); }

Instant Terminal::owed_until() const {
  // A terminal that answered within milliseconds is not waited for seconds.
  constexpr Duration kMargin = std::chrono::milliseconds(500);
  if (!slowest_answer_ || owed_replies_ == 0) return owed_until_;
  return std::min(owed_until_, last_asked_ + 2 * *slowest_answer_ + kMargin);
}

bool Terminal::read_owed_replies() {
  // Nothing past the last reply is read: what follows is the next reader's.
  const bool bytewise = std::exchange(bytewise_, true);
  bool all_came = true;
  while (owed_replies_ > 0) {
    const Instant now = clock_->now();
    const Instant until = owed_until();
    if (now >= until) {
      probe_given_up::record(input_fd_);
      all_came = false;
      break;
    }
    auto status = read_input(std::chrono::ceil<std::chrono::milliseconds>(until - now));
    events_.clear();
    if (!status || *status == ReadStatus::Ended) {
      all_came = false;
      break;
    }
  }
  forget_owed_replies();
  bytewise_ = bytewise;
  return all_came;
}

void Terminal::read_ready_input() {
  const Instant until = clock_->now() + patience_.drain;
  while (clock_->now() < until) {
    auto status = read_input(std::chrono::milliseconds(0));
    events_.clear();
    if (!status || *status != ReadStatus::Data) break;
  }
}

void Terminal::forget_owed_replies() {
  owed_replies_ = 0;
  owed_until_ = Instant{};
  publish_owed();
}

void Terminal::settle_escape(Instant now) {
  if (!escape_deadline_ || now < *escape_deadline_) return;
  escape_deadline_.reset();
  std::vector<DecodedInput> decoded;
  decoder_.timeout(decoded);
  for (auto& item : decoded) {
    if (auto* event = std::get_if<Event>(&item)) events_.push_back(std::move(*event));
  }
}

std::expected<TerminalReply, IoError> Terminal::await_reply(
    Instant deadline, const std::function<bool(const TerminalReply&)>& wanted) {
  std::optional<TerminalReply> reply;
  auto keep = [&](const TerminalReply& r) {
    if (!reply && wanted(r)) reply = r;
  };
  while (!reply) {
    Instant now = clock_->now();
    if (now >= deadline) return std::unexpected(IoError(IoError::Kind::TimedOut));
    auto wait = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    auto status = read_input(wait, keep);
    if (!status) return std::unexpected(status.error());
    if (*status == ReadStatus::Ended) return std::unexpected(IoError(IoError::Kind::UnexpectedEof));
  }
  return *reply;
}

std::expected<Position, IoError> Terminal::query_cursor_position(std::chrono::nanoseconds timeout) {
  const auto unreported = [] {
    return std::unexpected(IoError(IoError::Kind::TimedOut, "the terminal did not report the cursor position"));
  };
  if (auto answered = start_answers::take_cursor(input_fd_)) {
    if (!*answered) return unreported();
    return **answered;
  }
  std::optional<SignalRestore> on_signal;
  std::optional<RawMode> raw;
  if (!RawMode::is_raw(input_fd_)) {
    auto enabled = RawMode::enable(input_fd_, &on_signal.emplace(input_fd_));
    if (!enabled) return std::unexpected(enabled.error());
    raw.emplace(std::move(*enabled));
  }
  decoder_.expect_cursor_position();
  std::optional<Position> position;
  auto asked = exchange(probe_wire::kCursorPositionQuery, timeout, [&](const TerminalReply& reply) {
    if (const auto* report = std::get_if<CursorPositionReply>(&reply); report && !position) {
      position = Position{report->column, report->row};
    }
  });
  // A raw mode of the query's own is left only once nothing is owed, so
  // that no late reply reaches whoever reads next as typed text.
  if (raw) read_owed_replies();
  if (!asked && asked.error().kind() != IoError::Kind::TimedOut) return std::unexpected(asked.error());
  if (!position) return unreported();
  return *position;
}

std::expected<std::optional<std::uint16_t>, IoError> Terminal::query_keyboard_flags(std::chrono::nanoseconds timeout) {
  // Device attributes are answered by every terminal: when their reply comes
  // without the flags before it, the keyboard query went unanswered. It is
  // awaited also after the flags, so that it cannot be taken for the answer
  // to a later query; replies owed to earlier requests come before both.
  std::optional<std::uint16_t> flags;
  auto asked = exchange(probe_wire::kKeyboardFlagsQuery, timeout, [&](const TerminalReply& reply) {
    if (const auto* answer = std::get_if<KeyboardFlagsReply>(&reply); answer && !flags) flags = answer->flags;
  });
  if (!asked && asked.error().kind() != IoError::Kind::TimedOut) return std::unexpected(asked.error());
  return flags;
}

}  // namespace vantok::render
