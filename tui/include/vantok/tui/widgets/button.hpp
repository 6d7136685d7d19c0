#pragma once
// The push button: a labelled cell area that turns a left press, or Enter or
// Space while focused, into one app message. Its look comes from the theme,
// strong while focused and blended toward a highlight while hovered
// ("button-hover").

#include <cstdint>
#include <optional>
#include <string>

#include "vantok/tui/message.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

enum class ButtonVariant : std::uint8_t { Primary = 0, Secondary = 1, Outline = 2, Ghost = 3, Danger = 4 };

class Button final : public WidgetOf<Button> {
 public:
  explicit Button(std::string label) : label_(std::move(label)) {}

  Button variant(ButtonVariant v) && { return set(variant_, v); }
  Button disabled(bool on) && { return set(disabled_, on); }
  Button focusable(bool on) && { return set(focusable_, on); }
  Button key(std::string k) && { return set(key_, std::optional(std::move(k))); }
  // `f()` returns the app message to send; called once per activation.
  template <class F>
  Button on_click(F f) && {
    return set(on_click_, handler<>(std::move(f)));
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  void capture_lost(CaptureLostReason reason, EventCtx& ctx) const override;
  bool update_transitions(TransitionCtx& ctx) const override;
  SizeSpec size_spec() const override;
  SizeHint size_hint() const override { return SizeHint::from_spec(size_spec()); }
  SizeHint size_hint_in(const LayoutCtx&) const override { return size_hint(); }
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override {
    return measure_hint(size_hint(), available);
  }
  FocusPolicy focus_policy() const override;
  std::optional<std::string_view> key() const override { return key_; }

 private:
  template <class T, class V>
  Button set(T& field, V value) {
    field = std::move(value);
    return std::move(*this);
  }

  std::string label_;
  std::optional<std::string> key_;
  Handler<> on_click_;
  bool disabled_ = false;
  bool focusable_ = true;
  ButtonVariant variant_ = ButtonVariant::Primary;
};

}  // namespace vantok::tui
