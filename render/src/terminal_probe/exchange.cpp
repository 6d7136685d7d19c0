#include "terminal_probe/exchange.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

namespace vantok::render::probe_exchange {
namespace {

std::expected<Instant, IoError> deadline_after(Instant now, std::chrono::nanoseconds span) {
  if (span.count() < 0 || span > Instant::max() - now) return std::unexpected(IoError(IoError::Kind::InvalidInput));
  return now + std::chrono::duration_cast<Clock::duration>(span);
}

enum class Ending : std::uint8_t { Answered, Deadline, Overlong };

// Reads until the device attributes reply, `deadline` or `kMaxReplyBytes`,
// whichever comes first. Input that keeps coming never stretches the deadline.
std::expected<Ending, IoError> read_until_answered(Channel& channel, Instant deadline,
                                                   const std::function<void(std::uint8_t)>& feed) {
  probe_wire::AttributesReplyWatch end;
  for (std::size_t read = 0; channel.now() < deadline;) {
    if (read == kMaxReplyBytes) return Ending::Overlong;
    auto ready = channel.wait(deadline);
    if (!ready) return std::unexpected(ready.error());
    if (!*ready) break;
    auto byte = channel.read();
    if (!byte) return std::unexpected(byte.error());
    if (!*byte) continue;
    ++read;
    feed(**byte);
    if (end.feed(**byte)) return Ending::Answered;
  }
  return Ending::Deadline;
}

}  // namespace

std::expected<void, IoError> run(Channel& channel, std::string_view query, std::chrono::nanoseconds timeout,
                                 const std::function<void(std::uint8_t)>& scan, probe_wire::ReplySeparator& rest,
                                 Patience patience) {
  const Instant start = channel.now();
  if (auto asked = deadline_after(start, timeout); !asked) return std::unexpected(asked.error());
  const auto give_up = deadline_after(start, std::max(timeout, patience.answer));
  if (!give_up) return std::unexpected(give_up.error());
  if (auto sent = channel.write(std::string(query) + std::string(probe_wire::kDeviceAttributesQuery)); !sent) {
    return sent;
  }
  auto answered = read_until_answered(channel, *give_up, [&](std::uint8_t byte) {
    rest.feed(byte);
    scan(byte);
  });
  if (!answered) return std::unexpected(answered.error());
  switch (*answered) {
    case Ending::Answered: return {};
    case Ending::Overlong:
      return std::unexpected(
          IoError(IoError::Kind::InvalidData, fmt::format("the terminal's reply exceeds {} bytes", kMaxReplyBytes)));
    case Ending::Deadline: break;
  }
  // Given up: what is still under way is read and dropped, keys among it kept.
  const auto drained = deadline_after(channel.now(), patience.drain);
  if (drained) (void)read_until_answered(channel, *drained, [&](std::uint8_t b) { rest.feed(b); });
  return std::unexpected(IoError(IoError::Kind::TimedOut));
}

}  // namespace vantok::render::probe_exchange
