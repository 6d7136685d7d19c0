/*
 * Turns the replies of a terminal exchange into protocol support, cell sizes and cluster widths.
 * The entry points near the end pass the standard terminal to the functions in probe_detail, which
 * run their exchange under one process-wide mutex and refuse while input is managed. Reply bytes
 * go to scanners that live as long as the exchange, while cluster widths and mode states are
 * picked up from start_answers by input descriptor. CellSource settles before the exchange whether
 * the cell must be asked, and afterwards which measure counts. Starting and ending managed input
 * takes the same mutex, so neither can fall inside a running probe.
 */
#include "terminal_probe/probe.hpp"

#include <atomic>
#include <mutex>

#include <fmt/format.h>

#include "terminal/held_input.hpp"
#include "terminal/held_keyboard_push.hpp"
#include "terminal/start_answers.hpp"
#include "terminal_probe/wire.hpp"

namespace vantok::render {
namespace {

using probe_exchange::Patience;
using probe_wire::Answer;

// The doubled braces are fmt escapes and print as single ones; the one plain pair takes the
// message of the cause.
constexpr std::string_view kAutomaticCellPixels =
    "automatic cell pixels are unavailable: {}; set RasterCapabilities.cell_pixels to Some(CellPixels {{ width, "
    "height }}) with measured physical pixels per character cell, not terminal columns x rows";

// Orders probes against managed input: once an event loop (or the overlay)
// reads terminal input, no probe may start.
struct TerminalInputLifecycle {
  std::mutex mutex;
  // A flag, not a count: one end_managed_input clears it however many times begin_managed_input
  // succeeded.
  bool managed_input = false;
  // Set when a probe throws and never cleared, so from then on under_lifecycle_lock and
  // begin_managed_input fail with Other for the rest of the process.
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
  // Relaxed order is enough: the ids only have to differ, and no other memory is published through
  // the counter.
  const std::uint32_t id = counter.fetch_add(1, std::memory_order_relaxed);
  // After 4294967295 the counter wraps to 0, which is handed out as 1, so an id is never zero.
  return id == 0 ? 1 : id;
}

template <class T, class Probe>
std::expected<T, IoError> under_lifecycle_lock(Probe&& probe) {
  // The mutex stays locked for the whole probe, waits included, so begin_managed_input on another
  // thread blocks until the exchange is over. It is not recursive: what runs inside the callable
  // must not come back here, which is why detect_protocol and measure_cell leave the locking to
  // their callers.
  TerminalInputLifecycle& state = lifecycle();
  std::lock_guard lock(state.mutex);
  if (state.poisoned) return std::unexpected(IoError(IoError::Kind::Other, std::string(kLifecyclePoisonedMessage)));
  if (state.managed_input) {
    return std::unexpected(IoError(IoError::Kind::AlreadyExists, std::string(kManagedInputMessage)));
  }
  try {
    return probe();
  } catch (...) {
    // Only a thrown exception poisons; an IoError returned as a value leaves later probes
    // possible. The lock guard was made outside the try block, so the mutex is still held for this
    // write.
    state.poisoned = true;
    throw;
  }
}

IoError automatic_cell_pixels_error(const IoError& cause) {
  // The kind of the cause is kept, so a caller can still tell a time-out from an unsupported size
  // after the advice is added.
  return IoError(cause.kind(), fmt::format(fmt::runtime(kAutomaticCellPixels), cause.message()));
}

// What a terminal said of its cell: its cell size, its text area.
struct CellReplies {
  std::optional<CellPixels> cell;
  std::optional<CellPixels> area;
};

// Both cell questions go in one exchange; the first answer to each counts.
class CellReplyScanner {
 public:
  void feed(std::uint8_t byte) {
    // The parser is fed in the initializer, before the test, so it follows the byte stream even
    // when an answer is already stored; a second reply is parsed and then dropped.
    if (auto reply = cell_parser_.feed(byte); reply && !replies_.cell) replies_.cell = reply;
    if (auto reply = area_parser_.feed(byte); reply && !replies_.area) replies_.area = reply;
  }
  const CellReplies& replies() const { return replies_; }

