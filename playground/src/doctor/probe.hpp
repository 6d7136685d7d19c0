#pragma once
// Fills the graphics half of a terminal profile by asking the terminal
// which raster protocols it speaks and how large its cells are. Runs before
// any event loop manages terminal input.

#include <chrono>
#include <expected>
#include <functional>

#include "doctor/profile.hpp"

namespace vantok::playground::doctor {

// One protocol's answer. A terminal may advertise a protocol and tell no
// cell size: `found` then fails with the cell's error.
struct ProtocolAnswer {
  std::expected<RasterSupport, IoError> found;
  bool advertised = false;
};

// The terminal queries, injectable so that the outcome rules can be tested
// without a terminal.
struct GraphicsProbes {
  std::function<ProtocolAnswer(render::RasterBackend, std::chrono::nanoseconds)> raster;
  std::function<std::expected<CellPixels, IoError>(std::chrono::nanoseconds)> cell_pixels;

  // The rendering core's probes; each asks the `start` questions of the
  // event loop that follows along (one round trip for both).
  static GraphicsProbes system(render::StartQueries start = {});
};

inline constexpr std::chrono::milliseconds kDoctorProbeTimeout{250};

// The deadline a terminal query gets: `asked`, unless a test gave every
// probe of the process another one.
std::chrono::nanoseconds probe_deadline(std::chrono::nanoseconds asked);

// The doctor's thorough probe: Kitty and Sixel answered separately.
TerminalProfile probe_terminal_profile(TerminalProfile detected, bool interactive, const GraphicsProbes& probes);
TerminalProfile probe_terminal_profile();

// The launcher's quick probe: one automatic query.
TerminalProfile probe_graphics_support(TerminalProfile detected, bool interactive, const GraphicsProbes& probes,
                                       std::chrono::nanoseconds timeout);
TerminalProfile probe_graphics_support(std::chrono::nanoseconds timeout, render::StartQueries start = {});

}  // namespace vantok::playground::doctor
