/*
 * Collects a text and its display options through chained calls on a temporary, then answers the
 * widget interface's layout and drawing calls from them. The options overwrite one field each, so
 * they can come in any order. Those left out stay empty or keep the defaults declared with the
 * fields.
 */
#pragma once
// Plain text in the theme's text style: optionally recoloured, aligned in
// its area and wrapped by words or characters. It declares its size from
// the text and measures itself against an available width when wrapping.

#include <cstdint>
#include <optional>
#include <string>

#include "vantok/tui/text.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

enum class HAlign : std::uint8_t { Left = 0, Center = 1, Right = 2 };
enum class VAlign : std::uint8_t { Top = 0, Middle = 1, Bottom = 2 };

class Label final : public WidgetOf<Label> {
 public:
  explicit Label(std::string text) : text_(std::move(text)) {}

  // Like the other options, this returns a reference to the same label, not a new one: move the
  // finished chain into its owner within the same expression, or the reference to a temporary
  // dangles.
  Label&& key(std::string k) && { return set(key_, std::optional(std::move(k))); }
  Label&& size(SizeSpec spec) && { return set(size_, std::optional(spec)); }
  Label&& tab_width(std::uint16_t w) && { return set(tab_width_, std::optional(w)); }
  Label&& align(HAlign a) && { return set(h_align_, a); }
  Label&& valign(VAlign a) && { return set(v_align_, a); }
  Label&& wrap(text::WrapMode mode) && { return set(wrap_, mode); }
  Label&& fg(TuiColor c) && { return set(fg_, std::optional(c)); }
  Label&& bg(TuiColor c) && { return set(bg_, std::optional(c)); }
  // Replaces the earlier value instead of adding to it: modifiers(1) followed by modifiers(2)
  // leaves 2.
  Label&& modifiers(std::uint8_t m) && { return set(modifiers_, m); }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  // No layout context is passed in here, so the size comes from default-constructed metrics.
  SizeSpec size_spec() const override { return declaration(text::TextMetrics{}); }
  SizeHint size_hint_in(const LayoutCtx& ctx) const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  std::optional<std::string_view> key() const override {
    // The view points into key_ and must not outlive the label.
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }

 private:
  template <class F, class V>
  Label&& set(F& field, V value) {
    field = std::move(value);
    return std::move(*this);
  }
  SizeSpec declaration(const text::TextMetrics& metrics) const;

  std::string text_;
  std::optional<std::string> key_;
  std::optional<SizeSpec> size_;
  std::optional<std::uint16_t> tab_width_;
  HAlign h_align_ = HAlign::Left;
  VAlign v_align_ = VAlign::Top;
  text::WrapMode wrap_ = text::WrapMode::Off;
  std::optional<TuiColor> fg_;
  std::optional<TuiColor> bg_;
  std::uint8_t modifiers_ = 0;
};

}  // namespace vantok::tui
