#pragma once
// A selectable three-row strip of the desk's lists: a marker and a label,
// colours that glide when the row is hovered, focused or selected, and the
// app's selection message (with the row's key) on a click, Enter or space.

#include <string>
#include <string_view>

#include "vantok/tui/message.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

class SurfaceRow final : public WidgetOf<SurfaceRow> {
 public:
  struct Colours {
    TuiColor normal_bg;
    TuiColor active_bg;
    TuiColor normal_fg;
    TuiColor active_fg;
  };

  // `on_select` maps the row's key to the app's message.
  template <class F>
  SurfaceRow(std::string key, std::string label, Colours colours, F on_select)
      : key_(std::move(key)), label_(std::move(label)), colours_(colours), on_select_(handler<std::string>(std::move(on_select))) {}

  SurfaceRow&& selected(bool on) && {
    selected_ = on;
    return std::move(*this);
  }
  SurfaceRow&& reduced_motion(bool on) && {
    reduced_motion_ = on;
    return std::move(*this);
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  void handle_event(const Event& event, EventCtx& ctx) const override;
  bool update_transitions(TransitionCtx& ctx) const override;
  SizeSpec size_spec() const override { return SizeSpec{std::nullopt, std::nullopt, 3, 1, 3}; }
  FocusPolicy focus_policy() const override { return FocusPolicy::focusable(); }
  std::optional<std::string_view> key() const override { return key_; }

 private:
  std::string key_;
  std::string label_;
  Colours colours_;
  Handler<std::string> on_select_;
  bool selected_ = false;
  bool reduced_motion_ = false;
};

}  // namespace vantok::tui
