/*
 * Paints borders, backgrounds, progress gauges, Markdown lines and log views into a Chunk, the
 * rectangle of terminal cells handed in by the caller. Coordinates are local to that chunk, with
 * 0,0 at its top left, and single cells go through one bounds-checked helper. The gauges share a
 * cleanup of the progress value but round it differently, so the same progress can fill a
 * different number of cells in each look. The log view shows the layering the rest relies on:
 * background first, then border, then text in a sub-chunk inside the border, since each layer
 * overwrites the cells below it.
 */
#include "vantok/tui/drawing.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "vantok/render/text.hpp"
#include "vantok/tui/contrast.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"

namespace vantok::tui {

namespace {

using render::Chunk;
using render::Style;

// The tables below fill this by position, so the member order must match theirs: four corners,
// then the horizontal and the vertical edge.
struct BorderGlyphs {
  char32_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

constexpr BorderGlyphs kBlankBorder = {U' ', U' ', U' ', U' ', U' ', U' '};

// A switch, so that the compiler names a kind without its glyphs.
constexpr BorderGlyphs glyphs_of(BorderKind kind) {
  switch (kind) {
    case BorderKind::Blank: return kBlankBorder;
    case BorderKind::Plain: return {U'\u250C', U'\u2510', U'\u2514', U'\u2518', U'\u2500', U'\u2502'};
    case BorderKind::Double: return {U'\u2554', U'\u2557', U'\u255A', U'\u255D', U'\u2550', U'\u2551'};
    case BorderKind::Rounded: return {U'\u256D', U'\u256E', U'\u2570', U'\u256F', U'\u2500', U'\u2502'};
    case BorderKind::Thick: return {U'\u250F', U'\u2513', U'\u2517', U'\u251B', U'\u2501', U'\u2503'};
  }
  // Reached when the value matches no enumerator, for instance after a cast from an integer.
  return kBlankBorder;
}
// Stands in for the box-drawing sets when their glyphs don't measure one column.
constexpr BorderGlyphs kAsciiBorder = {U'+', U'+', U'+', U'+', U'-', U'|'};

// Takes 32-bit coordinates so that callers can loop and subtract without narrowing; the result of
// the write is ignored on purpose.
void put(Chunk& chunk, std::uint32_t x, std::uint32_t y, char32_t c, const Style& style) {
  // Without this check the casts would wrap, and column 65536 would be drawn at column 0.
  if (x > 0xFFFF || y > 0xFFFF) return;
  (void)chunk.set_char(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), c, style);
}

// Replaces NaN alone; negative, infinite and above-one values pass through and are bounded by the
// callers.
double sanitize(double progress) { return std::isnan(progress) ? 0.0 : progress; }

// min(ceil(n·x), n) when x > 0, else 0.
std::uint32_t filled_cells(std::uint16_t n, double x) {
  // Written as a negation so that NaN also ends up here.
  if (!(x > 0)) return 0;
  // Rounding up makes the smallest progress visible: 10 cells at 0.01 give ceil(0.1) = 1. The
  // minimum keeps 1.5 from asking for 15 of 10 cells.
  return static_cast<std::uint32_t>(std::min(std::ceil(n * x), static_cast<double>(n)));
}

}  // namespace

// Draws just the outermost ring of cells and leaves the interior untouched.
void draw_border(Chunk& chunk, BorderKind kind, const Style& style) {
  const std::uint32_t w = chunk.area().width, h = chunk.area().height;
  // A ring needs two rows and two columns, or opposite edges would share cells.
  if (w < 2 || h < 2) return;
  BorderGlyphs g = glyphs_of(kind);
  std::string horizontal;
  render::text::append_utf8(horizontal, g.horizontal);
  // Box-drawing characters can take two columns under East Asian width rules, which would push the
  // edges out of line. The horizontal glyph is measured on behalf of the whole set, with the
  // buffer's own settings.
  if (render::text::display_width_with(chunk.buffer().tab_width(), chunk.buffer().cjk(), horizontal) != 1) {
    g = kAsciiBorder;
  }
  // The edges skip the corner cells, which are written last with their own glyphs.
  for (std::uint32_t x = 1; x + 1 < w; ++x) {
    put(chunk, x, 0, g.horizontal, style);
    put(chunk, x, h - 1, g.horizontal, style);
  }
  for (std::uint32_t y = 1; y + 1 < h; ++y) {
    put(chunk, 0, y, g.vertical, style);
    put(chunk, w - 1, y, g.vertical, style);
  }
  put(chunk, 0, 0, g.top_left, style);
  put(chunk, w - 1, 0, g.top_right, style);
  put(chunk, 0, h - 1, g.bottom_left, style);
  put(chunk, w - 1, h - 1, g.bottom_right, style);
}

// Returns the area left for content, in coordinates local to the chunk. Without a kind that is the
// whole chunk; with one, a 10 by 4 chunk gives {1, 1, 8, 2}. A 2 by 2 chunk is all border and
// leaves a width and height of 0.
render::Rect draw_border_inner(Chunk& chunk, std::optional<BorderKind> kind, const Style& style) {
  const std::uint16_t w = chunk.area().width, h = chunk.area().height;
  if (!kind) return {0, 0, w, h};
  // The same limit as in draw_border; it also keeps the subtractions below from going negative and
  // wrapping in the casts.
  if (w < 2 || h < 2) return {};
  draw_border(chunk, *kind, style);
  return {1, 1, static_cast<std::uint16_t>(w - 2), static_cast<std::uint16_t>(h - 2)};
}

// Writes spaces, not just colours, so characters already in the chunk are erased; call it before
// drawing content.
void fill_background(Chunk& chunk, const Style& style) {
  for (std::uint32_t y = 0; y < chunk.area().height; ++y) {
    for (std::uint32_t x = 0; x < chunk.area().width; ++x) put(chunk, x, y, U' ', style);
  }
}

void draw_gauge(Chunk& chunk, GaugeLook look, std::uint16_t cells, double progress, const Style& empty,
                const Style& filled) {
  switch (look) {
    case GaugeLook::Line: return draw_gauge_line(chunk, cells, progress, empty, filled);
    case GaugeLook::Blocks: return draw_gauge_blocks(chunk, cells, progress, empty, filled);
    case GaugeLook::Squares: return draw_gauge_squares(chunk, cells, progress, empty, filled);
    case GaugeLook::Brackets: return draw_gauge_brackets(chunk, cells, progress, empty, filled);
  }
}

// The last filled cell is a half-length tip. With 10 cells at 0.35, filled_cells gives 4: three
// heavy cells, one tip and six light cells.
void draw_gauge_line(Chunk& chunk, std::uint16_t n, double progress, const Style& empty, const Style& filled) {
  const double x = sanitize(progress);
  // Complete progress is handled apart because the loop below would still end in the half tip. At
  // 0.99 all 10 cells count as filled, yet the tip shows that the end isn't reached.
  if (x >= 1.0) {
    for (std::uint32_t i = 0; i < n; ++i) put(chunk, i, 0, U'\u2501', filled);
    return;
  }
  const std::uint32_t a = filled_cells(n, x);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (a > 0 && i + 1 < a) put(chunk, i, 0, U'\u2501', filled);
    else if (a > 0 && i + 1 == a) put(chunk, i, 0, U'\u2578', filled);
    else put(chunk, i, 0, U'\u2500', empty);
  }
}

