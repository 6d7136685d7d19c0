#pragma once
// Finds out, before the program takes over terminal input, which raster
// graphics protocol the terminal speaks and how large a cell is in pixels.
// The replies arrive on the same input an event loop reads later, so every
// probe is refused once some component manages terminal input.
//
// Every probe ends at the terminal's reply to the device attributes query it
// sends last. The time-out a probe is given is the least it waits for that
// reply: a slow terminal gets up to 4 s. A probe that gives up fails with
// TimedOut after dropping the replies still under way (3 s at most), and
// every later probe of the process on that terminal fails so at once.
// A probe made just before an event loop asks the loop's start questions in
// the same exchange (StartQueries), so that the start costs no round trip
// of its own.

#include <chrono>
#include <cstdint>
#include <expected>
#include <algorithm>
#include <optional>
#include <span>
#include <string>

#include <fmt/format.h>

#include "vantok/render/io_error.hpp"
#include "vantok/render/mode_states.hpp"
#include "vantok/render/quit_keys.hpp"

namespace vantok::render {

// Physical pixels of one character cell.
struct CellPixels {
  std::uint16_t width = 0;
  std::uint16_t height = 0;

  // 1..=1024 on each side and at most 65,536 pixels.
  bool is_valid() const;

  // The value when valid, else an Unsupported error.
  static std::expected<CellPixels, IoError> create(std::uint16_t width, std::uint16_t height);
  // Measures the cell: window metrics that divide evenly first; else the
  // `CSI 16 t` answer, the `CSI 14 t` text area over the grid, or the
  // window's pixels over the grid rounded down (a border around the cells).
  static std::expected<CellPixels, IoError> probe(std::chrono::nanoseconds timeout);
  // A given value is checked; without one the cell is measured (500 ms).
  static std::expected<CellPixels, IoError> resolve(std::optional<CellPixels> given);
  // The cell the window metrics describe (window pixels divided by columns
  // and rows, when all are non-zero and divide exactly); no range check.
  static std::optional<CellPixels> os_metrics();

  friend bool operator==(const CellPixels&, const CellPixels&) = default;
};

// The questions an event loop's start asks: where the cursor is (an inline
// viewport starts there) and which keyboard protocol flags are in force,
// with the loop's flags pushed and confirmed along
// (RenderBuilder::start_queries tells them); an overlay session's start
// asks how the terminal lays out emoji clusters (cluster_widths.hpp) and
// what its modes are, to put them back at the end (mode_states.hpp). A
// probe given them asks them too, and the next start on that terminal takes its answers, once, instead
// of asking; answers nobody took are dropped when managed input ends.
struct StartQueries {
  bool cursor_position = false;
  bool keyboard_flags = false;
  bool cluster_widths = false;
  // The loop runs on the alternate screen, whose keyboard flags a terminal
  // keeps apart from the main screen's: the push is made there.
  bool alt_screen = false;
  // Modes whose state is asked (DECRQM); the list outlives the probe.
  std::span<const ModeQuery> modes{};
  // No question: the keys the run that follows ends on, which end the wait
  // for a terminal that has not answered yet.
  QuitKeys quit_keys{};
  bool any() const { return cursor_position || keyboard_flags || cluster_widths || !modes.empty(); }
  friend bool operator==(const StartQueries& a, const StartQueries& b) {
    return a.cursor_position == b.cursor_position && a.keyboard_flags == b.keyboard_flags &&
           a.cluster_widths == b.cluster_widths && a.alt_screen == b.alt_screen &&
           std::ranges::equal(a.modes, b.modes) && a.quit_keys == b.quit_keys;
  }
};

// The protocol a caller asks for.
enum class RasterBackend : std::uint8_t { Auto = 0, Sixel = 1, Kitty = 2 };

// What a successful probe found.
struct RasterSupport {
  enum class Kind : std::uint8_t { Kitty = 0, Sixel = 1 };
  Kind kind = Kind::Kitty;
  CellPixels cell_pixels;

  static RasterSupport kitty(CellPixels cell) { return {Kind::Kitty, cell}; }
  static RasterSupport sixel(CellPixels cell) { return {Kind::Sixel, cell}; }
  friend bool operator==(const RasterSupport&, const RasterSupport&) = default;
};

// The capabilities a renderer declares for its Sixel output.
struct RasterCapabilities {
  std::optional<CellPixels> cell_pixels;
  bool sixel_supported = false;
  bool non_scrolling_verified = false;
  bool inline_sixel_verified = false;
  bool erase_palette_verified = false;

  // Asks the terminal for the Kitty graphics protocol and/or Sixel; Kitty wins
  // when both answer. Cell pixels are measured when not given: by the window
  // metrics, else by a question asked in the same exchange. `start`: the
  // questions of the event loop that follows, asked along.
  static std::expected<RasterSupport, IoError> probe(RasterBackend backend, std::optional<CellPixels> cell_pixels,
                                                     std::chrono::nanoseconds timeout, StartQueries start = {});
  // The protocol half of `probe` alone: the same questions and answers, no
  // cell measured.
  static std::expected<RasterSupport::Kind, IoError> probe_protocol(RasterBackend backend,
                                                                   std::chrono::nanoseconds timeout,
                                                                   StartQueries start = {});

  friend bool operator==(const RasterCapabilities&, const RasterCapabilities&) = default;
};

// What the entered terminal delivers; filled by the event loop.
struct InputCapabilities {
  bool key_releases = false;
  bool focus_events = false;
  friend bool operator==(const InputCapabilities&, const InputCapabilities&) = default;
};

// "InputCapabilities { key_releases: true, focus_events: false }"; the
// alternate form puts one field per line.
std::string debug_string(const InputCapabilities& caps, bool alternate = false);

// Declares that terminal input is managed from now on, until
// `end_managed_input`: every probe meanwhile fails with AlreadyExists.
// Idempotent.
std::expected<void, IoError> begin_managed_input();
// Gives terminal input back when its manager (an event-loop run) ends, so
// that a later component of the process may probe again.
void end_managed_input();

// Keys a probe read from the terminal on `fd` while it waited for replies,
// taken once. The terminal layer's own reads hand them on first by
// themselves; a component that reads the terminal directly takes them here.
std::string take_keys_read_by_probe(int fd);

// The Unsupported messages of the probe and of the cell-size rules.
inline constexpr std::string_view kManagedInputMessage = "terminal probing must precede managed input initialization";
inline constexpr std::string_view kLifecyclePoisonedMessage = "terminal input lifecycle lock poisoned";

}  // namespace vantok::render

template <>
struct fmt::formatter<vantok::render::InputCapabilities> {
  bool alternate = false;
  constexpr auto parse(fmt::format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '#') {
      alternate = true;
      ++it;
    }
    return it;
  }
  auto format(const vantok::render::InputCapabilities& caps, fmt::format_context& ctx) const {
    auto text = vantok::render::debug_string(caps, alternate);
    return std::copy(text.begin(), text.end(), ctx.out());
  }
};
