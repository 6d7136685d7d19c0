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

// What both views share: a declared height (box included), an optional box
// (255: none) and style; their size, focus and scrolling. The concrete view
// supplies its line count, widest line and drawing.
class ScrolledTextView : public Widget {
 public:
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override { return FocusPolicy::focusable_list(); }
  std::optional<std::string_view> key() const override { return key_; }

 protected:
  ScrolledTextView(std::uint16_t height, std::uint8_t border) : height_(height), border_(border) {}
  std::optional<BorderKind> border_kind() const;
  virtual std::uint64_t total() const = 0;
  virtual std::size_t widest() const = 0;

  std::uint16_t height_;
  std::uint8_t border_;
  std::optional<ThemeStyle> style_;
  std::optional<std::string> key_;  // none by default: the position identifies the view
};

class ContentViewer final : public ScrolledTextView {
 public:
  ContentViewer(std::string text, std::uint16_t height, std::uint8_t border = kNoBorder)
      : ScrolledTextView(height, border), text_(std::move(text)) {}
  ContentViewer style(ThemeStyle s) && { return set_field(*this, style_, std::optional(s)); }
  ContentViewer key(std::string k) && { return set_field(*this, key_, std::optional(std::move(k))); }

  TypeId type_id() const override { return tui::type_id<ContentViewer>(); }
  void render(Chunk& chunk, const RenderCtx& ctx) const override;

 private:
  std::uint64_t total() const override { return document_lines(text_).size(); }
  std::size_t widest() const override;

  std::string text_;
};

class LogView final : public ScrolledTextView {
 public:
  LogView(std::vector<LogEntry> entries, std::uint16_t height, std::uint8_t border = kNoBorder)
      : ScrolledTextView(height, border), entries_(std::move(entries)) {}
  LogView style(ThemeStyle s) && { return set_field(*this, style_, std::optional(s)); }
  LogView key(std::string k) && { return set_field(*this, key_, std::optional(std::move(k))); }
  LogView inks(LogInks i) && { return set_field(*this, inks_, i); }

  TypeId type_id() const override { return tui::type_id<LogView>(); }
  void render(Chunk& chunk, const RenderCtx& ctx) const override;

 private:
  std::uint64_t total() const override { return entries_.size(); }
  std::size_t widest() const override;

  std::vector<LogEntry> entries_;
  LogInks inks_;
};

}  // namespace vantok::tui