 private:
  // The character selects the report: in xterm's window reports, CSI 6 carries the cell size and
  // CSI 4 the text area, both in pixels.
  probe_wire::CellSizeReplyParser cell_parser_{'6'};
  probe_wire::CellSizeReplyParser area_parser_{'4'};
  CellReplies replies_;
};

std::string cell_queries() { return std::string(probe_wire::kCellSizeQuery) + std::string(probe_wire::kTextAreaQuery); }

struct GraphicsAnswers {
  bool kitty = false;
  bool sixel = false;
  CellReplies cell;  // when asked and answered
  // The exchange gave up: what is not found was not answered either.
  bool gave_up = false;
};

// The device attributes that end the exchange answer the Sixel question too.
// The cell size is asked along when `ask_cell`, and the start questions.
std::expected<GraphicsAnswers, IoError> graphics_exchange(const Terminal& terminal, bool want_kitty,
                                                          bool want_sixel, bool ask_cell,
                                                          std::chrono::nanoseconds timeout, Patience patience,
                                                          StartQueries start) {
  const std::uint32_t id = next_query_id();
  // The query may stay empty, as when only Sixel is wanted and the cell is known. The exchange is
  // still worth running, since the device attributes reply alone settles Sixel.
  std::string query = want_kitty ? probe_wire::kitty_query(id) : std::string();
  if (ask_cell) query += cell_queries();
  // The scanner gets the same id that went into the query, which ties a Kitty reply to this
  // exchange.
  probe_wire::GraphicsReplyScanner scanner(id, want_kitty, want_sixel);
  CellReplyScanner cell;
  auto outcome = probe_console::exchange(
      terminal, query, timeout,
      [&](std::uint8_t byte) {
        scanner.feed(byte);
        if (ask_cell) cell.feed(byte);
      },
      patience, start);
  const bool decided = scanner.kitty() != Answer::Undecided || scanner.sixel() != Answer::Undecided;
  // A time-out is forgiven when at least one protocol was decided before the terminal fell silent:
  // a Kitty reply without device attributes after it still counts. Other errors are passed on even
  // then, because they say the exchange itself failed.
  if (!outcome && !(outcome.error().kind() == IoError::Kind::TimedOut && decided)) {
    return std::unexpected(outcome.error());
  }
  // Undecided becomes false here just like a plain no. The last field, true after a forgiven
  // time-out, is what lets probe_each tell the two apart.
  return GraphicsAnswers{want_kitty && scanner.kitty() == Answer::Yes, want_sixel && scanner.sixel() == Answer::Yes,
                         cell.replies(), !outcome};
}

IoError both_measures_failed(const IoError& from_window, const IoError& from_query) {
  // The kind comes from the query, so a silent terminal shows as TimedOut whatever the window
  // metrics failed with; the window's error survives only in the text.
  return IoError(from_query.kind(),
                 fmt::format("OS metrics: {}; CSI 16 t query: {}", from_window.message(), from_query.message()));
}

std::string_view no_protocol_message(RasterBackend backend) {
  switch (backend) {
    case RasterBackend::Sixel: return "terminal did not advertise Sixel";
    case RasterBackend::Kitty: return "terminal did not advertise Kitty graphics";
    case RasterBackend::Auto: break;
  }
  return "terminal advertised neither Kitty graphics nor Sixel";
}

struct Detected {
  RasterSupport::Kind kind;
  CellReplies cell;
};

// Kitty wins when both answer. The caller holds the lifecycle lock.
std::expected<Detected, IoError> detect_protocol(const Terminal& terminal, RasterBackend backend, bool ask_cell,
                                                 std::chrono::nanoseconds timeout, Patience patience,
                                                 StartQueries start) {
  // Each wish is written as "not the other one", so Auto asks for both.
  const bool want_kitty = backend != RasterBackend::Sixel;
  const bool want_sixel = backend != RasterBackend::Kitty;
  auto answers = graphics_exchange(terminal, want_kitty, want_sixel, ask_cell, timeout, patience, start);
  if (!answers) return std::unexpected(answers.error());
  // An exchange that ended with nothing decided by a time-out has already returned its error
  // above, so this is reached only after a completed exchange or with some answer in hand.
  if (!answers->kitty && !answers->sixel) {
    return std::unexpected(IoError::unsupported(std::string(no_protocol_message(backend))));
  }
  return Detected{answers->kitty ? RasterSupport::Kind::Kitty : RasterSupport::Kind::Sixel, answers->cell};
}

}  // namespace

namespace probe_detail {

// The cell of a probe: given, from window metrics that are whole multiples
// of the grid, or else asked in the probe's exchange. A window's pixels may
// hold a border on each side (xterm's is 2 px), so the terminal's answers
// come first: its cell size, else its text area over the grid; where it
// answers neither, the window's pixels over the grid, rounded down, since a
// border is narrower than a cell.
struct CellSource {
  // The constructor sets exactly one of known and from_window. The other methods rely on it: ask()
  // tests from_window, and unanswered() dereferences it, so it may be called only when ask() is
  // true.
  std::optional<CellPixels> known;
  std::optional<IoError> from_window;  // set when the replies are needed
  // Both stay zero when the grid cannot be read; measured() then skips the text area, which it
  // would have to divide by them.
  std::uint16_t columns = 0, rows = 0;
  std::optional<CellPixels> rounded_down;

