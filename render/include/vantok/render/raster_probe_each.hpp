#pragma once
// Both raster protocols asked in one exchange and answered apart, for a
// caller that reports on each (the doctor): one round trip, not two.

#include <chrono>
#include <expected>
#include <optional>

#include "vantok/render/io_error.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render {

struct RasterAnswers {
  std::expected<RasterSupport, IoError> kitty;
  std::expected<RasterSupport, IoError> sixel;
  // The terminal said it speaks the protocol, also where its cell size
  // could not be learned (the answer then fails with that error).
  bool kitty_advertised = false;
  bool sixel_advertised = false;
};

// What `RasterCapabilities::probe` with the Kitty and with the Sixel backend
// would find. A protocol the terminal left undecided when the exchange gave
// up fails with TimedOut.
RasterAnswers probe_each_raster(std::optional<CellPixels> cell_pixels, std::chrono::nanoseconds timeout,
                                StartQueries start = {});

}  // namespace vantok::render
