#pragma once
// A headless app for the layout tests: the view is a closure over the
// model, every message is a string the update records, and frames are read
// back cell by cell.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/tui/child_render.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/runtime/runtime.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui::testing {

// Where each probe was drawn last, by name.
using Areas = std::map<std::string, Rect>;

// A leaf that declares `spec` and records the area it is drawn in.
class Probe final : public WidgetOf<Probe> {
 public:
  Probe(std::string name, Areas* areas, SizeSpec spec = SizeSpec{}) : name_(std::move(name)), areas_(areas), spec_(spec) {}
  Probe&& key(std::string k) && {
    key_ = std::move(k);
    return std::move(*this);
  }
  Probe&& focusable() && {
    focusable_ = true;
    return std::move(*this);
  }
  void render(Chunk& chunk, const RenderCtx&) const override {
    if (areas_ != nullptr) (*areas_)[name_] = chunk.area();
  }
  SizeSpec size_spec() const override { return spec_; }
  SizeHint size_hint() const override { return SizeHint::from_spec(spec_); }
  FocusPolicy focus_policy() const override { return focusable_ ? FocusPolicy::focusable() : FocusPolicy::none(); }
  std::optional<std::string_view> key() const override {
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }

 private:
  std::string name_;
  Areas* areas_;
  SizeSpec spec_;
  std::optional<std::string> key_;
  bool focusable_ = false;
};

struct Seen {
  std::vector<std::string> messages;
};
using LayoutRuntime = Runtime<Seen, std::string>;

inline LayoutRuntime layout_app(std::function<WidgetBox(const Seen&)> view) {
  return RuntimeBuilder<Seen, std::string>(Seen{})
      .clock(ManualClock{})
      .executor(ManualExecutor{})
      .animations_enabled(false)  // rectangles land at once: frames show the result
      .build(std::move(view), [](Seen& seen, std::string message, UpdateContext&) { seen.messages.push_back(std::move(message)); });
}

inline void step(LayoutRuntime& rt, std::vector<render::Event> events = {}) {
  for (const render::Event& e : events) ASSERT_TRUE(rt.step(std::span(&e, 1)).has_value());
  if (events.empty()) {
    ASSERT_TRUE(rt.step().has_value());
  }
}

inline render::Event resize(std::uint16_t w, std::uint16_t h) { return render::ResizeEvent{w, h}; }
inline render::Event mouse(render::MouseEventKind kind, std::uint16_t column, std::uint16_t row) {
  return render::MouseEvent{kind, render::MouseButton::Left, column, row, {}};
}
inline render::Event press(std::uint16_t c, std::uint16_t r) { return mouse(render::MouseEventKind::Press, c, r); }
inline render::Event drag(std::uint16_t c, std::uint16_t r) { return mouse(render::MouseEventKind::Drag, c, r); }
inline render::Event release(std::uint16_t c, std::uint16_t r) { return mouse(render::MouseEventKind::Release, c, r); }
inline render::Event key(render::KeyCode code, render::KeyModifiers mods = {}) { return render::key_press(code, mods); }

inline std::string cell(const render::Buffer& frame, std::uint16_t x, std::uint16_t y) {
  const render::Cell& c = frame.cell(x, y);
  return c.content.symbol.is_empty() ? std::string(" ") : std::string(c.content.symbol.text());
}
inline std::string row_text(const render::Buffer& frame, std::uint16_t y) {
  std::string text;
  for (std::uint16_t x = 0; x < frame.width(); ++x) text += cell(frame, x, y);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

}  // namespace vantok::tui::testing
