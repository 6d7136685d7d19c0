#pragma once
// Drawing helpers shared by widgets: borders, background fills, gauges and
// markdown-like lines. Cell errors of the chunk are dropped: drawing never
// fails.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vantok/render/chunk.hpp"
#include "vantok/render/style.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::tui {

enum class BorderKind : std::uint8_t { Blank = 0, Plain = 1, Double = 2, Rounded = 3, Thick = 4 };

// A box around the chunk; nothing when it is narrower or lower than 2
// cells. Box glyphs that are not one column wide under the chunk's text
// metrics fall back to "+", "-" and "|".
void draw_border(render::Chunk& chunk, BorderKind kind, const render::Style& style);
// Draws the border (none when `kind` is absent) and returns the rectangle
// inside it, in chunk coordinates.
render::Rect draw_border_inner(render::Chunk& chunk, std::optional<BorderKind> kind, const render::Style& style);
// The part of the chunk at `local` (chunk coordinates); none when it does
// not lie inside the buffer.
std::optional<render::Chunk> sub_chunk(const render::Chunk& chunk, const render::Rect& local);
// Every cell of the chunk becomes a space in `style`.
void fill_background(render::Chunk& chunk, const render::Style& style);

enum class GaugeLook : std::uint8_t { Line = 0, Blocks = 1, Squares = 2, Brackets = 3 };

// A gauge of `cells` cells on row 0 at `progress`; `empty` and `filled` are
// the styles of the two parts.
void draw_gauge(render::Chunk& chunk, GaugeLook look, std::uint16_t cells, double progress,
                const render::Style& empty, const render::Style& filled);
void draw_gauge_line(render::Chunk& chunk, std::uint16_t cells, double progress, const render::Style& empty,
                     const render::Style& filled);
void draw_gauge_blocks(render::Chunk& chunk, std::uint16_t cells, double progress, const render::Style& empty,
                       const render::Style& filled);
void draw_gauge_squares(render::Chunk& chunk, std::uint16_t cells, double progress, const render::Style& empty,
                        const render::Style& filled);
void draw_gauge_brackets(render::Chunk& chunk, std::uint16_t cells, double progress, const render::Style& empty,
                         const render::Style& filled);
// Width of a gauge's numeric label: the digits of max(value, 1) plus 2.
std::uint16_t gauge_label_width(std::uint64_t value, bool shown);

// Writes `text` at (0, 0), styled by how the line starts (headings, list
// items, code, quotes), else with `style`.
void style_markdown_line(render::Chunk& chunk, std::string_view text, const render::Style& style);

// One line of a levelled log: its text and its kind (1 info, 2 plain,
// 3 warning, 4 error, other: muted).
struct LogEntry {
  std::string text;
  std::uint8_t kind = 0;
};

// The ink of each kind of log line (errors are drawn bold too). The default
// reads on a dark page; a light page needs darker ones.
struct LogInks {
  TuiColor info = TuiColor::rgb(0x93, 0xc5, 0xfd);
  TuiColor plain = TuiColor::rgb(0xe2, 0xe8, 0xf0);
  TuiColor warning = TuiColor::rgb(0xfd, 0xe0, 0x47);
  TuiColor error = TuiColor::rgb(0xfc, 0xa5, 0xa5);
  TuiColor muted = TuiColor::rgb(0x94, 0xa3, 0xb8);
};

// How a log view draws itself this frame: what its render context knows.
struct LogLinesFrame {
  const Theme& theme;
  bool focused = false;
  // First visible line (the view's stored offset); capped at the last line.
  std::size_t offset = 0;
};

// Fills the chunk (own style over the theme's `base`), draws the border
// (`border_focused` while focused, else `border`) and writes the visible
// lines, each cut to the inner width and coloured by its kind.
void draw_log_lines(render::Chunk& chunk, const LogLinesFrame& frame, std::optional<BorderKind> border,
                    const std::optional<ThemeStyle>& own_style, std::span<const LogEntry> entries,
                    const LogInks& inks = {});

}  // namespace vantok::tui
