#pragma once
// Terminal cells as SVG elements: the one cell writer of every snapshot and
// exported frame. The pictures differ only in the style they pass.

#include <optional>
#include <string>
#include <string_view>

#include "vantok/render/cell.hpp"

namespace vantok::playground {

// What a picture paints for a colour it cannot name, both "#rrggbb".
struct SvgFallback {
  std::string_view unset;
  std::string_view not_rgb;  // a palette index or a named colour
};

// How the block glyphs ▀ ▄ █ are drawn.
enum class SvgBlocks {
  Text,     // as text
  OneRect,  // one foreground rectangle over the cell's background
  Halves,   // the upper and the lower half each as a rectangle
};

struct SvgCellStyle {
  int width = 10;
  int height = 20;
  int baseline = 16;  // from the cell top to its text baseline
  SvgFallback background;
  SvgFallback foreground;
  SvgBlocks blocks = SvgBlocks::Text;
  double braille_dot_radius = 0.0;  // 0: braille glyphs as text
  // The enclosing group preserves white space: texts do not say so, and
  // blank cells write none.
  bool space_in_group = false;
  // Each text names its face (box drawing in the proportional one) and
  // weight (bold cells bold).
  bool font_per_text = false;
};

// "#rrggbb" of an RGB colour, else the fallback.
std::string svg_hex(const std::optional<render::Color>& color, SvgFallback fallback);

// The cell's background rectangle at pixel (x, y).
void append_svg_background(std::string& out, const render::Cell& cell, int x, int y, const SvgCellStyle& style);
// What the cell shows over its background: block rectangles, braille dots or text.
void append_svg_glyph(std::string& out, const render::Cell& cell, int x, int y, const SvgCellStyle& style);
// The background, then the glyph.
void append_svg_cell(std::string& out, const render::Cell& cell, int x, int y, const SvgCellStyle& style);

}  // namespace vantok::playground
