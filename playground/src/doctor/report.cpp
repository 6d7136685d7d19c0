/*
 * Turns a finished TerminalProfile into text, without querying the terminal or printing anything.
 * The graphics wording starts from raster_status and is then corrected by the timeout and
 * missing-cell flags; the mark chosen along with it goes to the readiness list. The notes are
 * worked out separately from the same profile, and their section appears only when there is at
 * least one. doctor_report collects everything as lines and joins them at the end.
 */
#include "doctor/report.hpp"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "program/experience_table.hpp"

namespace vantok::playground::doctor {
namespace {

// The box character takes three bytes in UTF-8, so it is appended as a string, and the result is
// 183 bytes long for 61 characters.
std::string rule() {
  std::string r;
  for (int i = 0; i < 61; ++i) r += "─";
  return r;
}

// The fields point at string literals, which live as long as the program, so copies stay valid.
// Text built at run time would need an owner that outlives this struct.
struct GraphicsTexts {
  const char* kitty;
  const char* sixel;
  const char* status;
  const char* mark;
};

constexpr const char* kUnconfirmed = "? Unconfirmed (non-TTY or timed out)";
constexpr const char* kSupported = "✓ Supported";

GraphicsTexts status_texts(RasterStatus status) {
  constexpr const char* kNotAdvertised = "✗ Not advertised";
  constexpr const char* kNeeds = "✗ Needs Kitty or Sixel terminal (e.g. Ghostty, Kitty, WezTerm, Windows Terminal 1.22+)";
  // The switch has no default, which lets a compiler warn about a new enumerator; the return after
  // it covers values outside the enumeration.
  switch (status) {
    case RasterStatus::Unprobed: return {kUnconfirmed, kUnconfirmed, kNeeds, "·"};
    case RasterStatus::UnicodeOnly: return {kNotAdvertised, kNotAdvertised, kNeeds, "·"};
    case RasterStatus::Sixel: return {kNotAdvertised, kSupported, "✓ Ready (Sixel)", "✓"};
    case RasterStatus::Kitty: return {kSupported, kNotAdvertised, "✓ Ready (Kitty)", "✓"};
    case RasterStatus::KittyAndSixel:
      return {kSupported, kSupported, "✓ Ready (Kitty + Sixel · switchable via --backend / 'b')", "✓"};
  }
  return {kUnconfirmed, kUnconfirmed, kNeeds, "·"};
}

// A probe that gave up says nothing about its protocol: the terminal was
// too slow to tell, and may well have it.
GraphicsTexts graphics_texts(const TerminalProfile& p) {
  GraphicsTexts texts = status_texts(p.raster_status);
  const bool found = p.raster_status != RasterStatus::Unprobed && p.raster_status != RasterStatus::UnicodeOnly;
  // The flags correct the wording taken from the status. With Kitty found and Sixel timed out, the
  // status is Kitty and its text calls Sixel not advertised; this step turns that into
  // unconfirmed, while the overall line stays "Ready (Kitty)" because `found` is true.
  if (p.kitty_timed_out && !p.kitty_raster) texts.kitty = kUnconfirmed;
  if (p.sixel_timed_out && !p.sixel_raster) texts.sixel = kUnconfirmed;
  if ((p.kitty_timed_out || p.sixel_timed_out) && !found) texts.status = kUnconfirmed;
  // An advertised protocol is there; what is missing is the size of a cell.
  if (p.kitty_without_cell) texts.kitty = kSupported;
  // Both flags of a protocol can be set at once, when it is advertised but the query for its cell
  // size timed out. These assignments come after the timeout ones so that the advertisement wins.
  if (p.sixel_without_cell) texts.sixel = kSupported;
  // The mark is left at "·": a protocol without a cell size does not make the image experiences
  // ready.
  if ((p.kitty_without_cell || p.sixel_without_cell) && !found) {
    texts.status = "✗ Cell size unknown (no window pixels, no CSI 16 t / 14 t reply)";
  }
  return texts;
}

const char* sync_text(SyncUpdate s) {
  switch (s) {
    case SyncUpdate::Unconfirmed: return "? Unconfirmed";
    case SyncUpdate::SyncSupported: return "✓ Supported (DEC 2026)";
    case SyncUpdate::SyncUnsupported: return "✗ Unsupported (DEC 2026)";
    case SyncUpdate::NotAdvertised: return "· Not advertised (no DECRPM reply)";
  }
  return "? Unconfirmed";
}

const char* ambiguous_text(AmbiguousWidth w) {
  switch (w) {
    case AmbiguousWidth::Unconfirmed: return "? Unconfirmed";
    case AmbiguousWidth::OneCell: return "✓ 1 cell (standard)";
    case AmbiguousWidth::TwoCells: return "⚠ 2 cells (wide — may shift borders)";
  }
  return "? Unconfirmed";
}

// `advice` lands after a semicolon and before the final period, so pass a lowercase clause without
// closing punctuation.
std::string decoder_note(std::string_view advice) {
  return fmt::format(
      "iTerm2's Sixel decoder ignores P2=1 transparency and fills unset pixels with opaque white, leaving white "
      "boxes and hollow trails in transparent overlays like vantok pet --backend sixel; {}.",
      advice);
}

}  // namespace

std::vector<std::string> terminal_notes(const TerminalProfile& p) {
  std::vector<std::string> notes;
  if (p.ambiguous_width == AmbiguousWidth::TwoCells) {
    notes.emplace_back(
        "Ambiguous-width chars (│, ─, ▀) measured 2 cells wide; disable 'Treat ambiguous-width characters as double "
        "width' in terminal settings to prevent border overlap.");
  }
  // Names are matched exactly as detection produced them. WezTerm gets this note only when both
  // protocols were found, since with one there is nothing to compare.
  if (p.terminal_name == "WezTerm" && p.raster_status == RasterStatus::KittyAndSixel) {
    notes.emplace_back("WezTerm advertises both Kitty and Sixel; press 'b' or run --backend kitty|sixel to compare.");
  } else if (p.terminal_name == "iTerm.app") {
    switch (p.raster_status) {
      case RasterStatus::Sixel:
        notes.push_back(decoder_note("transparent Sixel overlays cannot blend with the terminal background on iTerm2"));
        break;
      case RasterStatus::Kitty:
        notes.emplace_back(
            "iTerm2 translates Kitty onto its native inline image grid; Retina multi-block c/r sizing may overlap "
            "adjacent borders.");
        break;
      case RasterStatus::KittyAndSixel:
        notes.emplace_back(
            "iTerm2 translates Kitty onto its native inline image grid (Retina multi-block c/r sizing may overlap "
            "borders); press 'b' or run --backend sixel to compare Sixel.");
        notes.push_back(decoder_note("use Kitty (--backend kitty / auto) for transparent overlays"));
        break;
      // Unprobed and UnicodeOnly add nothing, as the iTerm2 notes all concern a protocol that was
      // found.
      default: break;
    }
  }
  if (p.multiplexer) {
    notes.push_back(fmt::format(
        "Running inside {}: graphics passthrough, cell pixel queries, and Mode 2026 depend on multiplexer "
        "configuration.",
        *p.multiplexer));
  }
  // Only a definite refusal earns a note. Unconfirmed and NotAdvertised stay silent here and show
  // only in the "Sync Update" line of the report.
  if (p.sync_update == SyncUpdate::SyncUnsupported) {
    notes.emplace_back("Synchronized Output (DEC Mode 2026) is not supported; fast animations may tear.");
  }
  if (!p.truecolor) {
    notes.emplace_back("TrueColor was not detected via env; set COLORTERM=truecolor if your terminal supports 24-bit RGB.");
  }
  return notes;
}

std::vector<std::string> readiness_lines(std::string_view images_mark) {
  std::vector<std::string> lines;
  // The outer loop sets the order of the groups: cells, then Kitty or Sixel, then both kinds.
  // Inside a group the order of kExperiences holds, and an experience without readiness data is
  // left out.
  for (const Graphics needs : {Graphics::Cells, Graphics::KittyOrSixel, Graphics::CellsAndImages}) {
    for (const Experience& e : kExperiences) {
      if (!e.readiness || e.readiness->needs != needs) continue;
      // Only the KittyOrSixel group depends on the probe's result. CellsAndImages entries are
      // ticked and labelled "Universal" whatever `images_mark` says.
      const bool images = needs == Graphics::KittyOrSixel;
      lines.push_back(fmt::format("  {} vantok {:<11}({} · {})", images ? images_mark : "✓", e.command(),
                                  e.readiness->drawn_with, images ? "Kitty/Sixel" : "Universal"));
    }
  }
  return lines;
}

std::string doctor_report(const TerminalProfile& p) {
  const GraphicsTexts g = graphics_texts(p);
  const std::string cell = p.cell_pixels ? fmt::format("{}×{} px", p.cell_pixels->width, p.cell_pixels->height)
                                         : std::string("unavailable");
  std::vector<std::string> lines = {
      "vantok doctor · Terminal Graphics & Capability Report",
      rule(),
      fmt::format("Terminal       : {} ({}) · {}×{} cells", p.terminal_name, p.term, p.columns, p.rows),
      fmt::format("Cell Pixels    : {}", cell),
      fmt::format("Color Depth    : {}", p.truecolor ? "TrueColor (24-bit RGB)"
                                                      : "256-color / unverified (set COLORTERM=truecolor if supported)"),
      fmt::format("Multiplexer    : {}", p.multiplexer.value_or("none")),
      fmt::format("Shell          : {}", p.shell),
      fmt::format("Kitty Graphics : {}", g.kitty),
      fmt::format("Sixel Graphics : {}", g.sixel),
      fmt::format("Sync Update    : {}", sync_text(p.sync_update)),
      fmt::format("Ambiguous Width: {}", ambiguous_text(p.ambiguous_width)),
      fmt::format("Raster Status  : {}", g.status),
      rule(),
      "Experience Readiness:",
  };
  // readiness_lines returns a temporary vector, so its strings can be moved out instead of copied.
  std::ranges::move(readiness_lines(g.mark), std::back_inserter(lines));
  const auto notes = terminal_notes(p);
  if (!notes.empty()) {
    lines.push_back(rule());
    lines.emplace_back("Terminal Notes:");
    for (const auto& n : notes) lines.push_back("  ! " + n);
  }
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace vantok::playground::doctor
