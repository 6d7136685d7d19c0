/*
 * Checks the report and the lab's drawing without a terminal. A fixed profile goes through the
 * report formatter and the text is compared with one built here. Then a single lab draws each
 * pattern at three sizes into memory buffers, and titles, glyphs, colours and the difference from
 * the previous pattern are read back from the cells. A failed check panics, while drawing and
 * output errors come back as a Result.
 */
#include "doctor/headless.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "doctor/lab.hpp"
#include "doctor/patterns.hpp"
#include "doctor/report.hpp"
#include "common/frame_text.hpp"
#include "vantok/render/chunk.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::playground::doctor {
namespace {

// Fixed values keep the result independent of the machine. expected_report_lines spells out the
// same name, size and shell, so a change here needs one there; it also relies on the defaults of
// the fields not set here.
TerminalProfile headless_profile() {
  TerminalProfile p;
  p.term = "xterm-256color";
  p.terminal_name = "Unknown";
  p.shell = "shell";
  p.columns = 100;
  p.rows = 28;
  p.truecolor = true;
  return p;
}

// The report of the headless profile, line by line.
std::vector<std::string> expected_report_lines() {
  std::string rule;
  // The character takes three bytes in UTF-8, so it is appended as a string 61 times.
  for (int i = 0; i < 61; ++i) rule += "─";
  constexpr std::string_view kUnconfirmed = "? Unconfirmed (non-TTY or timed out)";
  std::vector<std::string> lines = {
      "vantok doctor · Terminal Graphics & Capability Report",
      rule,
      "Terminal       : Unknown (xterm-256color) · 100×28 cells",
      "Cell Pixels    : unavailable",
      "Color Depth    : TrueColor (24-bit RGB)",
      "Multiplexer    : none",
      "Shell          : shell",
      fmt::format("Kitty Graphics : {}", kUnconfirmed),
      fmt::format("Sixel Graphics : {}", kUnconfirmed),
      "Sync Update    : ? Unconfirmed",
      "Ambiguous Width: ? Unconfirmed",
      "Raster Status  : ✗ Needs Kitty or Sixel terminal (e.g. Ghostty, Kitty, WezTerm, Windows Terminal 1.22+)",
      rule,
      "Experience Readiness:",
  };
  // Nothing is probed: those that need images are not ready.
  std::ranges::move(readiness_lines("·"), std::back_inserter(lines));
  return lines;
}

void check_report(const std::string& report) {
  if (report.find("vantok doctor") == std::string::npos) panic("assertion failed: report.contains(\"vantok doctor\")");
  if (report.find("vantok voxel") == std::string::npos) panic("assertion failed: report.contains(\"vantok voxel\")");
  std::string expected;
  // Every line, the last one too, ends in a newline, so a report without the final one fails.
  for (const std::string& line : expected_report_lines()) expected += line + "\n";
  if (report == expected) return;
  std::size_t line = 1;
  std::size_t at = 0;
  while (at < report.size() && at < expected.size() && report[at] == expected[at]) {
    if (report[at] == '\n') ++line;
    ++at;
  }
  panic("assertion `left == right` failed: report line {}\n  left: {:?}\n right: {:?}", line, report, expected);
}

std::string row_of(const render::Buffer& buffer, std::uint16_t x, std::uint16_t y, std::uint16_t width) {
  return row_text(buffer.cells().subspan(buffer.index_of(x, y), width));
}

// A glyph other than the panel's blank inside the frame.
bool shows_glyphs(const render::Buffer& buffer, const render::Rect& panel) {
  // Leaves out the frame: a panel at row 4 with height 19 is read from row 5 to row 21.
  for (std::uint16_t y = panel.y + 1; y + 1 < panel.y + panel.height; ++y) {
    for (std::uint16_t x = panel.x + 1; x + 1 < panel.x + panel.width; ++x) {
      const std::string s = buffer.cell(x, y).content.symbol_text();
      if (!s.empty() && s != " ") return true;
    }
  }
  return false;
}

// The styled cells inside the panel's frame.
std::vector<render::Stylized> panel_picture(const render::Buffer& buffer, const render::Rect& panel) {
  std::vector<render::Stylized> cells;
  for (std::uint16_t y = panel.y + 1; y + 1 < panel.y + panel.height; ++y) {
    for (std::uint16_t x = panel.x + 1; x + 1 < panel.x + panel.width; ++x) cells.push_back(buffer.cell(x, y).content);
  }
  return cells;
}

// Every pattern is a picture of several colours (4 or more in each panel and
// size): one flat paint on the panel's background gives two.
constexpr std::size_t kMinPatternColours = 3;

std::size_t panel_colour_count(const std::vector<render::Stylized>& picture) {
  std::vector<std::optional<render::Color>> colours;
  for (const render::Stylized& cell : picture) {
    // Both colours of a cell count, even the foreground of a blank one, and an unset colour is a
    // value of its own.
    for (const auto& colour : {cell.style.foreground(), cell.style.background()}) {
      if (std::ranges::find(colours, colour) == colours.end()) colours.push_back(colour);
    }
  }
  return colours.size();
}

void check_pattern_picture(const std::vector<render::Stylized>& picture, std::string_view title, int pattern,
                           const render::Buffer& buffer) {
  if (const std::size_t n = panel_colour_count(picture); n < kMinPatternColours) {
    panic("assertion failed: panel \"{}\" shows pattern {} in {} colours at {}x{} (at least {})", title, pattern, n,
          buffer.width(), buffer.height(), kMinPatternColours);
  }
}

void check_lab_frame(const render::Buffer& buffer, int pattern, std::string_view raster_title) {
  // The layout comes from the function the lab draws with, so this checks what the panels hold,
  // not where they lie.
  const std::array<render::Rect, 4> panels = lab_panels(buffer.width(), buffer.height());
  const std::array<std::string_view, 4> titles = {"Braille 2×4", "HalfBlock 1×2", "Quadrant 2×2", raster_title};
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const render::Rect& panel = panels[i];
    // The length is in bytes, as in draw_panel_frame. At 40x12 a panel is 18 wide: " HalfBlock 1×2
    // " has 16 bytes and 18 > 18 fails, so its title may be missing, while " Braille 2×4 " with 14
    // must be there.
    const std::string label = fmt::format(" {} ", titles[i]);
    // Titles longer than the panel are left out by design.
    if (panel.width > label.size() + 2 && row_of(buffer, panel.x, panel.y, panel.width).find(label) == std::string::npos) {
      panic("assertion failed: panel title \"{}\" shown at {}x{}, pattern {}", titles[i], buffer.width(),
            buffer.height(), pattern);
    }
    // The fourth panel holds help text here, not a pattern, so only its title is checked.
    if (i < 3 && !shows_glyphs(buffer, panel)) {
      panic("assertion failed: panel \"{}\" shows pattern {} at {}x{}", titles[i], pattern, buffer.width(),
            buffer.height());
    }
    if (i < 3) check_pattern_picture(panel_picture(buffer, panel), titles[i], pattern, buffer);
  }
}

}  // namespace

