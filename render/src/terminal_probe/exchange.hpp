#pragma once
// The course of one query/reply exchange, apart from the terminal it runs
// on, so that tests drive it through a clock of their own.
//
// The device attributes query goes last in every exchange. Every terminal
// answers it, and answers the queries before it first, so its reply ends the
// exchange: whatever came before it is the answer. A slow link only delays
// that reply, so the exchange waits for it well past the time-out the caller
// names, up to `Patience::answer`. When even that passes, the exchange gives
// up, and replies still under way are read and dropped until the owed
// device attributes reply arrives or `Patience::drain` more has passed: a
// reply that comes late is never left for the shell to read as keys.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terminal_probe/wire.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/runtime.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::render::probe_exchange {

// How long an exchange waits for the device attributes reply before it gives
// up (unless the caller's time-out is longer), and then drains: the one
// patience of every query (terminal.hpp).
using render::kAnswerPatience;
using render::kDrainPatience;
using Patience = QueryPatience;

// When an exchange asked at `asked` with `timeout` gives up waiting for the
// device attributes reply, and when the drain after it ends: the bounds of
// every wait for such a reply, also one left owed by a query that stopped
// waiting earlier (see Terminal::read_owed_replies).
struct Bounds {
  Instant give_up;
  Instant drained;
};
std::expected<Bounds, IoError> bounds(Instant asked, std::chrono::nanoseconds timeout, Patience patience = {});

// The most bytes one exchange keeps unparsed. Beyond them the input is a
// flood: type-ahead (a paste, keys typed while an earlier command ran) or a
// terminal that is not answering. Its bytes are no longer kept as keys; they
// are read in bulk and only scanned for the replies, until the device
// attributes reply ends the exchange as usual. A flood that pauses for
// `kNoisePause` (or lasts `Patience::drain` past giving up) without that
// reply is noise: the exchange fails, and none of what it read reaches the
// application or the shell as keys.
inline constexpr std::size_t kMaxReplyBytes = 4096;
inline constexpr std::chrono::milliseconds kNoisePause{100};

// The terminal as an exchange sees it, with the clock it is measured by.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual Instant now() const = 0;
  virtual std::expected<void, IoError> write(std::string_view bytes) = 0;
  // Waits until a byte can be read, at most until `deadline`; true when one can.
  virtual std::expected<bool, IoError> wait(Instant deadline) = 0;
  // One byte, or nothing when a signal interrupted the read.
  virtual std::expected<std::optional<std::uint8_t>, IoError> read() = 0;
  // What can be read without waiting, in one read (empty after a signal).
  virtual std::expected<std::string, IoError> read_waiting() = 0;
};

// Writes `query` and the device attributes query behind it, and feeds every
// byte read to `scan` and to `rest` until the device attributes reply ends
// the exchange; past `kMaxReplyBytes` bytes only `scan` sees them. Fails
// with TimedOut when the exchange gave up (after its drain, or at once when
// a Ctrl+C was typed meanwhile: `rest` keeps it for whoever reads next), with
// InvalidData when a flood held no reply, with InvalidInput when `timeout`
// cannot be added to the clock.
std::expected<void, IoError> run(Channel& channel, std::string_view query, std::chrono::nanoseconds timeout,
                                 const std::function<void(std::uint8_t)>& scan, probe_wire::ReplySeparator& rest,
                                 Patience patience = {});

}  // namespace vantok::render::probe_exchange