void draw_gauge_blocks(Chunk& chunk, std::uint16_t n, double progress, const Style& empty, const Style& filled) {
  // Ordered from one eighth to seven eighths; the full block is drawn separately.
  static constexpr char32_t kEighths[] = {U'\u258F', U'\u258E', U'\u258D', U'\u258C', U'\u258B', U'\u258A', U'\u2589'};
  const double x = sanitize(progress);
  const double exact = n * x;
  // Negative progress must be clamped before the cast, since converting a negative double to an
  // unsigned type is undefined.
  const std::uint32_t full = static_cast<std::uint32_t>(std::clamp(std::floor(exact), 0.0, 65535.0));
  const double f = exact - full;
  // With negative progress full is 0 and f is below zero, so no partial cell is drawn.
  const bool partial = !(x >= 1.0 || f <= 0.0);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i < full) {
      put(chunk, i, 0, U'\u2588', filled);
    } else if (partial && i == full) {
      // Splits the open range 0 to 1 into seven equal steps, giving indexes 0 to 6.
      double entry = std::min(std::ceil(7 * f) - 1, 6.0);
      put(chunk, i, 0, kEighths[entry > 0 ? static_cast<std::size_t>(entry) : 0], filled);
    } else {
      put(chunk, i, 0, U'\u2591', empty);
    }
  }
}

