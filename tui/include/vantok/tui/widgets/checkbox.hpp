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
  Checkbox on_toggle(F f) && {
    on_toggle_ = handler<bool>(std::move(f));
    return std::move(*this);
  }
  Checkbox disabled(bool on) && {
    disabled_ = on;
    return std::move(*this);
  }
  Checkbox style(ThemeStyle s) && {
    style_ = s;
    return std::move(*this);
  }
  Checkbox focus_style(ThemeStyle s) && {
    focus_style_ = s;
    return std::move(*this);
  }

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

  Gauge label(std::string text) && {
    label_ = std::move(text);
    return std::move(*this);
  }
  Gauge look(GaugeLook l) && {
    look_ = l;
    return std::move(*this);
  }
  Gauge track_style(ThemeStyle s) && {
    track_style_ = s;
    return std::move(*this);
  }
  Gauge fill_style(ThemeStyle s) && {
    fill_style_ = s;
    return std::move(*this);
  }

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
