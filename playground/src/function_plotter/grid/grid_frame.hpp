#pragma once
// The widget that lays out titled plot panels in one or two columns under a
// status row, and turns Enter or F5 into the owner's message.

#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "vantok/tui/child_render.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/layout_node.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::playground::function_plotter {

// The rectangle of panel i inside a panel area of width × height cells; the
// last column of every panel is left empty as the gap.
render::Rect grid_panel_rects(std::size_t i, std::size_t cols, std::size_t rows, std::uint16_t width,
                              std::uint16_t height);
// Placements of the title and plot of each panel (children in pairs) in `area`.
std::vector<tui::ChildPlacement> grid_placements(std::size_t children, const render::Rect& area);
// Enter or F5 pressed without modifiers.
bool is_submit_key(const render::Event& event);

inline constexpr std::string_view kGridSubmittedStatus = "Grid · submitted (static)";
inline constexpr std::string_view kGridLiveStatus = "Grid preview · Enter/F5: freeze & commit · Esc: quit";
inline constexpr std::string_view kGridComposeStatus = "Grid preview (not submitted)";

template <class M>
class GridFrame final : public tui::WidgetOf<GridFrame<M>> {
 public:
  using KeyCallback = std::function<M(const render::KeyEvent&, tui::EventCtx&)>;

  GridFrame(std::vector<tui::WidgetBox> children, std::optional<KeyCallback> on_key, bool submitted)
      : children_(std::move(children)), on_key_(std::move(on_key)), submitted_(submitted) {}

  void render(render::Chunk& chunk, const tui::RenderCtx& ctx) const override {
    const std::string_view status =
        submitted_ ? kGridSubmittedStatus : (on_key_ ? kGridLiveStatus : kGridComposeStatus);
    (void)chunk.set_string(0, 0, status, render::Style{});
    tui::render_children(ctx, chunk, *this);
  }

  tui::LayoutNode layout(const render::Rect& area, const tui::LayoutCtx&) const override {
    return tui::LayoutNode{grid_placements(children_.size(), area), {}};
  }

  void handle_event(const render::Event& event, tui::EventCtx& ctx) const override {
    if (!on_key_ || ctx.phase == tui::EventPhase::Bubbling || !is_submit_key(event)) return;
    ctx.push_message((*on_key_)(std::get<render::KeyEvent>(event), ctx));
    ctx.handled = true;
    ctx.already_handled = true;
  }

  tui::SizeSpec size_spec() const override { return tui::SizeSpec{1.0F, std::nullopt, 30, 1, 30}; }
  tui::SizeHint size_hint() const override { return tui::SizeHint::from_spec(size_spec()); }
  tui::SizeHint size_hint_in(const tui::LayoutCtx&) const override { return size_hint(); }
  std::span<const tui::WidgetBox> children() const override { return children_; }

 private:
  std::vector<tui::WidgetBox> children_;
  std::optional<KeyCallback> on_key_;
  bool submitted_;
};

}  // namespace vantok::playground::function_plotter
