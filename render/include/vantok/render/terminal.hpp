#pragma once
// The terminal input/output layer: the terminal on an input and an output
// descriptor (standard input and output by default). Commands are written
// straight to the output; input is read and decoded here, and the events read
// while a query waited for its reply are kept for the event stream.

#include <chrono>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include <sys/ioctl.h>

#include "vantok/render/clock.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/input_decoder.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/runtime.hpp"

namespace vantok::render {

// The largest window we draw: a full 4K screen in an 8 x 14-pixel font, yet
// a bound on every buffer and picture allocated from a size the terminal
// reports, so that the most demanding experience (a full-screen picture
// ray-cast or rasterised per cell) stays within a few tens of megabytes and
// draws a frame quickly enough to answer its keys. A larger window is drawn
// in its top-left area of this size.
inline constexpr Size kMaxTerminalSize{512, 160};

// A window in cells and in pixels; the pixels are zero where the terminal
// does not tell them.
struct WindowSize {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
  std::uint16_t pixel_width = 0;
  std::uint16_t pixel_height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// Every query to the terminal, a probe's or one the terminal layer sends,
// goes out with the device attributes query behind it, and the reply to
// that ends it: every terminal answers it, after the queries before it. A
// query waits for it at least the time-out its asker names and up to
// `answer`; then it gives up, and the reply stays owed (a probe reads and
// drops what still comes for `drain` more; the terminal layer reads it as a
// reply whenever it comes and waits for it within the same bounds before
// handing the terminal back). A terminal that never sends it is not asked
// again by the process.
inline constexpr std::chrono::seconds kAnswerPatience{4};
inline constexpr std::chrono::seconds kDrainPatience{3};

struct QueryPatience {
  std::chrono::nanoseconds answer = kAnswerPatience;
  std::chrono::nanoseconds drain = kDrainPatience;
};

class Terminal {
 public:
  // The least a query of this layer waits for its answer.
  static constexpr std::chrono::milliseconds QUERY_TIMEOUT{500};

  Terminal(int input_fd, int output_fd) : input_fd_(input_fd), output_fd_(output_fd) {}
  static Terminal standard();

  // Tests shorten the patience for terminals meant not to answer.
  void set_patience(QueryPatience patience) { patience_ = patience; }
  QueryPatience patience() const { return patience_; }
  // What the waits, query deadlines and escape timeout are measured by: the
  // system's clock, or the event loop's that runs on this terminal.
  void set_clock(SharedClock clock) { clock_ = std::move(clock); }
  const SharedClock& clock() const { return clock_; }

  int input_fd() const { return input_fd_; }
  int output_fd() const { return output_fd_; }

