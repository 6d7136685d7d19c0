/*
 * Gives tests a widget whose answers to the framework are set by chained calls on a temporary, so
 * one expression can state a whole tree. The setters store a value and hand the same object on,
 * and the overrides then report what was stored. Layout and measuring fall back to the base class
 * when no fixed result was given. Short helpers build widgets, paths and ids, and two printers
 * make failed comparisons readable.
 */
#pragma once
// A configurable widget for tests of the framework's tree services: key,
// focus policy, modality, children, size declaration and measured size.

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "vantok/tui/child_render.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui::testing {

class TestWidget final : public WidgetOf<TestWidget> {
 public:
  // The setters accept only an rvalue and return a reference to that same object. The end of a
  // chain must therefore be moved into a value within the same expression: a reference kept to
  // widget().key("a") would dangle.
  TestWidget&& key(std::string k) && {
    key_ = std::move(k);
    return std::move(*this);
  }
  TestWidget&& focusable() && {
    policy_ = FocusPolicy::focusable();
    return std::move(*this);
  }
  TestWidget&& scope(FocusScope scope) && {
    policy_ = FocusPolicy::scope(std::move(scope));
    return std::move(*this);
  }
  TestWidget&& modal() && {
    modal_ = true;
    return std::move(*this);
  }
  TestWidget&& child(TestWidget c) && {
    // The child moves into its own heap allocation together with the subtree it has already
    // collected, so the parent owns everything below it.
    children_.push_back(std::make_unique<TestWidget>(std::move(c)));
    return std::move(*this);
  }
  TestWidget&& retained(TestWidget c) && {
    retained_.push_back(std::make_unique<TestWidget>(std::move(c)));
    return std::move(*this);
  }
  TestWidget&& spec(SizeSpec s) && {
    spec_ = s;
    return std::move(*this);
  }

  // A fixed layout result; `layouts` counts the calls.
  TestWidget&& places(std::vector<ChildPlacement> placements, int* layouts = nullptr) && {
    placements_ = std::move(placements);
    // The counter is borrowed and has to outlive the widget; null turns counting off.
    layouts_ = layouts;
    return std::move(*this);
  }
  TestWidget&& measures(MeasuredSize size) && {
    measured_ = size;
    return std::move(*this);
  }
  TestWidget&& transition(TransitionSpec spec) && {
    transition_ = spec;
    return std::move(*this);
  }
  TestWidget&& bounds(BoundsMode mode) && {
    bounds_ = mode;
    return std::move(*this);
  }
  // Called with the chunk's area and the context on every render.
  TestWidget&& on_render(std::function<void(const Rect&, const RenderCtx&)> f) && {
    on_render_ = std::move(f);
    return std::move(*this);
  }

  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override {
    if (layouts_ != nullptr) ++*layouts_;
    // An empty list still counts as a fixed result: places({}) yields no placements, while a
    // widget that never called places gets the base layout.
    return placements_ ? LayoutNode{*placements_, {}} : Widget::layout(area, ctx);
  }
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override {
    return measured_ ? *measured_ : Widget::measure(available, ctx);
  }
  std::optional<TransitionSpec> layout_transition() const override { return transition_; }
  BoundsMode bounds_mode() const override { return bounds_; }
  void render(Chunk& chunk, const RenderCtx& ctx) const override;

  FocusPolicy focus_policy() const override { return policy_; }
  bool is_modal() const override { return modal_; }
  std::span<const WidgetBox> children() const override { return children_; }
  std::span<const WidgetBox> retained_children() const override { return retained_; }
  std::optional<std::string_view> key() const override {
    // The view points into key_, so it is valid only while this widget stays alive and unmoved.
    return key_ ? std::optional<std::string_view>(*key_) : std::nullopt;
  }
  SizeSpec size_spec() const override { return spec_; }

 private:
  std::optional<std::string> key_;
  FocusPolicy policy_ = FocusPolicy::none();
  bool modal_ = false;
  std::vector<WidgetBox> children_;
  std::vector<WidgetBox> retained_;
  SizeSpec spec_ = SizeSpec::fill();
  std::optional<std::vector<ChildPlacement>> placements_;
  int* layouts_ = nullptr;
  std::optional<MeasuredSize> measured_;
  std::optional<TransitionSpec> transition_;
  BoundsMode bounds_ = BoundsMode::LayoutRect;
  std::function<void(const Rect&, const RenderCtx&)> on_render_;
};

// Reports the render, then renders the children like a container.
inline void TestWidget::render(Chunk& chunk, const RenderCtx& ctx) const {
  // The callback runs before the children are rendered, so a parent reports ahead of its
  // descendants.
  if (on_render_) on_render_(chunk.area(), ctx);
  render_children(ctx, chunk, *this);
}

inline TestWidget widget() { return {}; }
inline TestWidget focusable() { return TestWidget{}.focusable(); }

// Paths and ids from segments: numbers are indices, texts are keys.
inline IdSegment seg(std::size_t n) { return IdSegment::index(n); }
inline IdSegment seg(const char* key) { return IdSegment::key(key); }
template <class... S>
WidgetPath path(S... s) {
  // The overload of seg is picked per argument, so path("list", 2) is a key followed by an index.
  // A 0 passed here arrives as an int variable and becomes an index, whereas seg(0) written
  // directly would be ambiguous with the pointer overload.
  return WidgetPath::of(seg(s)...);
}
template <class... S>
WidgetId id(S... s) {
  return WidgetId::of(seg(s)...);
}

}  // namespace vantok::tui::testing

namespace vantok::tui {
// Readable failure output.
inline void PrintTo(const WidgetPath& p, std::ostream* os) { *os << to_string(p); }
// GoogleTest finds the printers by argument-dependent lookup, so they have to stay in the
// namespace of the printed types.
inline void PrintTo(const WidgetId& i, std::ostream* os) { *os << to_string(i); }
}  // namespace vantok::tui
