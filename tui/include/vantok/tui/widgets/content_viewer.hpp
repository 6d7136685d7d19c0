#pragma once
// Two read-only text views scrolled by keys and the wheel: the content
// viewer shows a document with markdown-like line colours, the log view a
// list of entries coloured by kind. Both keep their offset in a
// `ContentViewerState`.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantok/tui/content_viewer_state.hpp"
#include "vantok/tui/drawing.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

// Border byte 255: no box.
inline constexpr std::uint8_t kNoBorder = 255;

// The lines a standard line iterator yields: cut at "\n", a "\r" before it
// dropped, no extra empty line after a final "\n".
std::vector<std::string_view> document_lines(std::string_view text);

class ContentViewer final : public WidgetOf<ContentViewer> {
 public:
  ContentViewer(std::string text, std::uint16_t height, std::uint8_t border = kNoBorder)
      : text_(std::move(text)), height_(height), border_(border) {}
  ContentViewer style(ThemeStyle s) && {
    style_ = s;
    return std::move(*this);
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override { return FocusPolicy::focusable_list(); }

 private:
  std::string text_;
  std::uint16_t height_;
  std::uint8_t border_;
  std::optional<ThemeStyle> style_;
};

class LogView final : public WidgetOf<LogView> {
 public:
  LogView(std::vector<LogEntry> entries, std::uint16_t height, std::uint8_t border = kNoBorder)
      : entries_(std::move(entries)), height_(height), border_(border) {}
  LogView style(ThemeStyle s) && {
    style_ = s;
    return std::move(*this);
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override { return FocusPolicy::focusable_list(); }

 private:
  std::vector<LogEntry> entries_;
  std::uint16_t height_;
  std::uint8_t border_;
  std::optional<ThemeStyle> style_;
};

}  // namespace vantok::tui
