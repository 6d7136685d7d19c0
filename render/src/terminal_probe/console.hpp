#pragma once
// One query/reply exchange with the terminal on POSIX: the input side in raw
// mode (restored on every way out, also when a signal ends the program), the
// query written in one piece, and the replies read byte by byte until the
// scanner is satisfied or the deadline passes.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>

#include "vantok/render/io_error.hpp"
#include "vantok/render/terminal.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render::probe_console {

// The terminal a probe talks to: standard input and output in the program,
// a pseudo terminal in tests.
using Terminal = render::Terminal;

// After a timed-out exchange, replies still under way are read and dropped
// for this long, so that they never reach an application as keys.
inline constexpr std::chrono::milliseconds kLateReplyGrace{100};

// The most reply bytes one exchange reads: a terminal that sends more is not
// answering the query, and what follows reaches the application as input.
inline constexpr std::size_t kMaxReplyBytes = 4096;

// Feeds reply bytes to `scan` until it returns true. Fails with TimedOut when
// the deadline passes first, and with InvalidData after `kMaxReplyBytes`
// bytes that did not satisfy it. Bytes read that are no reply (keys typed
// meanwhile) are held for the terminal layer's next read of the input.
// After a timeout, replies still under way are dropped for `grace`; tests
// widen it so that a loaded machine never lands a late reply past it.
std::expected<void, IoError> exchange(const Terminal& terminal, std::string_view query,
                                      std::chrono::nanoseconds timeout,
                                      const std::function<bool(std::uint8_t)>& scan,
                                      std::chrono::nanoseconds grace = kLateReplyGrace);

// The window as the terminal driver reports it, when all four values are
// non-zero and the pixels are whole multiples of the grid.
struct WindowMetrics {
  std::uint16_t columns, rows, pixel_width, pixel_height;
};
std::expected<WindowMetrics, IoError> window_metrics(const Terminal& terminal);
// The cell those metrics give, checked like any cell size.
std::expected<CellPixels, IoError> window_cell_pixels(const Terminal& terminal);

}  // namespace vantok::render::probe_console
