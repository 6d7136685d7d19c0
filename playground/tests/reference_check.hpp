/*
 * Turns two text dumps of a frame into grids of cells and explains where they differ. The whole
 * texts are compared first, byte for byte; parsing happens only after a mismatch, to build the
 * report. parse_reference gives up to two grids, a text one and a raster one, and each pair goes
 * through describe_difference for the words and write_difference_png for the picture. Both rely on
 * the parser having padded the grids to exactly width times height entries, since they index them
 * without further checks.
 */
#pragma once
// Compares an encoded frame (reference_frame.hpp) with its stored reference
// under tests/reference/NAME.txt. A difference fails the test with the cells
// that changed, as text, and writes NAME.actual.txt and NAME.png (expected |
// actual | changes in red; NAME.raster.png for a reduced picture) into the
// build's reference-diffs folder.
// VANTOK_UPDATE_REFERENCES=1 rewrites the references instead.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <png.h>

#include <vantok/render/style.hpp>
#include <vantok/render/text.hpp>

#include "reference_frame.hpp"

namespace vantok::playground::reference {

// One grid of a reference: each cell's text ("" for a continuation or a
// raster pixel) and its palette entry.
struct ReferenceGrid {
  // Both vectors are row-major, so the cell at column x of row y is entry y * width + x. In an
  // 80-column grid, column 5 of row 2 is entry 165.
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::string> glyphs;
  std::vector<std::string> styles;
};

// A section the text lacks stays empty here, which the comparison tells apart from a grid that
// differs.
struct ParsedReference {
  std::optional<ReferenceGrid> cells;
  std::optional<ReferenceGrid> raster;
};

// Bars are stripped only as a pair, so "||" gives an empty row while a lone "|" comes back
// unchanged.
inline std::string_view inside_bars(std::string_view line) {
  if (line.size() >= 2 && line.front() == '|' && line.back() == '|') return line.substr(1, line.size() - 2);
  return line;
}

// The glyphs of one text row, one entry per column.
inline std::vector<std::string> row_glyphs(std::string_view row) {
  std::vector<std::string> glyphs;
  while (!row.empty()) {
    const auto [c, length] = render::text::decode(row);
    // At least one byte is consumed even when the decoder reports a length of zero; otherwise the
    // loop would never end.
    const std::size_t step = std::max<std::size_t>(length, 1);
    const std::size_t width = render::text::char_width(c, false);
    // A zero-width character joins the entry before it, so the number of entries stays the number
    // of columns. At the start of a row there is nothing to join, and it gets an entry of its own.
    if (width == 0 && !glyphs.empty()) {
      glyphs.back() += row.substr(0, step);
    } else {
      glyphs.emplace_back(row.substr(0, step));
      // A wide glyph takes two columns: the empty entry stands for the second and keeps later
      // glyphs at their true column.
      if (width == 2) glyphs.emplace_back();
    }
    row.remove_prefix(step);
  }
  return glyphs;
}

// Reads `rows` coded rows and the palette after them.
inline std::vector<std::string> read_coded(std::vector<std::string_view>::const_iterator& line,
                                           std::vector<std::string_view>::const_iterator end, std::size_t width,
                                           std::size_t rows) {
  // The iterator is the caller's own, taken by reference: on return it stands on the first line
  // after the palette, where parse_reference looks for the next header.
  std::vector<std::string_view> coded;
  for (std::size_t y = 0; y < rows && line != end; ++y) coded.push_back(inside_bars(*line++));
  if (line != end) ++line;  // the palette's title
  std::map<std::string, std::string, std::less<>> palette;
  // The number of characters per cell code is not stored in the text; it is taken from the length
  // of the palette's keys. The rows come before the palette, so they are kept aside and decoded
  // once it is read.
  std::size_t digits = 1;
  // A palette line has its first space within the first four characters, so keys are at most three
  // long. The first line that breaks this ends the palette.
  for (; line != end && line->find(' ') != std::string_view::npos && line->find(' ') <= 3 &&
         !line->starts_with("raster ");
       ++line) {
    digits = line->find(' ');
    palette.emplace(std::string(line->substr(0, digits)), std::string(line->substr(digits + 1)));
  }
  std::vector<std::string> styles;
  for (std::string_view row : coded) {
    for (std::size_t x = 0; x < width; ++x) {
      // With two-character codes, column 3 reads characters 6 and 7. The offset is capped at the
      // row's length because substr throws beyond it; a row cut short gives an empty code instead,
      // which normally finds no entry and becomes "?".
      const auto found = palette.find(row.substr(std::min(row.size(), x * digits), digits));
      styles.push_back(found == palette.end() ? "?" : found->second);
    }
  }
  // Rows missing at the end of the text are filled with "?", so the result has width times rows
  // entries however short the input was.
  styles.resize(width * rows, "?");
  return styles;
}

inline ParsedReference parse_reference(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final newline adds no empty line, but blank lines in the middle are kept, as they count as
  // rows.
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ParsedReference parsed;
  // Each pass takes at least the header line, and a recognised section also moves the iterator
  // past its own rows and palette. Lines that are no header are skipped.
  for (auto line = lines.cbegin(); line != lines.cend();) {
    unsigned width = 0, height = 0;
    const std::string header(*line++);
    if (std::sscanf(header.c_str(), "frame %ux%u", &width, &height) == 2) {
      ReferenceGrid grid{width, height, {}, {}};
      for (unsigned y = 0; y < height && line != lines.cend(); ++y) {
        std::vector<std::string> row = row_glyphs(inside_bars(*line++));
        // Cuts or pads the row to the declared width; a row of another length would shift all the
        // rows after it in the flat vector.
        row.resize(width);
        grid.glyphs.insert(grid.glyphs.end(), row.begin(), row.end());
      }
      // Rows the text ended before are added as empty glyphs.
      grid.glyphs.resize(std::size_t{width} * height);
      if (line != lines.cend()) ++line;  // "styles"
      grid.styles = read_coded(line, lines.cend(), width, height);
      parsed.cells = std::move(grid);
    } else if (std::sscanf(header.c_str(), "raster %ux%u", &width, &height) == 2) {
      // A raster has only empty glyphs. describe_difference recognises a picture by that and
      // prints marks instead of text.
      ReferenceGrid grid{width, height, std::vector<std::string>(std::size_t{width} * height), {}};
      grid.styles = read_coded(line, lines.cend(), width, height);
      parsed.raster = std::move(grid);
    }
  }
  return parsed;
}

// --- the picture of a difference --------------------------------------------

inline render::Rgb described_colour(std::string_view description, std::string_view key, render::Rgb fallback) {
  const std::size_t at = description.find(key);
  if (at == std::string_view::npos) return fallback;
  // The value runs from the key to the next space. In "fg=#ff8000 bg=black", the key "fg=" gives
  // ten minus three, the seven characters "#ff8000". At the end of the text no space is found, and
  // the huge count that results is clamped by substr.
  const std::string_view value = description.substr(at + key.size(), description.find(' ', at) - at - key.size());
  if (value.size() == 7 && value[0] == '#') {
    const unsigned long packed = std::stoul(std::string(value.substr(1)), nullptr, 16);
    // Each cast keeps the low eight bits: ff8000 gives 255, then 128 from ff80, then 0.
    return {static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 8),
            static_cast<std::uint8_t>(packed)};
  }
  static const std::map<std::string_view, render::Rgb> kNamed{
      {"black", {0, 0, 0}},          {"darkgrey", {128, 128, 128}}, {"red", {255, 0, 0}},
      {"darkred", {128, 0, 0}},      {"green", {0, 255, 0}},        {"darkgreen", {0, 128, 0}},
      {"yellow", {255, 255, 0}},     {"darkyellow", {128, 128, 0}}, {"blue", {0, 0, 255}},
      {"darkblue", {0, 0, 128}},     {"magenta", {255, 0, 255}},    {"darkmagenta", {128, 0, 128}},
      {"cyan", {0, 255, 255}},       {"darkcyan", {0, 128, 128}},   {"white", {255, 255, 255}},
      {"grey", {192, 192, 192}}};
  // An unknown name gets the caller's fallback, so the picture is still drawn.
  const auto named = kNamed.find(value);
  return named == kNamed.end() ? fallback : named->second;
}

