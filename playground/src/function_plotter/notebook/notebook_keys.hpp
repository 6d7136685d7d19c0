#pragma once
// The notebook's root: its one child is the whole tree. Enter, Up, Down and
// F5 without modifiers become the notebook's messages (presses only, but
// every kind is consumed); everything else reaches the text input.

#include <array>

#include "vantok/tui/widget.hpp"

namespace vantok::playground::function_plotter {

class NotebookKeys final : public tui::WidgetOf<NotebookKeys> {
 public:
  explicit NotebookKeys(tui::WidgetBox child) { children_[0] = std::move(child); }

  void render(render::Chunk& chunk, const tui::RenderCtx& ctx) const override;
  tui::LayoutNode layout(const render::Rect& area, const tui::LayoutCtx& ctx) const override;
  void handle_event(const render::Event& event, tui::EventCtx& ctx) const override;
  tui::SizeSpec size_spec() const override { return children_[0]->size_spec(); }
  tui::SizeHint size_hint() const override { return children_[0]->size_hint(); }
  tui::SizeHint size_hint_in(const tui::LayoutCtx& ctx) const override { return children_[0]->size_hint_in(ctx); }
  tui::MeasuredSize measure(tui::AvailableSize available, const tui::LayoutCtx& ctx) const override {
    return children_[0]->measure(available, ctx);
  }
  std::span<const tui::WidgetBox> children() const override { return children_; }

 private:
  std::array<tui::WidgetBox, 1> children_;
};

}  // namespace vantok::playground::function_plotter