Result run_headless_check(const HeadlessSeams& seams) {
  const TerminalProfile profile = headless_profile();
  check_report(seams.report ? seams.report(profile) : doctor_report(profile));

  DoctorLab lab(profile, std::nullopt);
  // 110 columns give four panels in a row; 72 and 40 give two rows of two.
  constexpr std::array<render::Size, 3> kSizes = {{{110, 24}, {72, 20}, {40, 12}}};
  // Each size's half-block panel as the previous pattern left it.
  std::array<std::vector<render::Stylized>, kSizes.size()> previous;
  for (int pattern = 0; pattern < kPatternCount; ++pattern) {
    lab.set_pattern(pattern);
    // All patterns are drawn at the same time value, so a difference between two pictures does not
    // come from movement.
    lab.set_time(1.25f);
    for (std::size_t s = 0; s < kSizes.size(); ++s) {
      render::Buffer buffer(kSizes[s].width, kSizes[s].height);
      render::Chunk chunk(buffer);
      if (auto drawn = lab.draw(chunk); !drawn) return std::unexpected(std::move(drawn.error()));
      // The seam runs before the checks, so they see what it changed.
      if (seams.frame) seams.frame(buffer);
      check_lab_frame(buffer, pattern, "Native Raster");
      std::vector<render::Stylized> picture = panel_picture(buffer, lab_panels(buffer.width(), buffer.height())[1]);
      // Each pattern is compared with the one before it at the same size; pattern 0 has none.
      if (pattern > 0 && picture == previous[s]) {
        panic("assertion failed: pattern {} draws the same picture as pattern {} at {}x{}", pattern, pattern - 1,
              buffer.width(), buffer.height());
      }
      previous[s] = std::move(picture);
    }
  }
  const std::string_view verdict =
      "Doctor headless verified: report formatting and 4-backend calibration lab across all patterns.\n";
  if (std::fwrite(verdict.data(), 1, verdict.size(), stdout) != verdict.size() || std::fflush(stdout) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  return {};
}

}  // namespace vantok::playground::doctor
