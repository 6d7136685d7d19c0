#pragma once
// The probes on a given terminal, for the public entry points (standard
// input and output) and for tests (a pseudo terminal). Tests shorten the
// patience for terminals that are meant not to answer.

#include <chrono>
#include <expected>
#include <optional>

#include "terminal_probe/console.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render::probe_detail {

std::expected<RasterSupport, IoError> probe_raster(const probe_console::Terminal& terminal, RasterBackend backend,
                                                   std::optional<CellPixels> cell_pixels,
                                                   std::chrono::nanoseconds timeout,
                                                   probe_exchange::Patience patience = {});
std::expected<RasterSupport::Kind, IoError> probe_protocol(const probe_console::Terminal& terminal,
                                                           RasterBackend backend, std::chrono::nanoseconds timeout,
                                                           probe_exchange::Patience patience = {});
std::expected<CellPixels, IoError> probe_cell_pixels(const probe_console::Terminal& terminal,
                                                     std::chrono::nanoseconds timeout,
                                                     probe_exchange::Patience patience = {});

}  // namespace vantok::render::probe_detail
