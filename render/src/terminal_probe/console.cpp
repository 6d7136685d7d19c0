#include "terminal_probe/console.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include <fmt/format.h>

#include <unistd.h>

#include "terminal/held_input.hpp"
#include "terminal/held_keyboard_push.hpp"
#include "terminal/start_answers.hpp"
#include "terminal_probe/given_up.hpp"
#include "terminal_probe/wire.hpp"
#include "vantok/render/raw_mode.hpp"
#include "vantok/render/signal_restore.hpp"

namespace vantok::render::probe_console {
namespace {

// Keeps other writers of the process out of the query.
class StdoutLock {
 public:
  StdoutLock() {
    flockfile(stdout);
    std::fflush(stdout);
  }
  ~StdoutLock() { funlockfile(stdout); }
  StdoutLock(const StdoutLock&) = delete;
  StdoutLock& operator=(const StdoutLock&) = delete;
};

// The real terminal, measured by its clock.
class TerminalChannel final : public probe_exchange::Channel {
 public:
  explicit TerminalChannel(const Terminal& terminal) : terminal_(terminal) {}

  Instant now() const override { return terminal_.clock()->now(); }
  std::expected<void, IoError> write(std::string_view bytes) override { return terminal_.write(bytes); }
  std::expected<bool, IoError> wait(Instant deadline) override { return terminal_.wait_for_input(deadline); }
  std::expected<std::optional<std::uint8_t>, IoError> read() override {
    std::uint8_t byte = 0;
    const ssize_t n = ::read(terminal_.input_fd(), &byte, 1);
    if (n == 1) return byte;
    if (n == 0) {
      return std::unexpected(IoError(IoError::Kind::UnexpectedEof, "terminal input closed during the probe"));
    }
    if (errno == EINTR || errno == EAGAIN) return std::nullopt;
    return std::unexpected(IoError::last_os_error());
  }
  // One read, after a wait that saw input: it does not block.
  std::expected<std::string, IoError> read_waiting() override {
    std::array<char, 4096> bytes;
    const ssize_t n = ::read(terminal_.input_fd(), bytes.data(), bytes.size());
    if (n > 0) return std::string(bytes.data(), static_cast<std::size_t>(n));
    if (n == 0) return std::unexpected(IoError(IoError::Kind::UnexpectedEof, "terminal input closed during the probe"));
    if (errno == EINTR || errno == EAGAIN) return std::string();
    return std::unexpected(IoError::last_os_error());
  }

 private:
  const Terminal& terminal_;
};

}  // namespace

std::expected<void, IoError> exchange(const Terminal& terminal, std::string_view query,
                                      std::chrono::nanoseconds timeout,
                                      const std::function<void(std::uint8_t)>& scan, Patience patience,
                                      StartQueries start) {
  if (probe_given_up::recorded(terminal.input_fd())) return std::unexpected(IoError(IoError::Kind::TimedOut));
  // Pushed once for the loop that follows.
  if (held_keyboard_push::holds(terminal.input_fd())) start.keyboard_flags = false;
  // The output side needs no mode of its own here: a terminal interprets
  // escape sequences always, and the query holds no line end to translate.
  // A push is popped on the output, also by a signal.
  SignalRestore on_signal(start.keyboard_flags ? terminal.output_fd() : terminal.input_fd());
  auto raw = RawMode::enable(terminal.input_fd(), &on_signal);
  if (!raw) return std::unexpected(raw.error());
  if (start.keyboard_flags) {
    on_signal.set(held_keyboard_push::undoing(start.alt_screen), &raw->saved(), terminal.input_fd());
  }
  std::expected<void, IoError> outcome;
  probe_wire::ReplySeparator rest(probe_wire::start_cursor_reports(start), start.quit_keys);
  // A cluster sample that reached the last column may have been cut.
  std::uint16_t columns = 0;
  if (auto window = terminal.window(); window && start.cluster_widths) columns = window->ws_col;
  probe_wire::StartReplyScanner start_replies(start, columns);
  {
    StdoutLock lock;
    TerminalChannel channel(terminal);
    outcome = probe_exchange::run(
        channel, std::string(query) + probe_wire::start_queries(start), timeout,
        [&](std::uint8_t byte) {
          scan(byte);
          start_replies.feed(byte);
        },
        rest, patience);
  }
  // A terminal that answers late or with noise is not asked again.
  if (!outcome && (outcome.error().kind() == IoError::Kind::TimedOut ||
                   outcome.error().kind() == IoError::Kind::InvalidData)) {
    probe_given_up::record(terminal.input_fd());
  }
  if (outcome && start.any()) start_answers::keep(terminal.input_fd(), start_replies.answers());
  held_input::keep(terminal.input_fd(), rest.finish());
  if (start.keyboard_flags && outcome) {
    // The input stays raw for the loop: keys may already come in the
    // pushed encoding, and echoed they would print escape sequences.
    const probe_wire::KeyboardFlagsAnswers flags = start_replies.keyboard();
    held_keyboard_push::hold(
        terminal, {std::move(*raw), std::move(on_signal), flags.before, flags.confirmed, start.alt_screen});
    return outcome;
  }
  // A failed exchange owes its push an undoing now: nobody will take it.
  if (start.keyboard_flags) (void)terminal.write(held_keyboard_push::undoing(start.alt_screen));
  if (auto restored = raw->restore(); !restored) return restored;
  return outcome;
}

std::expected<WindowMetrics, IoError> window_size(const Terminal& terminal) {
  auto window = terminal.window();
  if (!window) return std::unexpected(window.error());
  const winsize& size = *window;
  if (size.ws_col == 0 || size.ws_row == 0 || size.ws_xpixel == 0 || size.ws_ypixel == 0) {
    return std::unexpected(IoError::unsupported("OS window pixels or character grid are zero"));
  }
  return WindowMetrics{size.ws_col, size.ws_row, size.ws_xpixel, size.ws_ypixel};
}

std::expected<WindowMetrics, IoError> window_metrics(const Terminal& terminal) {
  auto size = window_size(terminal);
  if (!size) return size;
  if (size->pixel_width % size->columns != 0 || size->pixel_height % size->rows != 0) {
    return std::unexpected(
        IoError::unsupported("OS window pixels are not an integral multiple of columns and rows"));
  }
  return size;
}

std::expected<CellPixels, IoError> window_cell_pixels(const Terminal& terminal) {
  auto metrics = window_metrics(terminal);
  if (!metrics) return std::unexpected(metrics.error());
  return CellPixels::create(static_cast<std::uint16_t>(metrics->pixel_width / metrics->columns),
                            static_cast<std::uint16_t>(metrics->pixel_height / metrics->rows));
}

}  // namespace vantok::render::probe_console