  CellSource(const Terminal& terminal, std::optional<CellPixels> given) : known(given) {
    // A given size is taken unchecked here; measured() validates it later, so in probe_raster a
    // bad size is reported only after a protocol was found.
    if (known) return;
    auto window = probe_console::window_cell_pixels(terminal);
    if (window) {
      known = *window;
      return;
    }
    from_window = window.error();
    // The grid is read separately because it can be known where the pixel metrics are not, and the
    // text area reply is useless without it.
    if (auto grid = terminal.window()) {
      columns = grid->ws_col;
      rows = grid->ws_row;
    }
    if (auto size = probe_console::window_size(terminal)) {
      // With 80 columns of 8 pixels and a border of 2 on each side the window is 644 pixels wide,
      // and 644 / 80 gives 8. The extra 4 vanish because they are fewer than the columns.
      rounded_down = CellPixels{static_cast<std::uint16_t>(size->pixel_width / size->columns),
                                static_cast<std::uint16_t>(size->pixel_height / size->rows)};
    }
  }
  bool ask() const { return from_window.has_value(); }

  // Without the wrapping the probes add.
  std::expected<CellPixels, IoError> measured(const CellReplies& replies) const {
    if (known) return CellPixels::create(known->width, known->height);
    std::expected<CellPixels, IoError> cell = std::unexpected(IoError::unsupported("the terminal did not report its cell size"));
    // The chain picks by presence, not by validity: a cell reply that create() refuses ends in an
    // error and does not fall through to the next source. For the text area, 640x384 pixels over
    // 80x24 gives 8x16.
    if (replies.cell) {
      cell = CellPixels::create(replies.cell->width, replies.cell->height);
    } else if (replies.area && columns != 0 && rows != 0) {
      cell = CellPixels::create(static_cast<std::uint16_t>(replies.area->width / columns),
                                static_cast<std::uint16_t>(replies.area->height / rows));
    } else if (rounded_down) {
      cell = CellPixels::create(rounded_down->width, rounded_down->height);
    }
    // When the cell had to be asked, the error names both failures; a refused given size keeps the
    // message of create() alone.
    if (!cell && from_window) return std::unexpected(both_measures_failed(*from_window, cell.error()));
    return cell;
  }
  // The exchange failed: the window's pixels still tell, when it has them.
  std::expected<CellPixels, IoError> unanswered(const IoError& exchange) const {
    // Empty replies make measured() skip both terminal answers and land on the rounded window
    // size, still subject to the range check.
    if (rounded_down) return measured({});
    return std::unexpected(both_measures_failed(*from_window, exchange));
  }
  std::expected<CellPixels, IoError> cell(const CellReplies& replies) const {
    auto cell = measured(replies);
    // The advice to set cell_pixels is added only when the size was to be found automatically; a
    // caller who gave one gets the plain range error.
    if (!cell && from_window) return std::unexpected(automatic_cell_pixels_error(cell.error()));
    return cell;
  }
};

// The cell alone: no protocol asked.
std::expected<CellPixels, IoError> measure_cell(const Terminal& terminal, std::chrono::nanoseconds timeout,
                                              Patience patience) {
  const CellSource source(terminal, std::nullopt);
  // Exact window metrics end the measurement here, with nothing written to the terminal.
  if (!source.ask()) return source.measured({});
  CellReplyScanner scanner;
  auto outcome = probe_console::exchange(
      terminal, cell_queries(), timeout, [&](std::uint8_t byte) { scanner.feed(byte); }, patience);
  if (!outcome) return source.unanswered(outcome.error());
  return source.measured(scanner.replies());
}

// Succeeds only with both a protocol and a valid cell, unlike probe_each, which keeps an
// advertised protocol on record when the cell fails.
std::expected<RasterSupport, IoError> probe_raster(const Terminal& terminal, RasterBackend backend,
                                                   std::optional<CellPixels> cell_pixels,
                                                   std::chrono::nanoseconds timeout, Patience patience,
                                                   StartQueries start) {
  return under_lifecycle_lock<RasterSupport>([&]() -> std::expected<RasterSupport, IoError> {
    // Built before the exchange because its ask() decides whether the cell questions travel with
    // the protocol query; a second exchange for them is never needed.
    const CellSource source(terminal, cell_pixels);
    const auto detected = detect_protocol(terminal, backend, source.ask(), timeout, patience, start);
    if (!detected) return std::unexpected(detected.error());
    auto cell = source.cell(detected->cell);
    if (!cell) return std::unexpected(cell.error());
    return RasterSupport{detected->kind, *cell};
  });
}

// Asks both protocols in a single exchange, so a slow terminal costs one wait, then gives each
// protocol its own result.
RasterAnswers probe_each(const Terminal& terminal, std::optional<CellPixels> cell_pixels,
                         std::chrono::nanoseconds timeout, Patience patience, StartQueries start) {
  // An advertised protocol whose cell could not be learned stays advertised.
  struct Heard {
    GraphicsAnswers answers;
    std::optional<IoError> no_cell;
  };
  auto both = under_lifecycle_lock<Heard>([&]() -> std::expected<Heard, IoError> {
    const CellSource source(terminal, cell_pixels);
    auto answers = graphics_exchange(terminal, true, true, source.ask(), timeout, patience, start);
    if (!answers) return std::unexpected(answers.error());
    Heard heard{*answers, std::nullopt};
    if (answers->kitty || answers->sixel) {
      auto cell = source.cell(answers->cell);
      if (cell) {
        // The resolved cell replaces the raw reply. The lambda below depends on this: a found
        // protocol without no_cell means this optional is set, wherever the size came from.
        heard.answers.cell.cell = *cell;
      } else {
        heard.no_cell = cell.error();
      }
    }
    return heard;
  });
  // With no usable exchange both protocols report the same error.
  if (!both) return {std::unexpected(both.error()), std::unexpected(both.error())};
  const auto answer = [&](bool found, RasterBackend backend) -> std::expected<RasterSupport, IoError> {
    if (found) {
      if (both->no_cell) return std::unexpected(*both->no_cell);
      const CellPixels cell = *both->answers.cell.cell;
      return backend == RasterBackend::Kitty ? RasterSupport::kitty(cell) : RasterSupport::sixel(cell);
    }
    // If Kitty answered and the terminal then went silent, Kitty gets its support while Sixel gets
    // TimedOut here, not Unsupported, since it was not denied.
    if (both->answers.gave_up) return std::unexpected(IoError(IoError::Kind::TimedOut));
    return std::unexpected(IoError::unsupported(std::string(no_protocol_message(backend))));
  };
  // The last two values are the bare findings: they stay true even where the matching result holds
  // a cell error.
  return {answer(both->answers.kitty, RasterBackend::Kitty), answer(both->answers.sixel, RasterBackend::Sixel),
          both->answers.kitty, both->answers.sixel};
}

std::expected<RasterSupport::Kind, IoError> probe_protocol(const Terminal& terminal, RasterBackend backend,
                                                           std::chrono::nanoseconds timeout, Patience patience,
                                                           StartQueries start) {
  return under_lifecycle_lock<RasterSupport::Kind>([&]() -> std::expected<RasterSupport::Kind, IoError> {
    // The cell is not asked, so a terminal with an unknown or out-of-range cell size still yields
    // its protocol.
    const auto detected = detect_protocol(terminal, backend, false, timeout, patience, start);
    if (!detected) return std::unexpected(detected.error());
    return detected->kind;
  });
}

std::expected<CellPixels, IoError> probe_cell_pixels(const Terminal& terminal, std::chrono::nanoseconds timeout,
                                                     Patience patience) {
  return under_lifecycle_lock<CellPixels>([&] { return measure_cell(terminal, timeout, patience); });
}

std::expected<void, IoError> ask_start_queries(const Terminal& terminal, StartQueries start, Patience patience) {
  // Checked before the lock, so with nothing to ask, or with the answers already held, this
  // succeeds even while input is managed.
  if (!start.any() ||
      start_answers::holds(terminal.input_fd(), start.cursor_position, start.keyboard_flags, start.cluster_widths,
                           !start.modes.empty())) {
    return {};
  }
  return under_lifecycle_lock<void>([&] {
    // The query is empty and the callback ignores its bytes: the questions travel in `start`, and
    // their answers are kept for later instead of being returned.
    return probe_console::exchange(terminal, "", kStartQueryTimeout, [](std::uint8_t) {}, patience, start);
  });
}

std::expected<ClusterWidths, IoError> probe_cluster_widths(const Terminal& terminal, std::chrono::nanoseconds timeout,
                                                           Patience patience, std::span<const ModeQuery> modes) {
  // Widths already held are returned without the lock or an exchange, so this path works while
  // input is managed, and `modes` is then not asked.
  if (auto held = start_answers::take_cluster_widths(terminal.input_fd())) return *held;
  return under_lifecycle_lock<ClusterWidths>([&]() -> std::expected<ClusterWidths, IoError> {
    StartQueries asked;
    asked.cluster_widths = true;
    asked.modes = modes;
    auto outcome = probe_console::exchange(terminal, "", timeout, [](std::uint8_t) {}, patience, asked);
    if (!outcome) return std::unexpected(outcome.error());
    // The exchange reports only success or failure; the widths come from start_answers. If it
    // completed without leaving any, the caller gets default widths, not an error.
    return start_answers::take_cluster_widths(terminal.input_fd()).value_or(ClusterWidths{});
  });
}

}  // namespace probe_detail

bool CellPixels::is_valid() const {
  // Zero fails the lower bounds. The area rule bites on long shapes: 1024x64 is exactly 65536 and
  // passes, 1024x65 is 66560 and fails.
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

// A given size is only range-checked and the terminal is left alone; without one, the probe's
// error is wrapped in the advice to set the size by hand.
std::expected<CellPixels, IoError> CellPixels::resolve(std::optional<CellPixels> given) {
  if (given) return create(given->width, given->height);
  auto measured = probe(std::chrono::milliseconds(500));
  if (!measured) return std::unexpected(automatic_cell_pixels_error(measured.error()));
  return create(measured->width, measured->height);
}

// Runs no exchange and takes no lifecycle lock. The quotients are truncated, so a window that is
// no whole multiple of its grid still gives a size.
std::optional<CellPixels> CellPixels::os_metrics() {
  // The range of the derived cell is not part of the question.
  auto m = probe_console::window_metrics(Terminal::standard());
  if (!m) return std::nullopt;
  return CellPixels{static_cast<std::uint16_t>(m->pixel_width / m->columns),
                    static_cast<std::uint16_t>(m->pixel_height / m->rows)};
}

RasterAnswers probe_each_raster(std::optional<CellPixels> cell_pixels, std::chrono::nanoseconds timeout,
                                StartQueries start) {
  return probe_detail::probe_each(Terminal::standard(), cell_pixels, timeout, {}, start);
}

std::expected<RasterSupport, IoError> RasterCapabilities::probe(RasterBackend backend,
                                                                std::optional<CellPixels> cell_pixels,
                                                                std::chrono::nanoseconds timeout,
                                                                StartQueries start) {
  return probe_detail::probe_raster(Terminal::standard(), backend, cell_pixels, timeout, {}, start);
}

std::expected<RasterSupport::Kind, IoError> RasterCapabilities::probe_protocol(RasterBackend backend,
                                                                              std::chrono::nanoseconds timeout,
                                                                              StartQueries start) {
  return probe_detail::probe_protocol(Terminal::standard(), backend, timeout, {}, start);
}

std::expected<ClusterWidths, IoError> ClusterWidths::probe(std::chrono::nanoseconds timeout) {
  return probe_detail::probe_cluster_widths(Terminal::standard(), timeout);
}

std::expected<ClusterWidths, IoError> ClusterWidths::probe(std::chrono::nanoseconds timeout,
                                                           std::span<const ModeQuery> modes) {
  return probe_detail::probe_cluster_widths(Terminal::standard(), timeout, {}, modes);
}

// Asks the terminal nothing: it hands over what start_answers has for the standard input
// descriptor.
std::optional<ModeStates> ModeStates::take() {
  return start_answers::take_mode_states(Terminal::standard().input_fd());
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
  // Taking the mutex waits out a probe in progress, so input becomes managed only once that probe
  // has stopped reading.
  TerminalInputLifecycle& state = lifecycle();
  std::lock_guard lock(state.mutex);
  if (state.poisoned) return std::unexpected(IoError(IoError::Kind::Other, std::string(kLifecyclePoisonedMessage)));
  state.managed_input = true;
  return {};
}

void end_managed_input() {
  TerminalInputLifecycle& state = lifecycle();
  std::lock_guard lock(state.mutex);
  // The flag and the held state below change under one lock. Were it released in between, a probe
  // could store fresh answers that the clearing would then wipe. Poisoning is left as it is.
  state.managed_input = false;
  // What the run wrote made the answers it did not take untrue.
  start_answers::clear();
  held_keyboard_push::drop();
}

}  // namespace vantok::render
