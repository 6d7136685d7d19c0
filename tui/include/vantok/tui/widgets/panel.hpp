#pragma once
// The framed column container: a background, an optional box border with a
// title in its top edge, and the children stacked inside border and
// padding. Its border may blend toward a hover style while the pointer is
// over the panel or one of its descendants ("panel-hover").

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/widgets/container.hpp"

namespace vantok::tui {

class Panel final : public WidgetOf<Panel> {
 public:
  Panel() = default;

  Panel title(std::string text) && { return set_field(*this, title_, std::optional(std::move(text))); }
  Panel key(std::string k) && { return set_field(*this, key_, std::optional(std::move(k))); }
  Panel padding(std::uint16_t top, std::uint16_t right, std::uint16_t bottom, std::uint16_t left) && {
    return set_field(*this, padding_, Padding{top, right, bottom, left});
  }
  Panel gap(std::uint16_t rows) && { return set_field(*this, gap_, rows); }
  Panel border(std::optional<BorderKind> kind) && { return set_field(*this, border_, kind); }
  Panel style(ThemeStyle s) && { return set_field(*this, style_, s); }
  Panel hover_style(ThemeStyle s) && { return set_field(*this, hover_style_, std::optional(s)); }
  // Border and title, over the theme's border style.
  Panel border_style(ThemeStyle s) && { return set_field(*this, border_style_, std::optional(s)); }
  // The title alone, over the border's style: a border may be faint where
  // its title must still be read.
  Panel title_style(ThemeStyle s) && { return set_field(*this, title_style_, std::optional(s)); }
  template <class W>
  Panel child(W widget) && {
    children_.push_back(box_widget(std::move(widget)));
    return std::move(*this);
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  // The style its whole area is filled with before anything else is drawn.
  render::Style fill_style(const Theme& theme) const;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  bool update_transitions(TransitionCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  std::span<const WidgetBox> children() const override { return children_; }
  std::optional<std::string_view> key() const override { return key_; }

 private:
  std::uint16_t border_cells() const { return border_ ? 2 : 0; }

  std::vector<WidgetBox> children_;
  std::optional<std::string> title_;
  std::optional<std::string> key_;
  Padding padding_{1, 1, 1, 1};
  std::uint16_t gap_ = 0;
  std::optional<BorderKind> border_ = BorderKind::Plain;
  ThemeStyle style_;
  std::optional<ThemeStyle> hover_style_;
  std::optional<ThemeStyle> border_style_;
  std::optional<ThemeStyle> title_style_;
};

// A title cut to the top edge of a box W columns wide (W − 4 columns), written
// at column 2 of row 0; nothing when it comes out empty.
void draw_box_title(Chunk& chunk, std::string_view title, const render::Style& style);

// What a stacked column of children declares: the widest content width and
// the content heights summed with the gaps between them.
MeasuredSize stacked_content(std::span<const WidgetBox> children, std::uint16_t gap);

}  // namespace vantok::tui
