#pragma once
// A frame written as reviewable text, the form of the stored references:
//
//   frame 80x24 picture colours 3 bits
//   |the text of each row, one cell per column|      (one line per row)
//   styles
//   |the style code of each cell|                    (one line per row)
//   palette
//   a fg=#1a2b3c bg=reset attr=bold+italic           (one line per code)
//
// (the colours of cells drawn in block, half-block, quadrant or braille
// glyphs keep the bits a channel the header gives),
// and, for pixel pictures, the picture box-averaged to a few dozen pixels
// and 3 bits a channel:
//
//   raster 32x16
//   |one code per pixel|
//   raster palette
//   a #243648
//
// Codes are one character, or two when a frame has more styles than the
// alphabet. An empty cell shows as ␀, a continuation cell adds no text.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/style.hpp>

namespace vantok::playground::reference {

// A frame's size in cells, named "WxH" in reference names and test names.
struct FrameSize {
  std::uint16_t width;
  std::uint16_t height;
};
inline std::string size_name(FrameSize size) { return fmt::format("{}x{}", size.width, size.height); }
inline void PrintTo(FrameSize size, std::ostream* os) { *os << size_name(size); }

inline constexpr std::string_view kCodeAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&*+-./:;<=>?@^_~";
inline constexpr std::string_view kEmptySymbol = "␀";

// The code of palette entry `index` in `digits` characters.
inline std::string palette_code(std::size_t index, std::size_t digits) {
  std::string code(digits, kCodeAlphabet[0]);
  for (std::size_t d = digits; d-- > 0; index /= kCodeAlphabet.size()) code[d] = kCodeAlphabet[index % kCodeAlphabet.size()];
  return code;
}

inline std::size_t code_digits(std::size_t entries) {
  std::size_t digits = 1;
  for (std::size_t room = kCodeAlphabet.size(); room < entries; room *= kCodeAlphabet.size()) ++digits;
  return digits;
}

// Truecolour kept to `bits` a channel (8: exact), spread back over 0-255.
inline std::uint8_t quantised(std::uint8_t value, unsigned bits) {
  if (bits >= 8) return value;
  const unsigned top = (1u << bits) - 1;
  return static_cast<std::uint8_t>((value >> (8 - bits)) * 255 / top);
}

inline std::string color_name(const std::optional<render::Color>& color, unsigned bits = 8) {
  using Kind = render::Color::Kind;
  if (!color) return "-";
  static constexpr const char* kNames[] = {"reset", "black", "darkgrey", "red", "darkred", "green", "darkgreen",
                                           "yellow", "darkyellow", "blue", "darkblue", "magenta", "darkmagenta",
                                           "cyan", "darkcyan", "white", "grey"};
  switch (color->kind()) {
    case Kind::Rgb: {
      const render::Rgb c = color->rgb_value();
      return fmt::format("#{:02x}{:02x}{:02x}", quantised(c.r, bits), quantised(c.g, bits), quantised(c.b, bits));
    }
    case Kind::AnsiValue:
      return fmt::format("ansi{}", color->ansi_value());
    default:
      return kNames[static_cast<std::size_t>(color->kind())];
  }
}

inline std::string attribute_names(const std::optional<render::Attributes>& attributes) {
  static constexpr const char* kNames[] = {
      "",           "reset",      "bold",         "dim",       "italic",      "underlined",  "doubleunderlined",
      "undercurled", "underdotted", "underdashed", "slowblink", "rapidblink", "reverse",     "hidden",
      "crossedout", "fraktur",    "doublyunderlined", "normalintensity", "noitalic", "nounderline", "noblink",
      "noreverse",  "nohidden",   "notcrossedout", "framed",  "encircled",   "overlined",   "notframedorencircled",
      "notoverlined"};
  if (!attributes || attributes->is_empty()) return "-";
  std::string names;
  for (std::size_t bit = 1; bit < std::size(kNames); ++bit) {
    if ((attributes->bits() >> bit & 1u) == 0) continue;
    if (!names.empty()) names += '+';
    names += kNames[bit];
  }
  return names;
}

inline std::string style_description(const render::Style& style, unsigned bits = 8) {
  return fmt::format("fg={} bg={} attr={}", color_name(style.foreground(), bits), color_name(style.background(), bits),
                     attribute_names(style.attr));
}

// Entries in order of first use, and each cell's entry.
struct Palette {
  std::vector<std::string> entries;
  std::vector<std::size_t> uses;

  void add(const std::string& entry) {
    const auto found = std::find(entries.begin(), entries.end(), entry);
    uses.push_back(static_cast<std::size_t>(found - entries.begin()));
    if (found == entries.end()) entries.push_back(entry);
  }

