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

std::optional<BorderKind> border_kind(std::uint8_t border) {
  return border == kNoBorder ? std::nullopt : std::optional(static_cast<BorderKind>(std::min<std::uint8_t>(border, 4)));
}

SizeSpec view_spec(std::uint16_t height, std::uint8_t border) {
  return SizeSpec{1.0F, std::nullopt, height, static_cast<std::uint16_t>(border == kNoBorder ? 24 : 26), height};
}

// The widest line, at least 24, plus the box; then the limits.
MeasuredSize measure_view(std::size_t widest, std::uint16_t height, std::uint8_t border, AvailableSize available) {
  std::uint16_t width = std::max<std::uint16_t>(render::Rect::saturate(std::min<std::size_t>(widest, 0xFFFF)), 24);
  if (border != kNoBorder) width = cells::add(width, 2);
  return {available.width.resolve(width), available.height.resolve(height)};
}

void scroll_view(const Event& event, EventCtx& ctx, std::uint64_t total, std::uint16_t height, std::uint8_t border) {
  if (const auto* key = std::get_if<render::KeyEvent>(&event); key != nullptr && key->kind == render::KeyEventKind::Release) {
    return;
  }
  ctx.scroll_content(event, total, height, border != kNoBorder);
}

}  // namespace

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

SizeSpec ContentViewer::size_spec() const { return view_spec(height_, border_); }

MeasuredSize ContentViewer::measure(AvailableSize available, const LayoutCtx&) const {
  std::size_t widest = 0;
  for (std::string_view line : document_lines(text_)) widest = std::max(widest, render::text::display_width(line));
  return measure_view(widest, height_, border_, available);
}

void ContentViewer::handle_event(const Event& event, EventCtx& ctx) const {
  scroll_view(event, ctx, document_lines(text_).size(), height_, border_);
}

void ContentViewer::render(Chunk& chunk, const RenderCtx& ctx) const {
  const std::vector<std::string_view> lines = document_lines(text_);
  if (chunk.area().is_empty()) return;
  const Theme& theme = *ctx.theme;
  const render::Style text_style = convert_style(merge_style(theme.style(PaletteStyle::base), style_));
  const render::Style frame = convert_style(theme.style(ctx.is_focused() ? PaletteStyle::border_focused : PaletteStyle::border));
  fill_background(chunk, text_style);
  const Rect inside = draw_border_inner(chunk, border_kind(border_), frame);
  if (lines.empty() || inside.is_empty()) return;
  const std::size_t n = lines.size();
  const std::size_t rows = std::min(inside.height, height_);
  const std::uint64_t offset = ctx.state<ContentViewerState>().offset;
  // A document that shrank below the stored offset shows its last page
  // instead of a blank or half page.
  const std::size_t max_first = n > rows ? n - rows : 0;
  const std::size_t first = static_cast<std::size_t>(std::min<std::uint64_t>(offset, max_first));
  for (std::size_t i = 0; i < rows && first + i < n; ++i) {
    auto row = sub_chunk(chunk, Rect{inside.x, static_cast<std::uint16_t>(inside.y + i), inside.width, 1});
    if (row) style_markdown_line(*row, lines[first + i], text_style);
  }
}

SizeSpec LogView::size_spec() const { return view_spec(height_, border_); }

MeasuredSize LogView::measure(AvailableSize available, const LayoutCtx&) const {
  std::size_t widest = 0;
  for (const LogEntry& e : entries_) widest = std::max(widest, render::text::display_width(e.text));
  return measure_view(widest, height_, border_, available);
}

void LogView::handle_event(const Event& event, EventCtx& ctx) const {
  scroll_view(event, ctx, entries_.size(), height_, border_);
}

void LogView::render(Chunk& chunk, const RenderCtx& ctx) const {
  if (chunk.area().is_empty()) return;
  const LogLinesFrame frame{*ctx.theme, ctx.is_focused(), static_cast<std::size_t>(ctx.state<ContentViewerState>().offset)};
  draw_log_lines(chunk, frame, border_kind(border_), style_, entries_);
}

}  // namespace vantok::tui