// Has no partial glyph, so a cell that has barely begun counts as filled.
void draw_gauge_squares(Chunk& chunk, std::uint16_t n, double progress, const Style& empty, const Style& filled) {
  const std::uint32_t a = filled_cells(n, sanitize(progress));
  for (std::uint32_t i = 0; i < n; ++i) {
    if (i < a) put(chunk, i, 0, U'\u25A0', filled);
    else put(chunk, i, 0, U'\u25A1', empty);
  }
}

void draw_gauge_brackets(Chunk& chunk, std::uint16_t n, double progress, const Style& empty, const Style& filled) {
  // Two brackets and at least one cell between them need a width of 3.
  if (n < 3) return draw_gauge_squares(chunk, n, progress, empty, filled);
  const double x = sanitize(progress);
  const double inner = n - 2;
  // Stays a double and is compared with the index, so a huge progress needs no cast; the loop
  // bound keeps the marks inside the brackets.
  const double c = std::max(std::round(x * inner), 0.0);
  put(chunk, 0, 0, U'[', empty);
  for (std::uint32_t i = 0; i < inner; ++i) {
    if (i < c) put(chunk, i + 1, 0, U'#', filled);
    else put(chunk, i + 1, 0, U'-', empty);
  }
  put(chunk, n - 1u, 0, U']', empty);
}

// Counts decimal digits and adds two columns: 0 needs 3, 42 needs 4, and the largest 64-bit value,
// with 20 digits, needs 22. A hidden label takes no room.
std::uint16_t gauge_label_width(std::uint64_t value, bool shown) {
  if (!shown) return 0;
  std::uint16_t digits = 1;
  for (std::uint64_t v = std::max<std::uint64_t>(value, 1); v >= 10; v /= 10) ++digits;
  return digits + 2;
}

// Picks one style for the whole line from its first characters and draws the text with its marks
// left in. No state passes between lines, so a line inside a code fence is styled by its own
// prefix, not as code.
void style_markdown_line(Chunk& chunk, std::string_view text, const Style& style) {
  auto styled = [](const char* fg, const char* bg, std::uint8_t modifiers) {
    auto rgb = [](const char* hex) {
      // Skips the leading '#'. The casts keep the low byte of each shift, so 7dd3fc splits into
      // 7d, d3 and fc.
      auto v = static_cast<std::uint32_t>(std::strtoul(hex + 1, nullptr, 16));
      return TuiColor::rgb(static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                           static_cast<std::uint8_t>(v));
    };
    return convert_style(ThemeStyle{rgb(fg), bg ? std::optional(rgb(bg)) : std::nullopt, modifiers});
  };
  // The line inks are made for a dark page; where black would read better
  // than white on the page, darker ones of the same hues. Code keeps its own
  // dark block.
  const std::optional<render::Color> page = style.background();
  // A page without a background, or with one that isn't RGB, has no value to compare and gets the
  // inks for dark pages.
  const bool light = page && page->is_rgb() &&
                     contrast_ratio(page->rgb_value(), render::Rgb{0, 0, 0}) >
                         contrast_ratio(page->rgb_value(), render::Rgb{255, 255, 255});
  Style chosen = style;
  // The markers include their trailing space, so "#tag" or "-x" keeps the caller's style, as do
  // headings of four or more marks.
  if (text.starts_with("# ")) {
    chosen = styled(light ? "#0369a1" : "#7dd3fc", nullptr, ThemeStyle::BOLD);
  } else if (text.size() > 2 && (text.starts_with("## ") || text.starts_with("### "))) {
    chosen = styled(light ? "#1d4ed8" : "#93c5fd", nullptr, ThemeStyle::BOLD);
  } else if (text.starts_with("- ") || text.starts_with("* ")) {
    chosen = styled(light ? "#1e293b" : "#e2e8f0", nullptr, 0);
  } else if (text.starts_with("```") || text.starts_with("`")) {
    chosen = styled("#c4b5fd", "#27272a", 0);
  } else if (text.starts_with(">")) {
    chosen = styled(light ? "#475569" : "#94a3b8", nullptr, ThemeStyle::ITALIC);
  }
  if (!text.empty()) (void)chunk.set_string(0, 0, text, chosen);
}