  // The coded rows (`width` uses a row) and the palette lines under `title`.
  std::string write(std::size_t width, std::string_view grid_title, std::string_view palette_title) const {
    const std::size_t digits = code_digits(entries.size());
    std::string out = std::string(grid_title) + "\n";
    for (std::size_t at = 0; at < uses.size(); at += width) {
      out += '|';
      for (std::size_t i = at; i < at + width; ++i) out += palette_code(uses[i], digits);
      out += "|\n";
    }
    out += std::string(palette_title) + "\n";
    for (std::size_t i = 0; i < entries.size(); ++i) out += palette_code(i, digits) + " " + entries[i] + "\n";
    return out;
  }
};

inline std::string cell_text(const render::Cell& cell) {
  if (cell.is_continuation()) return "";
  if (cell.content.symbol.is_empty()) return std::string(kEmptySymbol);
  std::string text = cell.content.symbol.text();
  // Line breaks would split the row; no cell should hold one.
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r'; }, '?');
  return text;
}

// Whether a cell's glyph is one of the dot glyphs pictures are drawn in:
// blocks, half blocks, quadrants and braille.
inline bool is_picture_glyph(const render::Cell& cell) {
  if (!cell.content.symbol.is_scalar()) return false;
  const char32_t c = cell.content.symbol.as_scalar();
  return c == U'▀' || c == U'▄' || c == U'█' || c == U'▌' || c == U'▐' || (c >= 0x2596 && c <= 0x259F) ||
         (c >= 0x2800 && c <= 0x28FF);
}

// Every cell's text and style. Cells of a picture, drawn in dot glyphs
// with a truecolour in nearly every cell, keep `picture_bits` a channel
// (the header says how many): the palette stays reviewable and still shows
// what moved. Text keeps its colours exact.
inline std::string encode_cells(const render::Buffer& frame, unsigned picture_bits = 3) {
  std::string out = fmt::format("frame {}x{} picture colours {} bits\n", frame.width(), frame.height(), picture_bits);
  Palette styles;
  for (std::uint16_t y = 0; y < frame.height(); ++y) {
    out += '|';
    for (std::uint16_t x = 0; x < frame.width(); ++x) {
      const render::Cell& cell = frame.cell(x, y);
      out += cell_text(cell);
      styles.add(style_description(cell.content.style, is_picture_glyph(cell) ? picture_bits : 8));
    }
    out += "|\n";
  }
  return out + styles.write(frame.width(), "styles", "palette");
}

// A picture of `width` × `height` pixels read through `pixel(x, y)`.
struct Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::function<render::Rgb(std::uint32_t, std::uint32_t)> pixel;
};

// The picture box-averaged to `columns` × `rows` and quantised to 3 bits a
// channel: small enough to review, fine enough to see what moved.
inline std::string encode_picture(const Picture& picture, std::uint32_t columns = 32, std::uint32_t rows = 16) {
  Palette colours;
  for (std::uint32_t row = 0; row < rows; ++row) {
    for (std::uint32_t column = 0; column < columns; ++column) {
      const std::uint32_t x0 = column * picture.width / columns, x1 = std::max(x0 + 1, (column + 1) * picture.width / columns);
      const std::uint32_t y0 = row * picture.height / rows, y1 = std::max(y0 + 1, (row + 1) * picture.height / rows);
      std::uint64_t sum[3] = {0, 0, 0};
      for (std::uint32_t y = y0; y < y1; ++y) {
        for (std::uint32_t x = x0; x < x1; ++x) {
          const render::Rgb c = picture.pixel(std::min(x, picture.width - 1), std::min(y, picture.height - 1));
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
      }
      const std::uint64_t count = std::uint64_t{x1 - x0} * (y1 - y0);
      const auto level = [&](std::uint64_t s) { return static_cast<unsigned>((s / count) >> 5) * 255 / 7; };
      colours.add(fmt::format("#{:02x}{:02x}{:02x}", level(sum[0]), level(sum[1]), level(sum[2])));
    }
  }
  return colours.write(columns, fmt::format("raster {}x{}", columns, rows), "raster palette");
}

// The picture the raster fragments of `frame` show in `area` on cells of
// `cell_width` × `cell_height` pixels; pixels no fragment covers are black.
inline Picture raster_picture(const render::Buffer& frame, render::Rect area, std::uint16_t cell_width,
                              std::uint16_t cell_height) {
  return Picture{
      std::uint32_t{area.width} * cell_width, std::uint32_t{area.height} * cell_height,
      [&frame, area, cell_width, cell_height](std::uint32_t x, std::uint32_t y) {
        const auto column = static_cast<std::uint16_t>(area.x + x / cell_width);
        const auto row = static_cast<std::uint16_t>(area.y + y / cell_height);
        std::optional<render::Rgb> shown;
        if (const render::RasterFragment* slot = frame.raster_at(column, row)) {
          shown = slot->sample(x % cell_width, y % cell_height, cell_width, cell_height);
        }
        return shown.value_or(render::Rgb{});
      }};
}

// The smallest rectangle of cells holding every raster fragment of `frame`
// (empty when there is none).
inline render::Rect raster_area(const render::Buffer& frame) {
  std::uint16_t x0 = frame.width(), y0 = frame.height(), x1 = 0, y1 = 0;
  for (std::uint16_t y = 0; y < frame.height(); ++y) {
    for (std::uint16_t x = 0; x < frame.width(); ++x) {
      if (frame.raster_at(x, y) == nullptr) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (x0 > x1 || y0 > y1) return {};
  return {x0, y0, static_cast<std::uint16_t>(x1 - x0 + 1), static_cast<std::uint16_t>(y1 - y0 + 1)};
}

// The raster fragments of `frame` as the place they cover and the picture
// they show there, reduced; nothing when the frame has none.
inline std::string encode_rasters(const render::Buffer& frame, std::uint16_t cell_width, std::uint16_t cell_height,
                                  std::uint32_t columns = 32, std::uint32_t rows = 16) {
  const render::Rect area = raster_area(frame);
  if (area.width == 0) return "no raster\n";
  return fmt::format("raster cells {} {} {}x{}\n", area.x, area.y, area.width, area.height) +
         encode_picture(raster_picture(frame, area, cell_width, cell_height), columns, rows);
}

}  // namespace vantok::playground::reference
