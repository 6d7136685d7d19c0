#pragma once
// A stack of layers over one base widget: the base fills the area, every
// further layer is placed inside it by its own placement and drawn above the
// layers with a lower z value (equal z values keep the order of adding).

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vantok/tui/widget.hpp"

namespace vantok::tui {

// One of nine reference points of a rectangle: column value mod 3 (left,
// middle, right), row value div 3 (top, middle, bottom).
enum class LayerAnchor : std::uint8_t {
  TopLeft = 0, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight,
};

// Where one layer sits in the overlay's area.
struct LayerPlacement {
  // The whole area (the base's placement).
  struct Fill {};
  // `align`'s point of the layer on `anchor`'s point of the area (or of
  // `rect`, relative to the area's origin, when present), shifted by the
  // offset and kept inside the area. An open size is the layer's measured
  // size.
  struct Anchored {
    std::optional<std::uint16_t> width;
    std::optional<std::uint16_t> height;
    std::int16_t offset_x = 0;
    std::int16_t offset_y = 0;
    LayerAnchor anchor = LayerAnchor::Center;
    LayerAnchor align = LayerAnchor::Center;
    std::optional<Rect> rect;
  };
  std::variant<Fill, Anchored> form;

  static LayerPlacement fill() { return {Fill{}}; }
  static LayerPlacement anchored(std::optional<std::uint16_t> width, std::optional<std::uint16_t> height,
                                 LayerAnchor anchor = LayerAnchor::Center, LayerAnchor align = LayerAnchor::Center,
                                 std::int16_t offset_x = 0, std::int16_t offset_y = 0) {
    return {Anchored{width, height, offset_x, offset_y, anchor, align, std::nullopt}};
  }
  // Anchored to `rect` (relative to the area's origin) instead of the area.
  static LayerPlacement anchored_to(const Rect& rect, std::optional<std::uint16_t> width,
                                    std::optional<std::uint16_t> height, LayerAnchor anchor = LayerAnchor::Center,
                                    LayerAnchor align = LayerAnchor::Center, std::int16_t offset_x = 0,
                                    std::int16_t offset_y = 0) {
    return {Anchored{width, height, offset_x, offset_y, anchor, align, rect}};
  }
};

class Overlay final : public WidgetOf<Overlay> {
 public:
  template <class W>
  explicit Overlay(W base) {
    add(box_widget(std::move(base)), LayerPlacement::fill(), INT16_MIN);
  }

  template <class W>
  Overlay layer(W widget, LayerPlacement placement, std::int16_t z) && {
    add(box_widget(std::move(widget)), placement, z);
    return std::move(*this);
  }
  Overlay key(std::string k) && {
    key_ = std::move(k);
    return std::move(*this);
  }
  Overlay focus_scope(FocusScope scope) && {
    focus_scope_ = std::move(scope);
    return std::move(*this);
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  SizeSpec size_spec() const override;
  SizeHint size_hint() const override { return SizeHint::from_spec(size_spec()); }
  SizeHint size_hint_in(const LayoutCtx&) const override { return size_hint(); }
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  FocusPolicy focus_policy() const override;
  std::span<const WidgetBox> children() const override { return children_; }
  std::optional<std::string_view> key() const override { return key_; }

  std::span<const LayerPlacement> placements() const { return placements_; }

 private:
  void add(WidgetBox widget, LayerPlacement placement, std::int16_t z) {
    children_.push_back(std::move(widget));
    placements_.push_back(placement);
    z_.push_back(z);
  }

  std::vector<WidgetBox> children_;
  std::vector<LayerPlacement> placements_;
  std::vector<std::int16_t> z_;
  std::optional<std::string> key_;
  std::optional<FocusScope> focus_scope_;
};

// Layer `index` of `overlay` resolved in `area`: its placement when the
// resolved rectangle overlaps the area. An index outside the overlay's
// lists stops the program.
std::optional<ChildPlacement> place_overlay_layer(const Overlay& overlay, const Rect& area, std::size_t index,
                                                  const LayoutCtx& ctx);

}  // namespace vantok::tui
