#pragma once
// A dot canvas over the widget's area, drawn by the app's callable on every
// render: the callable receives a canvas whose cell bounds are the area
// (dots outside are dropped) and the area's extent in dots, y upward. With a
// pointer handler the canvas takes focus and reports the mouse in world
// coordinates: the viewport's, or the dot grid's own without one.
//
// The widget is generic over its drawing callable, so an app's scene keeps
// its captured values without a function wrapper; everything but the call
// itself is shared by all instances.

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "vantok/canvas/canvas.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/widgets/canvas_pointer.hpp"
#include "vantok/tui/widgets/world_viewport.hpp"

namespace vantok::tui {

// The canvas of a non-empty `width` × `height` cell area in `mode`, bounds
// fixed to the area's cells.
canvas::Canvas world_dot_canvas(std::uint16_t width, std::uint16_t height, canvas::PaintMode mode);

// Called with the canvas and its extent in dots across and down.
template <class Draw>
concept WorldCanvasDraw = std::invocable<const Draw&, canvas::Canvas&, double, double>;

template <WorldCanvasDraw Draw>
class WorldCanvas final : public WidgetOf<WorldCanvas<Draw>> {
 public:
  explicit WorldCanvas(Draw draw) : draw_(std::move(draw)) {}

  WorldCanvas viewport(WorldViewport v) && { return set_field(*this, pointer_.viewport, std::optional(v)); }
  WorldCanvas key(std::string k) && { return set_field(*this, key_, std::optional(std::move(k))); }
  WorldCanvas size(SizeSpec spec) && { return set_field(*this, size_, spec); }
  WorldCanvas paint_mode(canvas::PaintMode mode) && {
    return set_field(*this, pointer_.paint_mode, static_cast<std::uint8_t>(mode));
  }
  // `f(const CanvasPointer&)` returns the app message (or an optional one)
  // for a mouse event over the canvas.
  template <class F>
  WorldCanvas on_pointer(F f) && {
    return set_field(*this, pointer_.on_pointer, handler<const CanvasPointer&>(std::move(f)));
  }

  void render(Chunk& chunk, const RenderCtx&) const override {
    const Rect area = chunk.area();
    if (area.width == 0 || area.height == 0) return;
    const auto mode = static_cast<canvas::PaintMode>(pointer_.paint_mode);
    const canvas::DotGrid dots = canvas::dot_grid(mode);
    canvas::Canvas picture = world_dot_canvas(area.width, area.height, mode);
    std::invoke(draw_, picture, static_cast<double>(dots.across * area.width),
                static_cast<double>(dots.down * area.height));
    (void)picture.render(chunk);  // a picture that cannot be painted is left out of the frame
  }
  void handle_event(const Event& event, EventCtx& ctx) const override {
    handle_world_canvas_pointer(pointer_, event, ctx);
  }
  SizeSpec size_spec() const override { return size_; }
  FocusPolicy focus_policy() const override {
    return pointer_.on_pointer ? FocusPolicy::focusable() : FocusPolicy::none();
  }
  std::optional<std::string_view> key() const override { return key_; }

 private:
  Draw draw_;
  WorldCanvasPointer pointer_;
  std::optional<std::string> key_;
  SizeSpec size_ = SizeSpec::fill();
};

}  // namespace vantok::tui