// Pixels of one grid drawn at `scale` pixels a cell: the background, and a
// block of the foreground where the cell shows a glyph (halves for ▀ and ▄).
struct PixelCanvas {
  std::size_t width = 0;
  std::size_t height = 0;
  std::vector<std::uint8_t> rgb;

  // Starts as dark grey, which remains visible in the gaps between panels and where one grid is
  // smaller than the other.
  PixelCanvas(std::size_t w, std::size_t h) : width(w), height(h), rgb(w * h * 3, 40) {}
  void fill(std::size_t x0, std::size_t y0, std::size_t w, std::size_t h, render::Rgb c) {
    // Clipped to the canvas on the right and at the bottom, so a block may reach past the edge
    // without writing outside the buffer.
    for (std::size_t y = y0; y < std::min(y0 + h, height); ++y) {
      for (std::size_t x = x0; x < std::min(x0 + w, width); ++x) {
        std::uint8_t* p = &rgb[(y * width + x) * 3];
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
    }
  }
};

inline void paint_cell(PixelCanvas& canvas, std::size_t x0, std::size_t y0, std::size_t cw, std::size_t ch,
                       const std::string& glyph, const std::string& style) {
  const render::Rgb background = described_colour(style, "bg=", {12, 12, 16});
  const render::Rgb ink = described_colour(style, "fg=", {200, 200, 200});
  // An empty glyph alone is not enough, as the second column of a wide glyph has one too; a raster
  // pixel's style is also a bare colour starting with '#'.
  const bool raster = glyph.empty() && style.starts_with('#');
  // The bare colour gets a made-up "c=" in front so that described_colour, which looks for a key,
  // can read it.
  canvas.fill(x0, y0, cw, ch, raster ? described_colour("c=" + style, "c=", {}) : background);
  if (raster || glyph.empty() || glyph == " " || glyph == "⠀" || glyph == kEmptySymbol) return;
  if (glyph == "█") return canvas.fill(x0, y0, cw, ch, ink);
  if (glyph == "▀") return canvas.fill(x0, y0, cw, ch / 2, ink);
  // The lower half takes what the upper leaves, so the two cover the cell even when its height is
  // odd.
  if (glyph == "▄") return canvas.fill(x0, y0 + ch / 2, cw, ch - ch / 2, ink);
  // Other glyphs become a block in the middle: in a 4 by 8 cell, 2 by 4 pixels starting at (1, 2).
  // The minimum of one keeps it visible in very narrow cells.
  canvas.fill(x0 + cw / 4, y0 + ch / 4, std::max<std::size_t>(cw / 2, 1), ch / 2, ink);
}

// Expected | actual | the actual dimmed with every changed cell red.
inline bool write_difference_png(const std::filesystem::path& path, const ReferenceGrid& expected,
                                 const ReferenceGrid& actual, std::size_t cw, std::size_t ch) {
  const std::size_t gap = 8;
  // The panels take the larger size of both grids, so a frame that changed size can still be
  // shown.
  const std::size_t columns = std::max(expected.width, actual.width), rows = std::max(expected.height, actual.height);
  PixelCanvas canvas(3 * columns * cw + 2 * gap, rows * ch);
  const auto draw = [&](const ReferenceGrid& grid, std::size_t left) {
    for (std::size_t y = 0; y < grid.height; ++y) {
      for (std::size_t x = 0; x < grid.width; ++x) {
        const std::size_t i = y * grid.width + x;
        paint_cell(canvas, left + x * cw, y * ch, cw, ch, grid.glyphs[i], grid.styles[i]);
      }
    }
  };
  draw(expected, 0);
  draw(actual, columns * cw + gap);
  // With 80 columns of 4 pixels, a panel is 320 wide, the second starts at 328 and the third at
  // 656.
  const std::size_t left = 2 * (columns * cw + gap);
  for (std::size_t y = 0; y < rows; ++y) {
    for (std::size_t x = 0; x < columns; ++x) {
      const bool in_both = x < expected.width && y < expected.height && x < actual.width && y < actual.height;
      // Each grid needs its own index, as their widths may differ. Either may lie outside its
      // grid, which is why in_both is tested before the indices are used.
      const std::size_t e = y * expected.width + x, a = y * actual.width + x;
      const bool same = in_both && expected.glyphs[e] == actual.glyphs[a] && expected.styles[e] == actual.styles[a];
      if (!same) {
        canvas.fill(left + x * cw, y * ch, cw, ch, {255, 0, 64});
      } else {
        // Reached only for a cell in both grids, so the index into the actual one is valid.
        const render::Rgb c = actual.styles[a].starts_with('#') ? described_colour("c=" + actual.styles[a], "c=", {})
                                                                : described_colour(actual.styles[a], "bg=", {12, 12, 16});
        canvas.fill(left + x * cw, y * ch, cw, ch, {static_cast<std::uint8_t>(c.r / 4), static_cast<std::uint8_t>(c.g / 4),
                                                    static_cast<std::uint8_t>(c.b / 4)});
      }
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(canvas.width);
  image.height = static_cast<png_uint_32>(canvas.height);
  image.format = PNG_FORMAT_RGB;
  // The row stride is three bytes a pixel, without padding. The call returns zero on failure; the
  // caller then leaves the picture out of its message and the text report still stands.
  const bool written =
      png_image_write_to_file(&image, path.c_str(), 0, canvas.rgb.data(), static_cast<png_int_32>(canvas.width * 3), nullptr) != 0;
  png_image_free(&image);
  return written;
}

// --- the text of a difference ----------------------------------------------

inline std::string describe_difference(std::string_view what, const ReferenceGrid& expected, const ReferenceGrid& actual) {
  // With different sizes the same index would mean different places, so only the sizes are
  // reported.
  if (expected.width != actual.width || expected.height != actual.height) {
    return fmt::format("{}: the size changed from {}x{} to {}x{}\n", what, expected.width, expected.height, actual.width,
                       actual.height);
  }
  std::vector<std::size_t> changed;
  // The bounds start inverted, so the first changed cell sets all four.
  std::size_t x0 = expected.width, x1 = 0, y0 = expected.height, y1 = 0;
  for (std::size_t i = 0; i < expected.glyphs.size(); ++i) {
    if (expected.glyphs[i] == actual.glyphs[i] && expected.styles[i] == actual.styles[i]) continue;
    changed.push_back(i);
    x0 = std::min(x0, i % expected.width), x1 = std::max(x1, i % expected.width);
    y0 = std::min(y0, i / expected.width), y1 = std::max(y1, i / expected.width);
  }
  // Empty text is how the caller learns that the grids are equal.
  if (changed.empty()) return {};
  std::string out = fmt::format("{}: {} of {}x{} differ, columns {}-{}, rows {}-{}\n", what, changed.size(),
                                expected.width, expected.height, x0, x1, y0, y1);
  const bool cells = std::any_of(expected.glyphs.begin(), expected.glyphs.end(), [](const auto& g) { return !g.empty(); });
  // The changed rows of the region, expected over actual, changes marked
  // (a picture's rows as marks alone).
  constexpr std::size_t kMostRows = 16, kMostColumns = 72;
  // The region is inclusive: with changes in columns 10 to 99, right becomes 81, which makes 72
  // columns.
  const std::size_t right = std::min(x1, x0 + kMostColumns - 1);
  for (std::size_t y = y0; y <= y1 && y < y0 + kMostRows; ++y) {
    std::string was, now, marks;
    bool row_changed = false;
    for (std::size_t x = x0; x <= right; ++x) {
      const std::size_t i = y * expected.width + x;
      const bool differs = expected.glyphs[i] != actual.glyphs[i] || expected.styles[i] != actual.styles[i];
      row_changed |= differs;
      // The second column of a wide glyph adds nothing, since the glyph already fills it on
      // screen, while the marks get one character a column; so they stay aligned.
      was += cells ? (expected.glyphs[i].empty() ? "" : expected.glyphs[i]) : ".";
      now += cells ? (actual.glyphs[i].empty() ? "" : actual.glyphs[i]) : ".";
      marks += differs ? '^' : ' ';
    }
    if (!row_changed) continue;
    if (!cells) {
      out += fmt::format("  row {:3} changed  |{}|\n", y, marks);
    } else if (was == now) {
      out += fmt::format("  row {:3} same text |{}|\n          styles at {}\n", y, now, marks);
    } else {
      out += fmt::format("  row {:3} expected |{}|\n          actual   |{}|\n                    {}\n", y, was, now, marks);
    }
  }
  // The changes of style by kind, most frequent first, and the changed text.
  std::map<std::pair<std::string, std::string>, std::pair<std::size_t, std::size_t>> restyled;  // count, first
  std::vector<std::size_t> retexted;
  for (const std::size_t i : changed) {
    if (expected.styles[i] != actual.styles[i]) {
      // Inserts a pair of styles with count zero when first met and otherwise returns the existing
      // entry. The changed cells come in reading order, so the stored index is the topmost,
      // leftmost one.
      auto& [count, first] = restyled.try_emplace({expected.styles[i], actual.styles[i]}, 0, i).first->second;
      ++count;
    }
    if (expected.glyphs[i] != actual.glyphs[i]) retexted.push_back(i);
  }
  std::vector<std::pair<std::pair<std::string, std::string>, std::pair<std::size_t, std::size_t>>> kinds(restyled.begin(),
                                                                                                       restyled.end());
  // Stable, so kinds with equal counts keep the map's order and the report reads the same on each
  // run.
  std::stable_sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
  constexpr std::size_t kMostKinds = 8, kMostCells = 12;
  for (std::size_t n = 0; n < kinds.size() && n < kMostKinds; ++n) {
    const auto& [styles, where] = kinds[n];
    out += fmt::format("  {} cells, first ({},{}): {}  ->  {}\n", where.first, where.second % expected.width,
                       where.second / expected.width, styles.first, styles.second);
  }
  if (kinds.size() > kMostKinds) out += fmt::format("  ... and {} more changes of style\n", kinds.size() - kMostKinds);
  for (std::size_t n = 0; n < retexted.size() && n < kMostCells; ++n) {
    const std::size_t i = retexted[n];
    out += fmt::format("  ({},{}) \"{}\"  ->  \"{}\"\n", i % expected.width, i / expected.width, expected.glyphs[i],
                       actual.glyphs[i]);
  }
  if (retexted.size() > kMostCells) out += fmt::format("  ... and {} more cells of changed text\n", retexted.size() - kMostCells);
  return out;
}

// The lines that differ, for what no grid shows (a report, a placement).
inline std::string describe_changed_lines(std::string_view expected, std::string_view actual) {
  const auto lines = [](std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      out.push_back(text.substr(at, end - at));
      at = end + 1;
    }
    return out;
  };
  const std::vector<std::string_view> was = lines(expected), now = lines(actual);
  std::string out;
  std::size_t shown = 0;
  // Lines are paired by number, not aligned: one inserted line makes those after it differ too.
  // The report stops after eight.
  for (std::size_t i = 0; i < std::max(was.size(), now.size()) && shown < 8; ++i) {
    const std::string_view e = i < was.size() ? was[i] : "(none)", a = i < now.size() ? now[i] : "(none)";
    if (e == a) continue;
    out += fmt::format("  line {} expected: {}\n  line {} actual:   {}\n", i + 1, e, i + 1, a);
    ++shown;
  }
  return out;
}

// Read as binary, so the comparison sees the exact bytes. A file that cannot be opened gives empty
// text.
inline std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_whole(const std::filesystem::path& path, std::string_view text) {
  // A reference name may contain a folder, which has to exist before the stream opens.
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

inline bool updating_references() {
  const char* update = std::getenv("VANTOK_UPDATE_REFERENCES");
  return update != nullptr && std::string_view(update) == "1";
}

// Fails the test unless `actual` equals the stored reference `name`.
inline void expect_reference(const std::string& name, const std::string& actual) {
  const std::filesystem::path stored = std::filesystem::path(VANTOK_REFERENCE_DIR) / (name + ".txt");
  const std::filesystem::path out = std::filesystem::path(VANTOK_REFERENCE_OUTPUT_DIR);
  if (updating_references()) {
    // An unchanged reference is not written again, so its modification time stays.
    if (!std::filesystem::exists(stored) || read_whole(stored) != actual) write_whole(stored, actual);
    return;
  }
  // A missing reference fails the test rather than being created silently, so a misspelt name
  // cannot pass.
  if (!std::filesystem::exists(stored)) {
    ADD_FAILURE() << "no reference " << stored << "; write it with cd build && VANTOK_UPDATE_REFERENCES=1 ctest -R Reference";
    return;
  }
  const std::string expected_text = read_whole(stored);
  std::error_code ignored;
  if (expected_text == actual) {
    // What an earlier failure left behind no longer holds.
    for (const char* kind : {".actual.txt", ".png", ".raster.png"}) std::filesystem::remove(out / (name + kind), ignored);
    return;
  }
  const ParsedReference expected = parse_reference(expected_text), now = parse_reference(actual);
  // Needed before the comparisons, as writing a PNG does not create its folder.
  std::filesystem::create_directories(out, ignored);
  std::string report;
  std::vector<std::filesystem::path> pictures;
  const auto compare = [&](const char* what, const std::optional<ReferenceGrid>& e, const std::optional<ReferenceGrid>& a,
                           std::size_t cw, std::size_t ch, const std::string& file) {
    // A grid in neither text is no difference; one in a single text is reported, without a picture
    // as there is nothing to set beside it.
    if (!e || !a) {
      if (e || a) report += fmt::format("{}: only in the {}\n", what, e ? "reference" : "frame");
      return;
    }
    const std::string difference = describe_difference(what, *e, *a);
    if (difference.empty()) return;
    report += difference;
    if (write_difference_png(out / file, *e, *a, cw, ch)) pictures.push_back(out / file);
  };
  // Text cells are drawn 4 by 8, so half blocks come out as squares; raster pixels are square
  // themselves.
  compare("cells", expected.cells, now.cells, 4, 8, name + ".png");
  compare("raster", expected.raster, now.raster, 8, 8, name + ".raster.png");
  // The texts can differ while the grids agree, for example when palette codes were renumbered but
  // stand for the same styles. The raw lines are then shown, so the failure is never without a
  // reason.
  if (report.empty()) report = describe_changed_lines(expected_text, actual);
  write_whole(out / (name + ".actual.txt"), actual);
  std::string shown;
  for (const auto& picture : pictures) shown += "\npicture: " + picture.string();
  // ADD_FAILURE does not end the test, so a test that checks several frames reports each that
  // differs.
  ADD_FAILURE() << "frame " << name << " differs from " << stored << "\n"
                << report << "actual frame: " << (out / (name + ".actual.txt")).string() << shown
                << "\nafter an intended change: cd build && VANTOK_UPDATE_REFERENCES=1 ctest -R Reference";
}

}  // namespace vantok::playground::reference
