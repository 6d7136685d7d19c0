#pragma once
// A one-row on/off switch: "[ ON]" or "[OFF]" before an optional label. The
// app owns the value; a flip is only reported.

#include <optional>
#include <string>

#include "vantok/tui/message.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

class Toggle final : public WidgetOf<Toggle> {
 public:
  Toggle() = default;
  explicit Toggle(std::string label, bool on = false) : label(std::move(label)), on(on) {}

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  SizeSpec size_spec() const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override;
  FocusPolicy focus_policy() const override;
  std::optional<std::string_view> key() const override;

  // The indicator, and the label after one space when there is one.
  std::string text() const;

  std::string label;
  std::optional<std::string> stable_key;
  Handler<bool> on_toggle;
  bool on = false;
  bool disabled = false;
  std::optional<ThemeStyle> style;
  std::optional<ThemeStyle> focus_style;
};

}  // namespace vantok::tui
