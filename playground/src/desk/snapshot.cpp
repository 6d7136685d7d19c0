#include "desk/snapshot.hpp"

#include <chrono>
#include <cstdio>
#include <iterator>

#include <fmt/format.h>
#include <vantok/render/text.hpp>
#include <vantok/tui/runtime/clock.hpp>

#include "desk/app.hpp"
#include "common/output_file.hpp"
#include "common/outside_text.hpp"

namespace vantok::playground::desk {
namespace {

constexpr std::uint16_t kColumns = 120;
constexpr std::uint16_t kRows = 44;
constexpr int kCellWidth = 10;
constexpr int kCellHeight = 20;
constexpr int kMargin = 16;
constexpr int kBaselineDrop = 16;  // from the cell top to its text baseline
constexpr std::string_view kBackground = "#0f161d";
constexpr std::string_view kForeground = "#e2ebeb";
constexpr char32_t kBrailleBase = 0x2800;

std::string hex(const std::optional<render::Color>& color, std::string_view fallback) {
  if (!color || !color->is_rgb()) return std::string(fallback);
  const render::Rgb c = color->rgb_value();
  return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

bool has_box_drawing(std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = render::text::decode(text);
    if (c >= 0x2500 && c <= 0x257F) return true;
    text.remove_prefix(length);
  }
  return false;
}

// Dot offsets (column, row) of braille bits 0 to 7.
constexpr int kDotColumn[8] = {0, 0, 0, 1, 1, 1, 0, 1};
constexpr int kDotRow[8] = {0, 1, 2, 0, 1, 2, 3, 3};

void append_glyph(std::string& out, const render::Cell& cell, int x, int y) {
  const std::string text = cell.content.symbol_text();
  const std::string fill = hex(cell.content.style.foreground(), kForeground);
  const char32_t first = text.empty() ? 0 : render::text::decode(text).first;
  if (first >= kBrailleBase && first <= kBrailleBase + 0xFF) {
    const unsigned bits = first - kBrailleBase;
    for (int b = 0; b < 8; ++b) {
      if ((bits >> b & 1U) == 0) continue;
      fmt::format_to(std::back_inserter(out), R"(<circle cx="{}" cy="{}" r="0.95" fill="{}"/>)",
                     x + 2.5 + kDotColumn[b] * 5, y + 2.5 + kDotRow[b] * 5, fill);
    }
    return;
  }
  const auto& attr = cell.content.style.attr;
  const bool bold = attr && attr->has(render::Attribute::Bold);
  fmt::format_to(std::back_inserter(out),
                 R"(<text x="{}" y="{}" fill="{}" font-family="{}" font-weight="{}" xml:space="preserve">)", x,
                 y + kBaselineDrop, fill, has_box_drawing(text) ? "DejaVu Sans" : "DejaVu Sans Mono",
                 bold ? "bold" : "normal");
  append_xml_text(out, text);
  out += "</text>";
}

}  // namespace

std::string desk_svg(const render::Buffer& frame) {
  const int columns = frame.width();
  const int width = columns * kCellWidth + 2 * kMargin;
  const int height = frame.height() * kCellHeight + 2 * kMargin;
  std::string out = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}">)"
      R"(<rect width="100%" height="100%" fill="{2}"/><g font-family="DejaVu Sans Mono,monospace" font-size="16">)",
      width, height, kBackground);
  const auto cells = frame.cells();
  const auto origin = [columns](std::size_t i) {
    return std::pair(static_cast<int>(i) % columns * kCellWidth + kMargin,
                     static_cast<int>(i) / columns * kCellHeight + kMargin);
  };
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const auto [x, y] = origin(i);
    fmt::format_to(std::back_inserter(out), R"(<rect x="{}" y="{}" width="10" height="20" fill="{}"/>)", x, y,
                   hex(cells[i].content.style.background(), kBackground));
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (cells[i].is_continuation()) continue;  // covered by the wide glyph to its left
    const auto [x, y] = origin(i);
    append_glyph(out, cells[i], x, y);
  }
  out += "</g></svg>";
  return out;
}

Result save_desk_snapshot(const std::string& path, DeskApp app) {
  app.clock = 3.0;
  app.uptime = 3.0;
  app.motion_time = 3.0;
  app.desk.scene_time = 3.0;
  const tui::ManualClock clock;
  DeskRuntime runtime = build_desk(desk_builder(std::move(app)).clock(clock));
  runtime.resize(kColumns, kRows);
  if (auto stepped = runtime.step(); !stepped) return std::unexpected(Error(stepped.error()));
  clock.advance(std::chrono::seconds(2));
  if (auto stepped = runtime.step(); !stepped) return std::unexpected(Error(stepped.error()));
  if (Result written = write_file_atomically(path, desk_svg(runtime.frame())); !written) return written;
  fmt::print("Wrote {}\n", outside_text(path, kUnquoted));
  std::fflush(stdout);
  return {};
}

}  // namespace vantok::playground::desk
