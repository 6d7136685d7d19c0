#include "terminal_probe/exchange.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace vantok::render::probe_exchange {
namespace {

std::expected<Instant, IoError> deadline_after(Instant now, std::chrono::nanoseconds span) {
  if (span.count() < 0 || span > Instant::max() - now) return std::unexpected(IoError(IoError::Kind::InvalidInput));
  return now + std::chrono::duration_cast<Duration>(span);
}

enum class Ending : std::uint8_t { Answered, Deadline, Flooded, Interrupted };

// A quit key ends the wait when nothing is behind it yet: a person's key,
// not a byte of a burst of noise. A lone ESC is the Esc key once the input
// decoder's escape timeout passes with nothing after it.
std::expected<bool, IoError> quit_typed(Channel& channel, probe_wire::ReplySeparator& keys) {
  if (keys.lone_escape()) {
    const Instant settled = add_duration(channel.now(), InputDecoder::ESCAPE_TIMEOUT);
    while (channel.now() < settled) {
      auto more = channel.wait(settled);
      if (!more) return std::unexpected(more.error());
      if (*more) return false;
    }
    keys.escape_timed_out();
    return keys.interrupted();
  }
  if (!keys.interrupted()) return false;
  auto more = channel.wait(channel.now());
  if (!more) return std::unexpected(more.error());
  return !*more;
}

// Reads until the device attributes reply, `deadline` or `kMaxReplyBytes`,
// whichever comes first, or until a quit key is typed (`quit_typed`). Input
// that keeps coming never stretches the deadline.
std::expected<Ending, IoError> read_until_answered(Channel& channel, Instant deadline,
                                                   probe_wire::AttributesReplyWatch& end,
                                                   const std::function<void(std::uint8_t)>& feed,
                                                   probe_wire::ReplySeparator* keys = nullptr) {
  for (std::size_t read = 0; channel.now() < deadline;) {
    if (read == kMaxReplyBytes) return Ending::Flooded;
    auto ready = channel.wait(deadline);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) break;
    auto byte = channel.read();
    if (!byte) return std::unexpected(byte.error());
    if (!*byte) continue;
    ++read;
    feed(**byte);
    if (end.feed(**byte)) return Ending::Answered;
    if (keys == nullptr) continue;
    auto quit = quit_typed(channel, *keys);
    if (!quit) return std::unexpected(quit.error());
    if (*quit) return Ending::Interrupted;
  }
  return Ending::Deadline;
}

// Reads a flood in bulk and shows it to `scan` only, until the device
// attributes reply (true), a pause of `kNoisePause` or `until`. What follows
// the reply in the last read came after the flood and goes to `rest`.
bool answered_in_flood(Channel& channel, Instant until, probe_wire::AttributesReplyWatch& end,
                       const std::function<void(std::uint8_t)>& scan, probe_wire::ReplySeparator& rest) {
  for (Instant now = channel.now(); now < until; now = channel.now()) {
    auto ready = channel.wait(std::min(until, now + std::chrono::duration_cast<Duration>(kNoisePause)));
    if (!ready || !*ready) return false;
    auto bytes = channel.read_waiting();
    if (!bytes) return false;
    for (std::size_t i = 0; i < bytes->size(); ++i) {
      const auto byte = static_cast<std::uint8_t>((*bytes)[i]);
      scan(byte);
      if (!end.feed(byte)) continue;
      for (++i; i < bytes->size(); ++i) rest.feed(static_cast<std::uint8_t>((*bytes)[i]));
      return true;
    }
  }
  return false;
}

}  // namespace

std::expected<Bounds, IoError> bounds(Instant asked, std::chrono::nanoseconds timeout, Patience patience) {
  if (auto within = deadline_after(asked, timeout); !within) return std::unexpected(within.error());
  const auto give_up = deadline_after(asked, std::max(timeout, patience.answer));
  if (!give_up) return std::unexpected(give_up.error());
  const auto drained = deadline_after(*give_up, patience.drain);
  if (!drained) return std::unexpected(drained.error());
  return Bounds{*give_up, *drained};
}

std::expected<void, IoError> run(Channel& channel, std::string_view query, std::chrono::nanoseconds timeout,
                                 const std::function<void(std::uint8_t)>& scan, probe_wire::ReplySeparator& rest,
                                 Patience patience) {
  const auto ends = bounds(channel.now(), timeout, patience);
  if (!ends) return std::unexpected(ends.error());
  if (auto sent = channel.write(std::string(query) + std::string(probe_wire::kDeviceAttributesQuery)); !sent) {
    return sent;
  }
  probe_wire::AttributesReplyWatch end;
  auto answered = read_until_answered(
      channel, ends->give_up, end,
      [&](std::uint8_t byte) {
        rest.feed(byte);
        scan(byte);
      },
      &rest);
  if (!answered) return std::unexpected(answered.error());
  switch (*answered) {
    case Ending::Answered: return {};
    case Ending::Flooded:
      // None of a flood is taken for keys, not even its start.
      (void)rest.finish();
      if (answered_in_flood(channel, ends->drained, end, scan, rest)) return {};
      return std::unexpected(
          IoError(IoError::Kind::InvalidData, fmt::format("the terminal's reply exceeds {} bytes", kMaxReplyBytes)));
    case Ending::Deadline: break;
    // Given up at once, with no drain: a terminal that answers nothing would
    // hold the quit for the whole patience. The key stays with the rest.
    case Ending::Interrupted: return std::unexpected(IoError(IoError::Kind::TimedOut));
  }
  // Given up: what is still under way is read and dropped, keys among it kept.
  probe_wire::AttributesReplyWatch owed;
  (void)read_until_answered(channel, ends->drained, owed, [&](std::uint8_t b) { rest.feed(b); });
  return std::unexpected(IoError(IoError::Kind::TimedOut));
}

}  // namespace vantok::render::probe_exchange
