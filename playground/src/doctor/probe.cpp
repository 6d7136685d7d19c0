/*
 * Fills the graphics fields of a TerminalProfile from the answers of the GraphicsProbes handed in.
 * The thorough path asks for Kitty, then Sixel, and queries the cell size by itself when none is
 * known yet. The quick path makes one Auto query and records a single protocol. In both, a
 * non-interactive terminal gets its profile back untouched. The overloads without a profile detect
 * one first, then hand it on with the system probes.
 */
#include "doctor/probe.hpp"

namespace vantok::playground::doctor {
namespace {

enum class Outcome { Found, TimedOut, Failed };

Outcome outcome_of(const std::expected<RasterSupport, IoError>& r) {
  if (r) return Outcome::Found;
  return r.error().kind() == IoError::Kind::TimedOut ? Outcome::TimedOut : Outcome::Failed;
}

// UnicodeOnly needs two outright failures. A timeout beside a failure stays Unprobed, because the
// silent protocol may still exist.
RasterStatus status_of(Outcome kitty, Outcome sixel) {
  if (kitty == Outcome::Found) return sixel == Outcome::Found ? RasterStatus::KittyAndSixel : RasterStatus::Kitty;
  if (sixel == Outcome::Found) return RasterStatus::Sixel;
  if (kitty == Outcome::Failed && sixel == Outcome::Failed) return RasterStatus::UnicodeOnly;
  return RasterStatus::Unprobed;
}

}  // namespace

TerminalProfile probe_terminal_profile(TerminalProfile p, bool interactive, const GraphicsProbes& probes) {
  if (!interactive) return p;
  const ProtocolAnswer kitty_answer = probes.raster(render::RasterBackend::Kitty, kDoctorProbeTimeout);
  const auto& kitty = kitty_answer.found;
  if (kitty) {
    p.cell_pixels = kitty->cell_pixels;
    p.kitty_raster = *kitty;
  }
  const ProtocolAnswer sixel_answer = probes.raster(render::RasterBackend::Sixel, kDoctorProbeTimeout);
  const auto& sixel = sixel_answer.found;
  if (sixel) {
    // Kitty's cell size replaces the one from the window, whereas Sixel's only fills a gap.
    if (!p.cell_pixels) p.cell_pixels = sixel->cell_pixels;
    p.sixel_raster = *sixel;
  }
  p.kitty_without_cell = kitty_answer.advertised && !kitty;
  p.sixel_without_cell = sixel_answer.advertised && !sixel;
  p.preferred_raster = p.kitty_raster ? p.kitty_raster : p.sixel_raster;
  const Outcome k = outcome_of(kitty);
  const Outcome s = outcome_of(sixel);
  // After two timeouts the separate cell query is skipped: it could wait another 250 ms on a
  // terminal that has not answered.
  const bool both_timed_out = k == Outcome::TimedOut && s == Outcome::TimedOut;
  if (!both_timed_out && !p.cell_pixels) {
    if (auto cell = probes.cell_pixels(kDoctorProbeTimeout)) p.cell_pixels = *cell;
  }
  p.raster_status = status_of(k, s);
  p.kitty_timed_out = k == Outcome::TimedOut;
  p.sixel_timed_out = s == Outcome::TimedOut;
  p.ambiguous_width = AmbiguousWidth::Unconfirmed;
  p.sync_update = SyncUpdate::Unconfirmed;
  return p;
}

TerminalProfile probe_graphics_support(TerminalProfile p, bool interactive, const GraphicsProbes& probes,
                                       std::chrono::nanoseconds timeout) {
  if (!interactive) return p;
  const auto found = probes.raster(render::RasterBackend::Auto, timeout).found;
  if (found) {
    if (found->kind == RasterSupport::Kind::Kitty) {
      p.kitty_raster = *found;
      p.raster_status = RasterStatus::Kitty;
    } else {
      p.sixel_raster = *found;
      p.raster_status = RasterStatus::Sixel;
    }
    p.preferred_raster = *found;
    p.cell_pixels = found->cell_pixels;
  } else if (found.error().kind() == IoError::Kind::Unsupported) {
    p.raster_status = RasterStatus::UnicodeOnly;
  } else if (found.error().kind() == IoError::Kind::TimedOut) {
    // One Auto query stood for both protocols, so its timeout leaves both unknown; raster_status
    // keeps the value it came in with.
    p.kitty_timed_out = p.sixel_timed_out = true;
  }
  return p;
}

TerminalProfile probe_terminal_profile() {
  TerminalProfile detected = TerminalProfile::detect();
  // Must come before the return below, which moves `detected` and its `term` away.
  const bool interactive = is_interactive_terminal(detected.term);
  return probe_terminal_profile(std::move(detected), interactive, GraphicsProbes::system());
}

TerminalProfile probe_graphics_support(std::chrono::nanoseconds timeout, render::StartQueries start) {
  TerminalProfile detected = TerminalProfile::detect();
  const bool interactive = is_interactive_terminal(detected.term);
  return probe_graphics_support(std::move(detected), interactive, GraphicsProbes::system(start), timeout);
}

}  // namespace vantok::playground::doctor
