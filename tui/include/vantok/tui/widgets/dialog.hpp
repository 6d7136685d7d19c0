/*
 * Declares two widgets that wrap others, both sized from their own `size_spec` alone: the size
 * hints and `measure` derive from it and ignore the layout context. A dialog is put together by
 * chained setters on a temporary and is read-only once it is in the tree. The root frame takes its
 * one child at construction and has no setters.
 */
#pragma once
// The dialog, a bordered card that stacks its children and is always a focus
// scope, never smaller than 32 × 7 cells; and the root frame, one child
// filling the whole area.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vantok/tui/drawing.hpp"
#include "vantok/tui/theme_style.hpp"
#include "vantok/tui/widget.hpp"
#include "vantok/tui/widgets/container.hpp"

namespace vantok::tui {

class Dialog final : public WidgetOf<Dialog> {
 public:
  Dialog() = default;

  // The setters are `&&`-qualified, so they chain on a temporary; a named dialog needs `std::move`
  // first. Each returns a new `Dialog` by value, so the result of a chain can be kept without
  // dangling.
  Dialog title(std::string text) && { return set(title_, std::optional(std::move(text))); }
  Dialog key(std::string k) && { return set(key_, std::optional(std::move(k))); }
  Dialog focus_scope(FocusScope scope) && { return set(focus_scope_, std::move(scope)); }
  // Clockwise from the top, in the field order of `Padding`: `padding(0, 2, 1, 2)` leaves no row
  // above, one below and two columns at either side.
  Dialog padding(std::uint16_t top, std::uint16_t right, std::uint16_t bottom, std::uint16_t left) && {
    return set(padding_, Padding{top, right, bottom, left});
  }
  Dialog width(std::uint16_t w) && { return set(width_, std::optional(w)); }
  Dialog height(std::uint16_t h) && { return set(height_, std::optional(h)); }
  Dialog gap(std::uint16_t rows) && { return set(gap_, rows); }
  Dialog border(BorderKind kind) && { return set(border_, kind); }
  Dialog style(ThemeStyle s) && { return set(style_, s); }
  template <class W>
  Dialog child(W widget) && {
    // Appending keeps the children in the order of the calls.
    children_.push_back(box_widget(std::move(widget)));
    return std::move(*this);
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  SizeSpec size_spec() const override;
  // Both hints and `measure` go through `size_spec`, so a change to the size rules belongs there,
  // where all of them pick it up.
  SizeHint size_hint() const override { return SizeHint::from_spec(size_spec()); }
  SizeHint size_hint_in(const LayoutCtx&) const override { return size_hint(); }
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override {
    return measure_hint(size_hint(), available);
  }
  FocusPolicy focus_policy() const override;
  std::span<const WidgetBox> children() const override { return children_; }
  std::optional<std::string_view> key() const override { return key_; }

 private:
  template <class T, class V>
  Dialog set(T& field, V value) {
    // `field` refers into this object, so it must be assigned before `*this` is moved into the
    // result; the other way round the new value would be lost.
    field = std::move(value);
    return std::move(*this);
  }

  std::vector<WidgetBox> children_;
  std::optional<std::string> title_;
  std::optional<std::string> key_;
  FocusScope focus_scope_{FocusInitial::remembered(), true, true};
  Padding padding_{1, 1, 1, 1};
  // Unset is distinct from 0, so "no width asked for" can be told from a width of zero.
  std::optional<std::uint16_t> width_;
  std::optional<std::uint16_t> height_;
  std::uint16_t gap_ = 1;
  BorderKind border_ = BorderKind::Double;
  ThemeStyle style_;
};

// The placement of a single-child wrapper: child 0 takes the whole area,
// also when it is empty.
LayoutNode single_child_layout(const Rect& area);

class RootFrame final : public WidgetOf<RootFrame> {
 public:
  // The list gets its single element here and nothing adds or removes one later.
  // `single_child_layout` relies on this when it places child 0.
  explicit RootFrame(WidgetBox child) { child_.push_back(std::move(child)); }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  LayoutNode layout(const Rect& area, const LayoutCtx&) const override { return single_child_layout(area); }
  // Constant: what the inline mode measures the frame as.
  SizeSpec size_spec() const override { return SizeSpec{std::nullopt, std::nullopt, std::nullopt, 1, 44}; }
  SizeHint size_hint() const override { return SizeHint::from_spec(size_spec()); }
  SizeHint size_hint_in(const LayoutCtx&) const override { return size_hint(); }
  MeasuredSize measure(AvailableSize available, const LayoutCtx&) const override {
    return measure_hint(size_hint(), available);
  }
  std::span<const WidgetBox> children() const override { return child_; }

 private:
  // A vector although it holds one widget, because `children()` has to hand out a span.
  std::vector<WidgetBox> child_;
};

}  // namespace vantok::tui
