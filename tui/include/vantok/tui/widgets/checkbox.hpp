#pragma once
// Two one-row widgets: the check box, which asks the app to flip its value
// when clicked or activated from the keyboard, and the gauge, a progress bar
// in one of four looks with an optional centred label.

#include <cstdint>
#include <optional>
#include <string>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/message.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

class Checkbox final : public WidgetOf<Checkbox> {
 public:
  Checkbox(std::string label, bool ticked) : label_(std::move(label)), ticked_(ticked) {}

  // `f(bool requested)` returns the app message; the widget never flips its
  // own mark.
  template <class F>
  Checkbox on_toggle(F f) && { return set_field(*this, on_toggle_, handler<bool>(std::move(f))); }
  Checkbox disabled(bool on) && { return set_field(*this, disabled_, on); }
  Checkbox style(ThemeStyle s) && { return set_field(*this, style_, s); }
  Checkbox focus_style(ThemeStyle s) && { return set_field(*this, focus_style_, s); }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  FocusPolicy focus_policy() const override { return disabled_ ? FocusPolicy::none() : FocusPolicy::focusable(); }

 private:
  std::string label_;
  Handler<bool> on_toggle_;
  bool ticked_ = false;
  bool disabled_ = false;
  std::optional<ThemeStyle> style_;
  std::optional<ThemeStyle> focus_style_;
};

class Gauge final : public WidgetOf<Gauge> {
 public:
  Gauge(double progress, std::uint16_t width) : progress_(progress), width_(width) {}

  Gauge label(std::string text) && { return set_field(*this, label_, std::move(text)); }
  Gauge look(GaugeLook l) && { return set_field(*this, look_, l); }
  Gauge track_style(ThemeStyle s) && { return set_field(*this, track_style_, s); }
  Gauge fill_style(ThemeStyle s) && { return set_field(*this, fill_style_, s); }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  SizeSpec size_spec() const override { return SizeSpec{1.0F, std::nullopt, 1, width_, 1}; }

 private:
  std::optional<std::string> label_;
  double progress_ = 0.0;
  std::uint16_t width_ = 0;
  GaugeLook look_ = GaugeLook::Line;
  std::optional<ThemeStyle> track_style_;
  std::optional<ThemeStyle> fill_style_;
};

}  // namespace vantok::tui
