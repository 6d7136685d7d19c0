#pragma once
// One query/reply exchange with the terminal on POSIX: the input side in raw
// mode (restored on every way out, also when a signal ends the program), the
// query written in one piece, and the replies read byte by byte until the
// exchange ends (see exchange.hpp).

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <string_view>

#include "terminal_probe/exchange.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/render/terminal.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render::probe_console {

// The terminal a probe talks to: standard input and output in the program,
// a pseudo terminal in tests.
using Terminal = render::Terminal;

using probe_exchange::kMaxReplyBytes;
using probe_exchange::Patience;

// Feeds reply bytes to `scan` until the device attributes reply that ends
// every exchange (see `probe_exchange::run`). Fails with TimedOut when the
// exchange gave up, at once and without a write when an earlier probe of the
// process gave up on this terminal, and with InvalidData after
// `kMaxReplyBytes` bytes without the end. Bytes read that are no reply
// (keys typed meanwhile) are held for the terminal layer's next read. The
// `start` questions are asked after `query`; the answers of an exchange that
// ended are held for the next event loop's start (start_answers.hpp).
std::expected<void, IoError> exchange(const Terminal& terminal, std::string_view query,
                                      std::chrono::nanoseconds timeout,
                                      const std::function<void(std::uint8_t)>& scan, Patience patience = {},
                                      StartQueries start = {});

// The window as the terminal driver reports it, when all four values are
// non-zero and the pixels are whole multiples of the grid.
struct WindowMetrics {
  std::uint16_t columns, rows, pixel_width, pixel_height;
};
std::expected<WindowMetrics, IoError> window_metrics(const Terminal& terminal);
// The same when all four are non-zero, whole multiples or not: a window's
// pixels may hold a border around the cells.
std::expected<WindowMetrics, IoError> window_size(const Terminal& terminal);
// The cell those metrics give, checked like any cell size.
std::expected<CellPixels, IoError> window_cell_pixels(const Terminal& terminal);

}  // namespace vantok::render::probe_console
