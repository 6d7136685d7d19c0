/*
 * Provides the scrolling, sizing and drawing shared by a document viewer and a log view. Both read
 * their scroll offset from ContentViewerState; the common handler passes the line total and height
 * to the scroll logic, and rendering clamps the offset again against what is there now. Each view
 * supplies its own widest(), which the common measure uses.
 */
#include <algorithm>

#include "vantok/render/text.hpp"
#include "vantok/tui/cell_math.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/widgets/content_viewer.hpp"

namespace vantok::tui {
namespace {

// The first of `n` lines shown in `rows` rows from the stored offset: a
// document or log that shrank below the offset shows its last page instead
// of a blank or half page.
std::size_t first_shown(std::uint64_t offset, std::size_t n, std::size_t rows) {
  return static_cast<std::size_t>(std::min<std::uint64_t>(offset, n > rows ? n - rows : 0));
}

}  // namespace

std::optional<BorderKind> ScrolledTextView::border_kind() const {
  // border_ is a plain number, so values above 4 are cut to 4 before the cast to BorderKind;
  // kNoBorder gives no kind at all.
  return border_ == kNoBorder ? std::nullopt : std::optional(static_cast<BorderKind>(std::min<std::uint8_t>(border_, 4)));
}

SizeSpec ScrolledTextView::size_spec() const {
  return SizeSpec{1.0F, std::nullopt, height_, static_cast<std::uint16_t>(border_ == kNoBorder ? 24 : 26), height_};
}

// The widest line, at least 24, plus the box; then the limits.
MeasuredSize ScrolledTextView::measure(AvailableSize available, const LayoutCtx&) const {
  // The width is capped at 0xFFFF before it is narrowed to 16 bits, so a huge line can't wrap
  // round to a small width.
  std::uint16_t width = std::max<std::uint16_t>(render::Rect::saturate(std::min<std::size_t>(widest(), 0xFFFF)), 24);
  if (border_ != kNoBorder) width = cells::add(width, 2);
  return {available.width.resolve(width), available.height.resolve(height_)};
}

void ScrolledTextView::handle_event(const Event& event, EventCtx& ctx) const {
  // Dropping releases keeps one keystroke from scrolling twice.
  if (const auto* key = std::get_if<render::KeyEvent>(&event); key != nullptr && key->kind == render::KeyEventKind::Release) {
    return;
  }
  ctx.scroll_content(event, total(), height_, border_ != kNoBorder);
}

// Splits without copying: the views point into `text`, which must outlive them. Empty text gives
// no lines and a final newline adds none, so "a\r\n\nb\n" yields "a", "" and "b". A '\r' is
// removed only when a newline follows it.
std::vector<std::string_view> document_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (nl != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
  return lines;
}

std::size_t ContentViewer::widest() const {
  std::size_t widest = 0;
  for (std::string_view line : document_lines(text_)) widest = std::max(widest, render::text::display_width(line));
  return widest;
}

void ContentViewer::render(Chunk& chunk, const RenderCtx& ctx) const {
  const std::vector<std::string_view> lines = document_lines(text_);
  if (chunk.area().is_empty()) return;
  const Theme& theme = *ctx.theme;
  const render::Style text_style = convert_style(merge_style(theme.style(PaletteStyle::base), style_));
  const render::Style frame = convert_style(theme.style(ctx.is_focused() ? PaletteStyle::border_focused : PaletteStyle::border));
  fill_background(chunk, text_style);
  const Rect inside = draw_border_inner(chunk, border_kind(), frame);
  if (lines.empty() || inside.is_empty()) return;
  const std::size_t n = lines.size();
  // height_ caps the rows even in a taller area, in line with the height that handle_event scrolls
  // by.
  const std::size_t rows = std::min(inside.height, height_);
  const std::uint64_t offset = ctx.state<ContentViewerState>().offset;
  const std::size_t first = first_shown(offset, n, rows);
  for (std::size_t i = 0; i < rows && first + i < n; ++i) {
    auto row = sub_chunk(chunk, Rect{inside.x, static_cast<std::uint16_t>(inside.y + i), inside.width, 1});
    if (row) style_markdown_line(*row, lines[first + i], text_style);
  }
}

std::size_t LogView::widest() const {
  std::size_t widest = 0;
  for (const LogEntry& e : entries_) widest = std::max(widest, render::text::display_width(e.text));
  return widest;
}

void LogView::render(Chunk& chunk, const RenderCtx& ctx) const {
  if (chunk.area().is_empty()) return;
  // The two border rows are taken off: a framed area 10 high has 8 rows, so 20 entries can start
  // at index 12 at the latest.
  const std::size_t rows = border_ == kNoBorder ? chunk.area().height : cells::sub(chunk.area().height, 2);
  const std::size_t first = first_shown(ctx.state<ContentViewerState>().offset, entries_.size(), rows);
  const LogLinesFrame frame{*ctx.theme, ctx.is_focused(), first};
  draw_log_lines(chunk, frame, border_kind(), style_, entries_, inks_);
}

}  // namespace vantok::tui