// Turns a rectangle local to the chunk into buffer coordinates. The sums are made in 32 bits so
// that they can't wrap before saturate sees them.
std::optional<Chunk> sub_chunk(const Chunk& chunk, const render::Rect& local) {
  const render::Rect& area = chunk.area();
  auto part = chunk.from_area(render::Rect{render::Rect::saturate(std::uint32_t{area.x} + local.x),
                                           render::Rect::saturate(std::uint32_t{area.y} + local.y), local.width,
                                           local.height});
  return part ? std::optional<Chunk>(std::move(*part)) : std::nullopt;
}

// Paints one entry per row, starting at the frame's offset, and cuts long entries instead of
// wrapping them.
void draw_log_lines(Chunk& chunk, const LogLinesFrame& frame, std::optional<BorderKind> border,
                    const std::optional<ThemeStyle>& own_style, std::span<const LogEntry> entries,
                    const LogInks& inks) {
  const ThemeStyle& base = frame.theme.style(PaletteStyle::base);
  const ThemeStyle fill = merge_style(base, own_style);
  fill_background(chunk, convert_style(fill));

  const ThemeStyle& edge = frame.theme.style(frame.focused ? PaletteStyle::border_focused : PaletteStyle::border);
  const render::Rect inner = draw_border_inner(chunk, border, convert_style(edge));
  // Besides saving work, this keeps entries.size() - 1 below from wrapping on an empty list.
  // Background and border are drawn by then, so an empty log still shows its frame.
  if (entries.empty() || inner.is_empty()) return;
  auto inside = sub_chunk(chunk, inner);
  if (!inside) return;

  const text::TextMetrics metrics = chunk.buffer().metrics();
  // An offset past the end falls back to the last entry: offset 9 with 5 entries starts at index 4
  // and fills one row.
  const std::size_t first = std::min(frame.offset, entries.size() - 1);
  for (std::size_t row = 0; row < inner.height && first + row < entries.size(); ++row) {
    const LogEntry& e = entries[first + row];
    // Sets no background, leaving that choice to the fill already painted.
    ThemeStyle look{std::nullopt, std::nullopt, 0};
    switch (e.kind) {
      case 1: look.fg = inks.info; break;
      case 2: look.fg = inks.plain; break;
      case 3: look.fg = inks.warning; break;
      case 4: look = ThemeStyle{inks.error, std::nullopt, ThemeStyle::BOLD}; break;
      default: look.fg = inks.muted; break;
    }
    // Cuts by columns, not bytes. Tabs become spaces, and a wide character split by the right edge
    // is replaced by a space.
    const std::string line = text::slice_columns(e.text, metrics, 0, inner.width);
    (void)inside->set_string(0, static_cast<std::uint16_t>(row), line, convert_style(look));
  }
}

}  // namespace vantok::tui
