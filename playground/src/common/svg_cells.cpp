/*
 * Writes one terminal cell at a time as SVG elements, appended to a string at a pixel position the
 * caller gives. The glyph takes one of three routes, chosen by the style and the first code point:
 * rectangles for block glyphs, circles for braille, or a text element. Colours become fill strings
 * through svg_hex before they reach a route. No state is kept between cells, and the enclosing SVG
 * element is left to the caller.
 */
#include "common/svg_cells.hpp"

#include <iterator>

#include <fmt/format.h>

#include "common/output_file.hpp"
#include "common/white_space.hpp"
#include "vantok/canvas/braille.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground {
namespace {

// Nothing is left once the surrounding white space is trimmed.
bool is_blank(std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = render::text::decode(text);
    if (!is_white_space(c)) return false;
    text.remove_prefix(length);
  }
  return true;
}

bool has_box_drawing(std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = render::text::decode(text);
    if (c >= 0x2500 && c <= 0x257F) return true;
    text.remove_prefix(length);
  }
  return false;
}

bool is_block(char32_t c) { return c == U'▀' || c == U'▄' || c == U'█'; }

bool is_braille(char32_t c) { return c >= canvas::kBrailleBase && c <= canvas::kBrailleBase + 0xFF; }

void append_blocks(std::string& out, char32_t c, int x, int y, const std::string& fg, const std::string& bg,
                   const SvgCellStyle& style) {
  const int half = style.height / 2;
  auto sink = std::back_inserter(out);
  if (style.blocks == SvgBlocks::OneRect) {
    // With a height of 20, half is 10: a lower half block starts at y + 10 and is 10 high, a full
    // block starts at y and is 20 high.
    fmt::format_to(sink, R"(<rect x="{}" y="{}" width="{}" height="{}" fill="{}"/>)", x, c == U'▄' ? y + half : y,
                   style.width, c == U'█' ? style.height : half, fg);
    return;
  }
  // The half the glyph leaves open is painted in the background colour; a full block matches
  // neither test, so both halves get the foreground.
  const std::string& top = c == U'▄' ? bg : fg;
  const std::string& bottom = c == U'▀' ? bg : fg;
  fmt::format_to(sink, R"(<rect x="{}" y="{}" width="{}" height="{}" fill="{}"/>)", x, y, style.width, half, top);
  fmt::format_to(sink, R"(<rect x="{}" y="{}" width="{}" height="{}" fill="{}"/>)", x, y + half, style.width, half,
                 bottom);
}

void append_braille(std::string& out, char32_t c, int x, int y, const std::string& fg, const SvgCellStyle& style) {
  const double across = style.width / 2.0;  // dot pitch: 2 × 4 dots fill the cell
  const double down = style.height / 4.0;
  const unsigned bits = c - canvas::kBrailleBase;
  for (std::size_t k = 0; k < canvas::kBrailleDots.size(); ++k) {
    // Each set bit of the offset from the braille base lights the dot at the same index of
    // kBrailleDots.
    if ((bits >> k & 1U) == 0) continue;
    const canvas::BrailleDot dot = canvas::kBrailleDots[k];
    // Half a pitch centres the dot in its share of the cell: in a 10 by 20 cell both pitches are
    // 5, so column 1, row 2 lands at x + 7.5, y + 12.5.
    fmt::format_to(std::back_inserter(out), R"(<circle cx="{}" cy="{}" r="{}" fill="{}"/>)",
                   x + across / 2 + across * dot.column, y + down / 2 + down * dot.row, style.braille_dot_radius, fg);
  }
}

void append_text(std::string& out, const render::Cell& cell, std::string_view text, int x, int y,
                 const std::string& fg, const SvgCellStyle& style) {
  auto sink = std::back_inserter(out);
  fmt::format_to(sink, R"(<text x="{}" y="{}" fill="{}")", x, y + style.baseline, fg);
  if (style.font_per_text) {
    const auto& attr = cell.content.style.attr;
    const bool bold = attr && attr->has(render::Attribute::Bold);
    fmt::format_to(sink, R"( font-family="{}" font-weight="{}")",
                   has_box_drawing(text) ? "DejaVu Sans" : "DejaVu Sans Mono", bold ? "bold" : "normal");
  }
  // The start tag stays open until here so that the font attributes can be added. Without
  // preserved space, SVG would collapse runs of spaces.
  out += style.space_in_group ? ">" : R"( xml:space="preserve">)";
  append_xml_text(out, text);
  out += "</text>";
}

}  // namespace

std::string svg_hex(const std::optional<render::Color>& color, SvgFallback fallback) {
  if (!color) return std::string(fallback.unset);
  if (!color->is_rgb()) return std::string(fallback.not_rgb);
  const render::Rgb c = color->rgb_value();
  return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

void append_svg_background(std::string& out, const render::Cell& cell, int x, int y, const SvgCellStyle& style) {
  fmt::format_to(std::back_inserter(out), R"(<rect x="{}" y="{}" width="{}" height="{}" fill="{}"/>)", x, y,
                 style.width, style.height, svg_hex(cell.content.style.background(), style.background));
}

void append_svg_glyph(std::string& out, const render::Cell& cell, int x, int y, const SvgCellStyle& style) {
  const render::Style& colours = cell.content.style;
  const std::string fg = svg_hex(colours.foreground(), style.foreground);
  const std::string text = cell.content.symbol_text();
  // Empty text gives 0, which is neither a block nor a braille code point, so it goes on to the
  // text steps.
  const char32_t first = text.empty() ? 0 : render::text::decode(text).first;
  if (style.blocks != SvgBlocks::Text && is_block(first) && cell.content.symbol.is_scalar()) {
    append_blocks(out, first, x, y, fg, svg_hex(colours.background(), style.background), style);
    return;
  }
  if (style.braille_dot_radius > 0.0 && is_braille(first)) {
    append_braille(out, first, x, y, fg, style);
    return;
  }
  if (style.space_in_group && is_blank(text)) return;
  append_text(out, cell, text, x, y, fg, style);
}

void append_svg_cell(std::string& out, const render::Cell& cell, int x, int y, const SvgCellStyle& style) {
  // SVG paints later elements over earlier ones, so the background has to be written first.
  append_svg_background(out, cell, x, y, style);
  append_svg_glyph(out, cell, x, y, style);
}

}  // namespace vantok::playground
