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
#include "vantok/test_support/frame_rows.hpp"
#include "vantok/test_support/test_events.hpp"

namespace vantok::tui::testing {

using namespace test_support;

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

inline std::string cell(const render::Buffer& frame, std::uint16_t x, std::uint16_t y) {
  return cell_text(frame.cell(x, y));
}

}  // namespace vantok::tui::testing
