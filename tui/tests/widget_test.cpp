/*
 * Fixes what a widget answers when it overrides nothing, and checks that a boxed widget answers
 * just as the one inside it. `Bare` shows the base defaults, and `Keyed` overrides enough of them
 * for a lost forward to show up. The remaining tests cover requests made during sync, which meet
 * in `SharedState`, and the choice between layout and drawn rectangles.
 */
#include <vector>

#include <gtest/gtest.h>

#include "vantok/render/buffer.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {
namespace {

class Bare final : public WidgetOf<Bare> {};

class Keyed final : public WidgetOf<Keyed> {
 public:
  explicit Keyed(std::string key) : key_(std::move(key)) {}
  std::optional<std::string_view> key() const override { return key_; }
  SizeSpec size_spec() const override { return {std::nullopt, 10, 1, 10, 1}; }
  FocusPolicy focus_policy() const override { return FocusPolicy::focusable(); }
  // The span views `kids_` without owning it, so adding a child may leave an earlier span
  // dangling.
  std::span<const WidgetBox> children() const override { return kids_; }
  std::vector<WidgetBox> kids_;

 private:
  std::string key_;
};

TEST(WidgetContract, DefaultsOfAWidgetThatSuppliesOnlyItsType) {
  Bare w;
  EXPECT_EQ(w.type_id(), type_id<Bare>());
  EXPECT_TRUE(w.children().empty());
  EXPECT_TRUE(w.retained_children().empty());
  EXPECT_EQ(w.focus_policy().kind(), FocusPolicy::Kind::None);
  EXPECT_FALSE(w.is_modal());
  EXPECT_TRUE(w.retains_capture());
  EXPECT_EQ(w.bounds_mode(), BoundsMode::LayoutRect);
  EXPECT_EQ(w.timeline(), nullptr);
  EXPECT_EQ(w.shared_transition(), nullptr);
  EXPECT_FALSE(w.layout_transition().has_value());
  EXPECT_FALSE(w.key().has_value());
  EXPECT_FALSE(w.resource_scope().has_value());
  EXPECT_EQ(w.size_hint().grow, 1.0F);
  EXPECT_EQ(measure_hint(w.size_hint(), {AxisLimit::unbounded(), AxisLimit::unbounded()}), (MeasuredSize{0, 0}));
  // An exact limit sets the size even without content, so the width is 12. The upper limit of 9
  // leaves the height at its natural 0.
  EXPECT_EQ(measure_hint(w.size_hint(), {AxisLimit::exactly(12), AxisLimit::at_most(9)}), (MeasuredSize{12, 0}));
}

TEST(WidgetContract, BoxedWidgetIsIndistinguishableFromItsInnerWidget) {
  auto inner = std::make_unique<Keyed>("save");
  inner->kids_.push_back(std::make_unique<Bare>());
  // Taken before the move: ownership passes to the box, but the widget keeps its address and can
  // still be compared.
  const Keyed* raw = inner.get();
  WidgetBox boxed = BoxedWidget::create(std::move(inner));

  EXPECT_EQ(boxed->type_id(), type_id<Keyed>());
  EXPECT_EQ(boxed->key(), std::optional<std::string_view>("save"));
  EXPECT_EQ(boxed->size_hint(), raw->size_hint());
  EXPECT_EQ(boxed->focus_policy(), raw->focus_policy());
  // Equal pointers mean the box hands on the inner span itself, not a copy of the children.
  EXPECT_EQ(boxed->children().data(), raw->children().data());
  EXPECT_EQ(child_segment(*boxed, 4), IdSegment::key("save"));
  EXPECT_EQ(child_segment(Bare(), 4), IdSegment::index(4));
}

TEST(WidgetContract, SyncCtxRequestReplacesAPendingOne) {
  SharedState shared;
  SyncCtx a{WidgetPath::of(IdSegment::index(1)), WidgetId::of(IdSegment::index(1)), shared, SyncPhase::Mounted};
  SyncCtx b{WidgetPath::of(IdSegment::index(2)), WidgetId::of(IdSegment::index(2)), shared, SyncPhase::Resynced};
  a.request_capture_loss(CaptureLostReason::Unregistered);
  // Both contexts share one request slot, so the later call wins and path and reason both come
  // from `b`.
  b.request_capture_loss(CaptureLostReason::Reconfigured);
  ASSERT_TRUE(shared.capture_lost_request.has_value());
  EXPECT_EQ(shared.capture_lost_request->path, b.path);
  EXPECT_EQ(shared.capture_lost_request->reason, CaptureLostReason::Reconfigured);
}

TEST(WidgetContract, PickBounds) {
  const Rect layout{2, 2, 4, 2};
  const Rect drawn{4, 1, 6, 2};
  EXPECT_EQ(pick_bounds(BoundsMode::LayoutRect, layout, drawn), layout);
  EXPECT_EQ(pick_bounds(BoundsMode::AnimatedRect, layout, drawn), drawn);
  // Columns 2 to 10 and rows 1 to 4 enclose both, hence 8 × 3.
  EXPECT_EQ(pick_bounds(BoundsMode::Union, layout, drawn), (Rect{2, 1, 8, 3}));
  EXPECT_EQ(pick_bounds(BoundsMode::NoBounds, layout, drawn), std::nullopt);
  // The union would reach column 65540, so its width is capped at 65535.
  EXPECT_EQ(pick_bounds(BoundsMode::Union, Rect{65530, 0, 10, 1}, Rect{0, 0, 1, 1}), (Rect{0, 0, 65535, 1}));
}

}  // namespace
}  // namespace vantok::tui
