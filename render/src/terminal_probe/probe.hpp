#pragma once
// The probes on a given terminal, for the public entry points (standard
// input and output) and for tests (a pseudo terminal). Tests shorten the
// patience for terminals that are meant not to answer.

#include <chrono>
#include <expected>
#include <optional>

#include "terminal_probe/console.hpp"
#include "vantok/render/cluster_widths.hpp"
#include "vantok/render/raster_probe_each.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::render::probe_detail {

std::expected<RasterSupport, IoError> probe_raster(const probe_console::Terminal& terminal, RasterBackend backend,
                                                   std::optional<CellPixels> cell_pixels,
                                                   std::chrono::nanoseconds timeout,
                                                   probe_exchange::Patience patience = {}, StartQueries start = {});
std::expected<RasterSupport::Kind, IoError> probe_protocol(const probe_console::Terminal& terminal,
                                                           RasterBackend backend, std::chrono::nanoseconds timeout,
                                                           probe_exchange::Patience patience = {},
                                                           StartQueries start = {});
RasterAnswers probe_each(const probe_console::Terminal& terminal, std::optional<CellPixels> cell_pixels,
                         std::chrono::nanoseconds timeout, probe_exchange::Patience patience = {},
                         StartQueries start = {});
std::expected<CellPixels, IoError> probe_cell_pixels(const probe_console::Terminal& terminal,
                                                     std::chrono::nanoseconds timeout,
                                                     probe_exchange::Patience patience = {});

// The cluster widths a probe held for the terminal, else asked in an
// exchange of their own, with the states of `modes` asked along.
std::expected<ClusterWidths, IoError> probe_cluster_widths(const probe_console::Terminal& terminal,
                                                           std::chrono::nanoseconds timeout,
                                                           probe_exchange::Patience patience = {},
                                                           std::span<const ModeQuery> modes = {});

// The least an event loop's start waits for its answers (it waits for them
// as any probe does).
inline constexpr std::chrono::milliseconds kStartQueryTimeout{500};

// Asks an event loop's start questions in an exchange of their own, unless
// a probe answered them already; the answers are held for the start. Fails
// as a probe does (AlreadyExists once input is managed, TimedOut).
std::expected<void, IoError> ask_start_queries(const probe_console::Terminal& terminal, StartQueries start,
                                               probe_exchange::Patience patience = {});

}  // namespace vantok::render::probe_detail
