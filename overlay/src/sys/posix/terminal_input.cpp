#include "vantok/overlay/terminal_input.hpp"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "vantok/render/control_sequence.hpp"

namespace vantok::overlay {
namespace {

constexpr char ESC = '\x1b';

// The key a control byte is Ctrl+ of, as the keyboard protocols report
// it: Ctrl+A..Ctrl+Z are the lower-case letters, 0x1B..0x1F are "[\]^_".
std::optional<unsigned> control_key(std::uint8_t byte) {
  if (byte >= 0x01 && byte <= 0x1A) return byte + 0x60u;
  if (byte >= 0x1B && byte <= 0x1F) return byte + 0x40u;
  return std::nullopt;
}

// The control sequence starting at `at` (ESC '['), up to its final byte;
// empty when it is incomplete.
std::string_view control_sequence(std::string_view bytes, std::size_t at) {
  std::size_t end = at + 2;
  while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x3F) ++end;
  if (end >= bytes.size() || bytes[end] < 0x40 || bytes[end] > 0x7E) return {};
  return bytes.substr(at, end + 1 - at);
}

}  // namespace

bool holds_hot_key(std::span<const char> span, std::uint8_t hot_key) {
  const std::string_view bytes(span.data(), span.size());
  std::string forms[3];
  if (const auto key = control_key(hot_key)) {
    forms[0] = fmt::format("{}{};5u", render::CSI, *key);
    forms[1] = fmt::format("{}{};5:1u", render::CSI, *key);
    forms[2] = fmt::format("{}27;5;{}~", render::CSI, *key);
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    // Whole control sequences are compared, so their bytes never count alone.
    if (bytes[at] == ESC && at + 1 < bytes.size() && bytes[at + 1] == '[') {
      const std::string_view sequence = control_sequence(bytes, at);
      if (!sequence.empty()) {
        if (std::ranges::find(forms, sequence) != std::end(forms)) return true;
        at += sequence.size() - 1;
        continue;
      }
    }
    if (static_cast<std::uint8_t>(bytes[at]) == hot_key) return true;
  }
  return false;
}

std::expected<TerminalInput, IoError> read_terminal_input(std::span<char> buffer, bool hot_key_enabled,
                                                          std::uint8_t hot_key, int fd) {
  const std::size_t room = std::min(buffer.size(), TERMINAL_READ_MAX);
  // A zero-length read would look like the terminal's end.
  if (room == 0) return std::unexpected(IoError(IoError::Kind::InvalidInput));
  const ssize_t n = ::read(fd, buffer.data(), room);
  if (n == 0) return TerminalGone{};
  if (n < 0) {
    switch (errno) {
      case EAGAIN: return NothingReady{};
      case EIO: return TerminalGone{};
      default: return std::unexpected(IoError::last_os_error());
    }
  }
  const auto count = static_cast<std::size_t>(n);
  if (hot_key_enabled && holds_hot_key(buffer.first(count), hot_key)) return HotKeyPressed{};
  return TerminalBytes{count};
}

}  // namespace vantok::overlay
