#pragma once
// The probes on a given terminal, for the public entry points (standard
// input and output) and for tests (a pseudo terminal).

#include <chrono>
#include <expected>
#include <optional>

#include "terminal_probe/console.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render::probe_detail {

std::expected<RasterSupport, IoError> probe_raster(const probe_console::Terminal& terminal, RasterBackend backend,
                                                   std::optional<CellPixels> cell_pixels,
                                                   std::chrono::nanoseconds timeout,
                                                   std::chrono::nanoseconds grace = probe_console::kLateReplyGrace);
std::expected<RasterSupport::Kind, IoError> probe_protocol(const probe_console::Terminal& terminal,
                                                           RasterBackend backend, std::chrono::nanoseconds timeout);
std::expected<CellPixels, IoError> probe_cell_pixels(const probe_console::Terminal& terminal,
                                                     std::chrono::nanoseconds timeout);

}  // namespace vantok::render::probe_detail
