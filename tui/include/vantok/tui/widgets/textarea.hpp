#pragma once
// The multi-line text area, controlled by the app: the app hands in the text
// as `value` on every rebuild and hears of edits through `on_change` and of
// Ctrl+Enter through `on_submit`. Cursor, selection and scroll live in the
// widget's `TextAreaState`. And the notebook's one-line prompt field built
// on it.

#include <cstdint>
#include <optional>
#include <string>

#include "vantok/tui/message.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

struct TextAreaState {
  static constexpr std::string_view type_name = "vantok_tui::widgets::controls::textarea::TextAreaState";

  std::optional<std::string> text;  // none: the widget's value
  std::size_t cursor = 0;           // byte offset
  std::optional<std::size_t> anchor;
  std::uint64_t scroll_x = 0;  // first visible column
  std::uint64_t scroll_y = 0;  // first visible line
  // The wheel moved the view: until the next edit or click it does not
  // follow the cursor.
  bool detached = false;
  // A left press inside the text started a selection that drags extend.
  bool dragging = false;
};

class TextArea final : public WidgetOf<TextArea> {
 public:
  explicit TextArea(std::string value) : value_(std::move(value)) {}

  TextArea placeholder(std::string text) && { return set_field(*this, placeholder_, std::optional(std::move(text))); }
  TextArea key(std::string k) && { return set_field(*this, key_, std::optional(std::move(k))); }
  // `f(const std::string& text)` returns the app message.
  template <class F>
  TextArea on_change(F f) && {
    return set_field(*this, on_change_, handler<const std::string&>(std::move(f)));
  }
  template <class F>
  TextArea on_submit(F f) && {
    return set_field(*this, on_submit_, handler<const std::string&>(std::move(f)));
  }
  // Declared height, box included.
  TextArea rows(std::uint16_t n) && { return set_field(*this, rows_, n); }
  TextArea borderless(bool on) && { return set_field(*this, borderless_, on); }
  TextArea disabled(bool on) && { return set_field(*this, disabled_, on); }
  TextArea style(ThemeStyle s) && { return set_field(*this, style_, std::optional(s)); }
  TextArea focus_style(ThemeStyle s) && { return set_field(*this, focus_style_, std::optional(s)); }

  void sync_state(SyncCtx& ctx) const override;
  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  bool update_transitions(TransitionCtx& ctx) const override;
  SizeSpec size_spec() const override;
  SizeHint size_hint() const override;
  SizeHint size_hint_in(const LayoutCtx& ctx) const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override { return disabled_ ? FocusPolicy::none() : FocusPolicy::focusable(); }
  std::optional<std::string_view> key() const override { return key_; }

  // The widest line of the value or the placeholder, at least 20, plus the
  // box.
  std::uint16_t content_width(const text::TextMetrics& metrics) const;

 private:
  std::uint16_t inset() const { return borderless_ ? 0 : 1; }
  void draw_text(Chunk& chunk, std::uint16_t inset, const TextAreaState& state, const ThemeStyle& base,
                 const ThemeStyle& selection, const render::Style& cursor, bool focused) const;

  std::string value_;
  std::optional<std::string> placeholder_;
  std::optional<std::string> key_;
  Handler<const std::string&> on_change_;
  Handler<const std::string&> on_submit_;
  std::uint16_t rows_ = 5;
  bool borderless_ = false;
  bool disabled_ = false;
  std::optional<ThemeStyle> style_;
  std::optional<ThemeStyle> focus_style_;
};

// The notebook's prompt field: a text area one row high that keeps its text
// on one line (pasted line breaks become spaces) and leaves Enter to the
// app.
class PromptInput final : public WidgetOf<PromptInput> {
 public:
  explicit PromptInput(TextArea area) : area_(std::move(area)) {}

  void sync_state(SyncCtx& ctx) const override { area_.sync_state(ctx); }
  void render(Chunk& chunk, const RenderCtx& ctx) const override { area_.render(chunk, ctx); }
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override { return SizeSpec{1.0F, std::nullopt, 1, 0, 1}; }
  FocusPolicy focus_policy() const override { return area_.focus_policy(); }
  std::optional<std::string_view> key() const override { return area_.key(); }

 private:
  TextArea area_;
};

}  // namespace vantok::tui
