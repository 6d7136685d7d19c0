#pragma once
// The HUD as the overlay session's application: a 46 x 16 box in a corner
// of the terminal (or where it was dragged), stepped with the pointer events
// its panel collected and written as positioned rows of cells whenever its
// frame changed. Hidden while the child shows its alternate screen.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hud/options.hpp"
#include "hud/runtime.hpp"
#include "vantok/overlay/overlay_handler.hpp"
#include "vantok/overlay/overlay_panel.hpp"
#include "vantok/render/cell.hpp"
#include "vantok/render/geometry.hpp"

namespace vantok::playground::hud {

overlay::PanelPlacement::Kind placement_of(HudAnchor anchor);

class HudOverlay final : public overlay::OverlayHandler {
 public:
  // Cells kept free between the box and the terminal's edges at a corner.
  struct Margin {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
  };

  HudOverlay(HudRuntime runtime, HudAnchor anchor);

  void invalidate() override { redraw_ = true; }
  void on_damage() override { redraw_ = true; }
  void clear(const overlay::OverlayFrame& frame, std::string& out) override;
  std::optional<render::Rect> drawn_area() const override;
  void clear_dropped() override;
  void reset_pointer() override;
  void on_output(std::string_view bytes, const overlay::OverlayFrame& frame) override;
  std::expected<void, IoError> tick(const overlay::OverlayFrame& frame, std::string& out) override;
  std::optional<render::Instant> next_deadline(render::Instant now) override;
  bool claims_mouse(const overlay::MouseReport& report) override { return panel_.hit(report); }
  void handle_mouse(const overlay::MouseReport& report, render::Instant) override { panel_.handle_mouse(report); }
  void on_pointer_move(const overlay::MouseReport& report, render::Instant) override { panel_.handle_mouse(report); }

  const overlay::OverlayPanel& panel() const { return panel_; }
  const HudRuntime& runtime() const { return runtime_; }
  bool hidden() const { return hidden_; }

 private:
  // Where the box goes on a terminal of cols x rows; none when it does not fit.
  std::optional<render::Rect> layout(std::uint16_t cols, std::uint16_t rows) const;
  void erase(const overlay::OverlayFrame& frame, std::string& out);
  void hide();
  void write_frame(const render::Rect& at, std::string& out) const;

  HudRuntime runtime_;
  overlay::OverlayPanel panel_;
  // The frame last written to the terminal.
  std::vector<render::Cell> painted_;
  render::Size size_{kHudWidth, kHudHeight};
  Margin margin_{1, 0};
  bool redraw_ = true;
  // What the last clear found, put back when its bytes were not written.
  bool visible_before_clear_ = false;
  bool redraw_before_clear_ = false;
  // The box fitted the terminal at the last tick: a repaint it owes is due
  // at once; one that does not fit waits for a new size.
  bool fits_ = true;
  bool hide_on_alternate_ = true;
  bool hidden_ = false;
};

}  // namespace vantok::playground::hud
