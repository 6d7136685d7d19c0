#pragma once
// The doctor's description of the terminal it runs in: the environment half
// detected here, the graphics half filled by the probes.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/environment.hpp"
#include "vantok/render/terminal.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::playground::doctor {

using render::CellPixels;
using render::RasterSupport;
using render::WindowSize;

enum class RasterStatus : std::uint8_t { Unprobed = 0, UnicodeOnly = 1, Sixel = 2, Kitty = 3, KittyAndSixel = 4 };
// How many cells the ambiguous-width box characters occupy.
enum class AmbiguousWidth : std::uint8_t { Unconfirmed = 0, OneCell = 1, TwoCells = 2 };
// Synchronized output (DEC private mode 2026).
enum class SyncUpdate : std::uint8_t { Unconfirmed = 0, SyncSupported = 1, SyncUnsupported = 2, NotAdvertised = 3 };

std::string_view display_name(RasterStatus status);

struct TerminalProfile {
  std::string term;
  std::string terminal_name;
  std::string shell;
  std::optional<std::string> multiplexer;
  std::uint16_t columns = 100;
  std::uint16_t rows = 28;
  std::optional<CellPixels> cell_pixels;
  std::optional<RasterSupport> preferred_raster;
  std::optional<RasterSupport> kitty_raster;
  std::optional<RasterSupport> sixel_raster;
  AmbiguousWidth ambiguous_width = AmbiguousWidth::Unconfirmed;
  SyncUpdate sync_update = SyncUpdate::Unconfirmed;
  bool truecolor = false;
  RasterStatus raster_status = RasterStatus::Unprobed;
  // The probes that gave up waiting for the terminal: their protocol is
  // unknown, not missing.
  bool kitty_timed_out = false;
  bool sixel_timed_out = false;
  // The protocols the terminal advertised while its cell size could not be
  // learned: there, but no picture can be sized for them.
  bool kitty_without_cell = false;
  bool sixel_without_cell = false;

  // From the process environment and the terminal's window.
  static TerminalProfile detect();
  static TerminalProfile detect(const Environment& env, const std::expected<WindowSize, IoError>& window);
};

// The cell size the window metrics describe: all four numbers non-zero and
// the pixels whole multiples of the grid.
std::optional<CellPixels> cell_pixels_from(const WindowSize& window);

// Standard input and output are terminals and `term` is not "dumb".
bool is_interactive_terminal(std::string_view term);
bool is_interactive_terminal(std::string_view term, bool stdio_terminals);

}  // namespace vantok::playground::doctor
