#include "terminal_probe/probe.hpp"

#include <atomic>
#include <mutex>

#include <fmt/format.h>

#include "terminal/held_input.hpp"
#include "terminal_probe/wire.hpp"

namespace vantok::render {
namespace {

using probe_exchange::Patience;
using probe_wire::Answer;

constexpr std::string_view kAutomaticCellPixels =
    "automatic cell pixels are unavailable: {}; set RasterCapabilities.cell_pixels to Some(CellPixels {{ width, "
    "height }}) with measured physical pixels per character cell, not terminal columns x rows";

// Orders probes against managed input: once an event loop (or the overlay)
// reads terminal input, no probe may start.
struct TerminalInputLifecycle {
  std::mutex mutex;
  bool managed_input = false;
  bool poisoned = false;
};

TerminalInputLifecycle& lifecycle() {
  static TerminalInputLifecycle state;
  return state;
}

// Identifiers of graphics exchanges: a late Kitty reply to an earlier probe is
// never taken for the current one.
std::uint32_t next_query_id() {
  static std::atomic<std::uint32_t> counter{1};
  const std::uint32_t id = counter.fetch_add(1, std::memory_order_relaxed);
  return id == 0 ? 1 : id;
}

template <class T, class Probe>
std::expected<T, IoError> under_lifecycle_lock(Probe&& probe) {
  TerminalInputLifecycle& state = lifecycle();
  std::lock_guard lock(state.mutex);
  if (state.poisoned) return std::unexpected(IoError(IoError::Kind::Other, std::string(kLifecyclePoisonedMessage)));
  if (state.managed_input) {
    return std::unexpected(IoError(IoError::Kind::AlreadyExists, std::string(kManagedInputMessage)));
  }
  try {
    return probe();
  } catch (...) {
    state.poisoned = true;
    throw;
  }
}

IoError automatic_cell_pixels_error(const IoError& cause) {
  return IoError(cause.kind(), fmt::format(fmt::runtime(kAutomaticCellPixels), cause.message()));
}

struct GraphicsAnswers {
  bool kitty = false;
  bool sixel = false;
};

// The device attributes that end the exchange answer the Sixel question too.
std::expected<GraphicsAnswers, IoError> graphics_exchange(const Terminal& terminal, bool want_kitty,
                                                          bool want_sixel, std::chrono::nanoseconds timeout,
                                                          Patience patience) {
  const std::uint32_t id = next_query_id();
  const std::string query = want_kitty ? probe_wire::kitty_query(id) : std::string();
  probe_wire::GraphicsReplyScanner scanner(id, want_kitty, want_sixel);
  auto outcome = probe_console::exchange(
      terminal, query, timeout, [&](std::uint8_t byte) { scanner.feed(byte); }, patience);
  const bool decided = scanner.kitty() != Answer::Undecided || scanner.sixel() != Answer::Undecided;
  if (!outcome && !(outcome.error().kind() == IoError::Kind::TimedOut && decided)) {
    return std::unexpected(outcome.error());
  }
  return GraphicsAnswers{want_kitty && scanner.kitty() == Answer::Yes, want_sixel && scanner.sixel() == Answer::Yes};
}

std::expected<CellPixels, IoError> query_cell_size(const Terminal& terminal, std::chrono::nanoseconds timeout,
                                                   Patience patience) {
  probe_wire::CellSizeReplyParser parser;
  std::optional<CellPixels> reply;
  auto outcome = probe_console::exchange(
      terminal, probe_wire::kCellSizeQuery, timeout,
      [&](std::uint8_t byte) {
        if (auto cell = parser.feed(byte); cell && !reply) reply = cell;
      },
      patience);
  if (!outcome) return std::unexpected(outcome.error());
  if (!reply) return std::unexpected(IoError::unsupported("the terminal did not report its cell size"));
  return CellPixels::create(reply->width, reply->height);
}

// Window metrics first; the `CSI 16 t` query when they cannot tell.
std::expected<CellPixels, IoError> measure_cell(const Terminal& terminal, std::chrono::nanoseconds timeout,
                                              Patience patience) {
  auto from_window = probe_console::window_cell_pixels(terminal);
  if (from_window) return from_window;
  auto from_query = query_cell_size(terminal, timeout, patience);
  if (from_query) return from_query;
  return std::unexpected(IoError(from_query.error().kind(), fmt::format("OS metrics: {}; CSI 16 t query: {}",
                                                                        from_window.error().message(),
                                                                        from_query.error().message())));
}

std::string_view no_protocol_message(RasterBackend backend) {
  switch (backend) {
    case RasterBackend::Sixel: return "terminal did not advertise Sixel";
    case RasterBackend::Kitty: return "terminal did not advertise Kitty graphics";
    case RasterBackend::Auto: break;
  }
  return "terminal advertised neither Kitty graphics nor Sixel";
}

// Kitty wins when both answer. The caller holds the lifecycle lock.
std::expected<RasterSupport::Kind, IoError> detect_protocol(const Terminal& terminal, RasterBackend backend,
                                                            std::chrono::nanoseconds timeout, Patience patience) {
  const bool want_kitty = backend != RasterBackend::Sixel;
  const bool want_sixel = backend != RasterBackend::Kitty;
  auto answers = graphics_exchange(terminal, want_kitty, want_sixel, timeout, patience);
  if (!answers) return std::unexpected(answers.error());
  if (!answers->kitty && !answers->sixel) {
    return std::unexpected(IoError::unsupported(std::string(no_protocol_message(backend))));
  }
  return answers->kitty ? RasterSupport::Kind::Kitty : RasterSupport::Kind::Sixel;
}

}  // namespace

namespace probe_detail {

std::expected<RasterSupport, IoError> probe_raster(const Terminal& terminal, RasterBackend backend,
                                                   std::optional<CellPixels> cell_pixels,
                                                   std::chrono::nanoseconds timeout, Patience patience) {
  return under_lifecycle_lock<RasterSupport>([&]() -> std::expected<RasterSupport, IoError> {
    const auto kind = detect_protocol(terminal, backend, timeout, patience);
    if (!kind) return std::unexpected(kind.error());
    std::expected<CellPixels, IoError> cell;
    if (cell_pixels) {
      cell = CellPixels::create(cell_pixels->width, cell_pixels->height);
    } else {
      cell = measure_cell(terminal, timeout, patience);
      if (!cell) return std::unexpected(automatic_cell_pixels_error(cell.error()));
      cell = CellPixels::create(cell->width, cell->height);
    }
    if (!cell) return std::unexpected(cell.error());
    return RasterSupport{*kind, *cell};
  });
}

std::expected<RasterSupport::Kind, IoError> probe_protocol(const Terminal& terminal, RasterBackend backend,
                                                           std::chrono::nanoseconds timeout, Patience patience) {
  return under_lifecycle_lock<RasterSupport::Kind>(
      [&] { return detect_protocol(terminal, backend, timeout, patience); });
}

std::expected<CellPixels, IoError> probe_cell_pixels(const Terminal& terminal, std::chrono::nanoseconds timeout,
                                                     Patience patience) {
  return under_lifecycle_lock<CellPixels>([&] { return measure_cell(terminal, timeout, patience); });
}

}  // namespace probe_detail

bool CellPixels::is_valid() const {
  return width >= 1 && width <= 1024 && height >= 1 && height <= 1024 && std::uint32_t{width} * height <= 65'536;
}

std::expected<CellPixels, IoError> CellPixels::create(std::uint16_t width, std::uint16_t height) {
  const CellPixels cell{width, height};
  if (cell.is_valid()) return cell;
  return std::unexpected(IoError(
      IoError::Kind::Unsupported,
      fmt::format("unsupported cell pixels {}x{}: dimensions must be 1..=1024 and area <=65536; use actual physical "
                  "pixels per character cell, not terminal columns x rows",
                  width, height)));
}

std::expected<CellPixels, IoError> CellPixels::probe(std::chrono::nanoseconds timeout) {
  return probe_detail::probe_cell_pixels(Terminal::standard(), timeout);
}

std::expected<CellPixels, IoError> CellPixels::resolve(std::optional<CellPixels> given) {
  if (given) return create(given->width, given->height);
  auto measured = probe(std::chrono::milliseconds(500));
  if (!measured) return std::unexpected(automatic_cell_pixels_error(measured.error()));
  return create(measured->width, measured->height);
}

std::optional<CellPixels> CellPixels::os_metrics() {
  // The range of the derived cell is not part of the question.
  auto m = probe_console::window_metrics(Terminal::standard());
  if (!m) return std::nullopt;
  return CellPixels{static_cast<std::uint16_t>(m->pixel_width / m->columns),
                    static_cast<std::uint16_t>(m->pixel_height / m->rows)};
}

std::expected<RasterSupport, IoError> RasterCapabilities::probe(RasterBackend backend,
                                                                std::optional<CellPixels> cell_pixels,
                                                                std::chrono::nanoseconds timeout) {
  return probe_detail::probe_raster(Terminal::standard(), backend, cell_pixels, timeout);
}

std::expected<RasterSupport::Kind, IoError> RasterCapabilities::probe_protocol(RasterBackend backend,
                                                                              std::chrono::nanoseconds timeout) {
  return probe_detail::probe_protocol(Terminal::standard(), backend, timeout);
}

std::string debug_string(const InputCapabilities& caps, bool alternate) {
  if (alternate) {
    return fmt::format("InputCapabilities {{\n    key_releases: {},\n    focus_events: {},\n}}", caps.key_releases,
                       caps.focus_events);
  }
  return fmt::format("InputCapabilities {{ key_releases: {}, focus_events: {} }}", caps.key_releases,
                     caps.focus_events);
}

std::string take_keys_read_by_probe(int fd) { return held_input::take(fd); }

std::expected<void, IoError> begin_managed_input() {
  TerminalInputLifecycle& state = lifecycle();
  std::lock_guard lock(state.mutex);
  if (state.poisoned) return std::unexpected(IoError(IoError::Kind::Other, std::string(kLifecyclePoisonedMessage)));
  state.managed_input = true;
  return {};
}

void end_managed_input() {
  TerminalInputLifecycle& state = lifecycle();
  std::lock_guard lock(state.mutex);
  state.managed_input = false;
}

}  // namespace vantok::render
