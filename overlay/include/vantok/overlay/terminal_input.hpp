#pragma once
// The user's input while a child runs behind the overlay. The terminal
// already sends keys, SGR mouse reports and focus reports in the form the
// child expects, so the bytes pass unchanged; only the hot key that ends
// the session is looked for.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <variant>

#include "vantok/render/io_error.hpp"

namespace vantok::overlay {

// The hot key by default: Ctrl+].
inline constexpr std::uint8_t DEFAULT_HOT_KEY = 0x1D;
// The most one read takes.
inline constexpr std::size_t TERMINAL_READ_MAX = 4096;

// This many bytes were read to the start of the buffer.
struct TerminalBytes {
  std::size_t count = 0;
  friend bool operator==(const TerminalBytes&, const TerminalBytes&) = default;
};
// The hot key was pressed; what came with it in the same read is dropped.
struct HotKeyPressed {
  friend bool operator==(const HotKeyPressed&, const HotKeyPressed&) = default;
};
// Nothing to read after all.
struct NothingReady {
  friend bool operator==(const NothingReady&, const NothingReady&) = default;
};
// The terminal hung up or its input ended: the session ends as for the hot key.
struct TerminalGone {
  friend bool operator==(const TerminalGone&, const TerminalGone&) = default;
};
using TerminalInput = std::variant<TerminalBytes, HotKeyPressed, NothingReady, TerminalGone>;

// True when `bytes` hold the hot key as its byte, as Ctrl+key in the
// progressive keyboard protocol ("CSI 93;5u", "CSI 93;5:1u" for Ctrl+]) or
// in modifyOtherKeys form ("CSI 27;5;93~").
bool holds_hot_key(std::span<const char> bytes, std::uint8_t hot_key);

// Reads at most min(buffer size, TERMINAL_READ_MAX) bytes from `fd`; call
// it when the descriptor is ready. Interrupted reads are errors of that kind.
std::expected<TerminalInput, IoError> read_terminal_input(std::span<char> buffer, bool hot_key_enabled,
                                                          std::uint8_t hot_key, int fd = STDIN_FILENO);

}  // namespace vantok::overlay