  // Writes a command's bytes in full, unbuffered; past the end's deadline
  // (`end_by`), TimedOut instead of waiting for a terminal that takes no
  // more bytes.
  std::expected<void, IoError> write(std::string_view bytes) const;
  // From here on writes wait for the terminal at most until `deadline`: the
  // run is ending, and a terminal that stopped reading must not keep it.
  void end_by(Instant deadline) { write_deadline_ = deadline; }
  // The window as the terminal driver reports it: cells, and pixels where
  // the terminal tells them (zero otherwise).
  std::expected<winsize, IoError> window() const;
  // The window at most `kMaxTerminalSize` cells, the pixels shrunk with the
  // cells so that a cell keeps its size; an error when the terminal reports
  // no cells.
  std::expected<WindowSize, IoError> window_size() const;
  // The cells of `window_size`.
  std::expected<Size, IoError> size() const;
  // Waits until the input has bytes to read, at most until `deadline`; true
  // when it has. A deadline already passed still looks once.
  std::expected<bool, IoError> wait_for_input(Instant deadline) const;
  // The cursor's 0-based column and row in the visible window (`CSI 6 n`),
  // or the answer a probe got for the start of an event loop (once). Raw
  // input is switched on for the query when it is not on already, and left
  // only once the reply owed came or was given up on.
  std::expected<Position, IoError> query_cursor_position(std::chrono::nanoseconds timeout = QUERY_TIMEOUT);
  // Writes `query` and the device attributes request behind it, whose reply
  // the terminal then owes; one that comes after its asker stopped waiting
  // is still read as a reply, never as keys. Fails with TimedOut, writing
  // nothing, on a terminal a probe gave up on.
  std::expected<void, IoError> ask(std::string_view query, std::chrono::nanoseconds timeout);
  // Whether `ask` still asks: no probe gave up on the terminal.
  bool answers() const;
  // When waiting for the replies owed ends, at the latest: by what this
  // terminal has shown it needs (twice its slowest answer so far, and a
  // margin), or by the patience for a first contact while it has answered
  // nothing yet.
  Instant owed_until() const;
  // Device attributes replies asked for and not read yet.
  std::size_t owed_replies() const { return owed_replies_; }
  // Reads and drops input until every owed reply came, waiting as long as a
  // capability probe would; keys typed meanwhile are dropped, and nothing
  // after the last reply is read. Called before the terminal is handed
  // back, so that the shell reads no late reply. False when the wait gave
  // up on a reply.
  bool read_owed_replies();
  // From now on input is read a byte at a time: the run is ending, and
  // whatever is typed after the last reply owed stays unread, the shell's.
  void read_bytewise() { bytewise_ = true; }
  bool reads_bytewise() const { return bytewise_; }
  // Reads and drops what the input holds already, without waiting for
  // more (for at most the drain patience, against a terminal that never
  // stops sending).
  void read_ready_input();
  // A key reported pressed has not been reported released, or the input
  // read last ends inside a sequence that may be such a report.
  bool keys_down() const { return decoder_.keys_down() || decoder_.awaiting_timeout(); }
  // The terminal was given away and taken back: what was owed went to
  // whoever read it meanwhile.
  void forget_owed_replies();
  // The progressive keyboard protocol flags in force (`CSI ? u`), absent when
  // the terminal does not speak the protocol (it answers only the device
  // attributes query sent behind it), or the answer a probe got for the
  // start of an event loop (once). Needs raw input.
  std::expected<std::optional<std::uint16_t>, IoError> query_keyboard_flags(
      std::chrono::nanoseconds timeout = QUERY_TIMEOUT);

  enum class ReadStatus : std::uint8_t { Data, NothingReady, Ended };
  // Reads what the input holds, waiting up to `wait` for it, and decodes it:
  // events are queued, replies are handed to `on_reply` (dropped without one).
  // Keys a capability probe read while it waited come first.
  std::expected<ReadStatus, IoError> read_input(std::chrono::milliseconds wait,
                                                const std::function<void(const TerminalReply&)>& on_reply = {});
  // Settles an escape prefix whose timeout has passed.
  void settle_escape(Instant now);
  // When the escape prefix held by the decoder times out.
  std::optional<Instant> escape_deadline() const { return escape_deadline_; }
  // The input read so far ends inside a paste.
  bool inside_paste() const { return decoder_.inside_paste(); }

  std::deque<Event>& events() { return events_; }

 private:
  // Tells the signal handlers what is owed now (see SignalRestore::note_owed).
  void publish_owed() const;
  std::expected<TerminalReply, IoError> await_reply(Instant deadline,
                                                    const std::function<bool(const TerminalReply&)>& wanted);
  // Asks `query` (see `ask`) and hands `answer` the replies that come before
  // its device attributes reply, until that one or the patience ends.
  std::expected<void, IoError> exchange(std::string_view query, std::chrono::nanoseconds timeout,
                                        const std::function<void(const TerminalReply&)>& answer);

  int input_fd_;
  int output_fd_;
  InputDecoder decoder_;
  std::deque<Event> events_;
  std::optional<Instant> escape_deadline_;
  std::size_t owed_replies_ = 0;
  // When waiting for the last reply owed ends, by the patience.
  Instant owed_until_{};
  // When the last request went out; the longest an answer took, measured
  // where it was the only one owed (it then answers the last request).
  Instant last_asked_{};
  std::optional<Duration> slowest_answer_;
  // When the query asked last gives up waiting.
  Instant give_up_{};
  QueryPatience patience_{};
  std::optional<Instant> write_deadline_;
  bool bytewise_ = false;
  SharedClock clock_ = std::make_shared<const SystemClock>();
};

}  // namespace vantok::render
