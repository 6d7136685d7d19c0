#pragma once
// The event stream of one event-loop run: the terminal's decoded input and a
// resize event for every SIGWINCH (delivered through a self-pipe). It never
// blocks: each poll answers an event, a read error, the end of the stream or
// that nothing is ready, and `watch` names what to wait on with poll(2).

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "vantok/render/input_event.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/runtime.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::render {

struct StreamEnded {};
struct NothingReady {};
using StreamPoll = std::variant<Event, IoError, StreamEnded, NothingReady>;

class InputStream {
 public:
  // After this many read errors in a row the stream counts as ended.
  static constexpr int MAX_CONSECUTIVE_ERRORS = 16;
  // 1 MiB of a paste a call at most, in reads of 4 KiB.
  static constexpr int MAX_READS_PER_POLL = 256;
  // A paste whose bytes stopped coming for this long holds no frame back.
  static constexpr std::chrono::milliseconds PASTE_PATIENCE{500};

  // Starts watching for resizes; resizes from before are forgotten.
  static std::expected<InputStream, IoError> create(Terminal& terminal);

  StreamPoll poll_next();
  // Adds the descriptors to wait on to `fds`.
  void watch(std::vector<pollfd>& fds) const;
  // When the stream has something without any descriptor becoming ready
  // (an escape prefix timing out).
  std::optional<Instant> deadline() const { return terminal_->escape_deadline(); }
  // While the input ends inside a paste whose bytes keep coming: until when
  // a frame waits for the rest, so that the paste costs one frame and the
  // keys behind it wait for no frame drawn in between.
  std::optional<Instant> paste_deadline() const { return paste_deadline_; }
  // Device-attributes answers read since the last call, each with the rows
  // of the last two cursor position reports that came before it (after the
  // one before); other replies are dropped.
  std::vector<std::vector<std::uint16_t>> take_device_replies() { return std::exchange(device_replies_, {}); }
  bool has_device_replies() const { return !device_replies_.empty(); }

 private:
  explicit InputStream(Terminal& terminal, int resize_fd) : terminal_(&terminal), resize_fd_(resize_fd) {}
  bool take_resize();

  Terminal* terminal_;
  int resize_fd_;
  std::vector<std::vector<std::uint16_t>> device_replies_;
  std::vector<std::uint16_t> reported_rows_;  // since the last device-attributes answer
  std::optional<Instant> paste_deadline_;
  bool ended_ = false;
  int errors_in_a_row_ = 0;
};

}  // namespace vantok::render
