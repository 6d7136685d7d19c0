#pragma once
// Layers stacked over one base widget: the base fills the area, every
// further child is a layer that fills the area or is sized, anchored to one
// of nine points of the area (or of a rectangle in it), shifted, kept inside
// and drawn over the base in ascending z order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "vantok/tui/widget.hpp"

namespace vantok::tui {

// Column = value mod 3 (left, middle, right), row = value div 3.
enum class LayerAnchor : std::uint8_t { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

struct LayerPlacement {
  struct Fill {};
  struct Anchored {
    std::optional<std::uint16_t> width;
    std::optional<std::uint16_t> height;
    std::int16_t offset_x = 0;
    std::int16_t offset_y = 0;
    LayerAnchor anchor = LayerAnchor::TopLeft;
    LayerAnchor align = LayerAnchor::TopLeft;
  };
  // Anchored to `rect`, whose position is relative to the overlay's area.
  struct AnchoredTo {
    std::optional<std::uint16_t> width;
    std::optional<std::uint16_t> height;
    Rect rect;
    std::int16_t offset_x = 0;
    std::int16_t offset_y = 0;
    LayerAnchor anchor = LayerAnchor::TopLeft;
    LayerAnchor align = LayerAnchor::TopLeft;
  };
  std::variant<Fill, Anchored, AnchoredTo> value;

  static LayerPlacement fill() { return {Fill{}}; }
  static LayerPlacement anchored(Anchored a) { return {a}; }
  static LayerPlacement anchored_to(AnchoredTo a) { return {a}; }
};

// Layer indices 1 .. z.size() − 1 ordered by z, ascending; equal z keeps the
// order of addition.
std::vector<std::size_t> sort_layers_by_z(std::span<const std::int16_t> z);

class Overlay final : public WidgetOf<Overlay> {
 public:
  template <class W>
    requires std::is_base_of_v<Widget, W>
  explicit Overlay(W base) : Overlay(WidgetBox(std::make_unique<W>(std::move(base)))) {}
  explicit Overlay(WidgetBox base);

  template <class W>
    requires std::is_base_of_v<Widget, W>
  Overlay&& layer(W widget, LayerPlacement placement, std::int16_t z) && {
    return std::move(*this).layer(WidgetBox(std::make_unique<W>(std::move(widget))), placement, z);
  }
  Overlay&& layer(WidgetBox widget, LayerPlacement placement, std::int16_t z) &&;
  Overlay&& key(std::string k) &&;
  Overlay&& focus_scope(FocusScope scope) &&;

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override {
    return focus_scope_ ? FocusPolicy::scope(*focus_scope_) : FocusPolicy::none();
  }
  std::span<const WidgetBox> children() const override { return children_; }
  std::optional<std::string_view> key() const override {
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }

 private:
  std::optional<Rect> layer_rect(std::size_t index, const Rect& area, const LayoutCtx& ctx) const;

  std::vector<WidgetBox> children_;
  std::vector<LayerPlacement> layers_;
  std::vector<std::int16_t> z_values_;
  std::optional<std::string> key_;
  std::optional<FocusScope> focus_scope_;
};

}  // namespace vantok::tui
