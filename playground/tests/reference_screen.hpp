#pragma once
// What a terminal shows after an overlay's bytes, as a cell buffer the
// reference frames encode: the host screen read back cell by cell.

#include <string_view>

#include <vantok/overlay/screen_mirror.hpp>
#include <vantok/render/buffer.hpp>
#include <vantok/render/cell.hpp>

namespace vantok::playground::reference {

inline std::optional<render::Color> screen_color(const overlay::CellColor& c) {
  switch (c.kind) {
    case overlay::CellColor::Kind::Indexed:
      return render::Color::ansi(c.index);
    case overlay::CellColor::Kind::Rgb:
      return render::Color::rgb(c.r, c.g, c.b);
    default:
      return std::nullopt;
  }
}

inline render::Style screen_style(const overlay::ScreenCell& cell) {
  render::Style style;
  if (const auto fg = screen_color(cell.fg)) style.fg(*fg);
  if (const auto bg = screen_color(cell.bg)) style.bg(*bg);
  const std::pair<bool, render::Attribute> flags[] = {{cell.bold, render::Attribute::Bold},
                                                      {cell.dim, render::Attribute::Dim},
                                                      {cell.italic, render::Attribute::Italic},
                                                      {cell.underline, render::Attribute::Underlined},
                                                      {cell.inverse, render::Attribute::Reverse}};
  for (const auto& [on, attribute] : flags) {
    if (on) style.attribute(attribute);
  }
  return style;
}

// A terminal of `columns` × `rows` cells holding `shell` (the text a shell
// printed) and then `overlay`, read back.
inline render::Buffer terminal_after(std::uint16_t columns, std::uint16_t rows, std::string_view shell,
                                     std::string_view overlay_bytes) {
  overlay::ScreenMirror host = *overlay::ScreenMirror::new_restore(rows, columns, 1, 1);
  host.feed(shell);
  host.feed(overlay_bytes);
  render::Buffer frame(columns, rows);
  for (std::uint16_t y = 0; y < rows; ++y) {
    for (std::uint16_t x = 0; x < columns; ++x) {
      const auto cell = host.cell(y, x);
      if (!cell || cell->continuation) continue;
      const render::Stylized content = cell->has_text() ? render::Stylized::from_text(cell->text, screen_style(*cell))
                                                        : render::Stylized::from_char(U' ', screen_style(*cell));
      (void)frame.set(x, y, content, false);
    }
  }
  return frame;
}

}  // namespace vantok::playground::reference
