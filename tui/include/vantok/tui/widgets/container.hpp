#pragma once
// The general row or column container: lays its children out along one axis
// through the layout engine, with padding, a gap, cross-axis alignment and
// main-axis justification; may draw a border and a background, carry a key
// and open a focus scope.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/layout/flex.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

struct Padding {
  std::uint16_t top = 0;
  std::uint16_t right = 0;
  std::uint16_t bottom = 0;
  std::uint16_t left = 0;
  friend bool operator==(const Padding&, const Padding&) = default;
};

class Container final : public WidgetOf<Container> {
 public:
  explicit Container(FlexDirection direction = FlexDirection::Column) : direction(direction) {}

  // Boxes `widget` and appends it; children keep the order of the calls.
  template <class W>
  Container child(W widget) && {
    children_list.push_back(box_widget(std::move(widget)));
    return std::move(*this);
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override;
  std::span<const WidgetBox> children() const override { return children_list; }
  std::span<const WidgetBox> retained_children() const override { return retained_list; }
  std::optional<std::string_view> key() const override;

  std::vector<WidgetBox> children_list;
  // Kept mounted with their stored state, but neither laid out, drawn nor focusable.
  std::vector<WidgetBox> retained_list;
  std::optional<std::string> stable_key;
  std::optional<FocusScope> focus_scope;
  Padding padding;
  std::uint16_t gap = 0;
  FlexDirection direction;
  std::optional<BorderKind> border;
  std::optional<AlignItems> align;
  std::optional<JustifyContent> justify;
  ThemeStyle style;  // overrides the theme's background and border styles

 private:
  std::uint16_t border_cells() const { return border ? 2 : 0; }
};

}  // namespace vantok::tui
