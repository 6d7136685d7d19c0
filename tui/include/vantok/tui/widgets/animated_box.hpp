#pragma once
// Boxes that wrap one child and move it with animations: a "layout"
// transition toward each new rectangle, a shared transition by name, an
// "enter" timeline that reshapes the rectangle and an "exit" timeline that
// keeps a removed box on screen. `SurfaceBox` adds visual effects through
// an offscreen surface.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vantok/tui/effect.hpp"
#include "vantok/tui/offscreen.hpp"
#include "vantok/tui/visual_engine/backdrop.hpp"
#include "vantok/tui/visual_engine/effects.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::tui {

// What both boxes share: the child and its rectangle animations.
struct BoxMotion {
  std::optional<SharedTransition> shared;
  std::optional<std::string> key;
  std::optional<TransitionSpec> layout_transition;
  WidgetTimelines timelines;
  bool enter_suppressed = false;
  std::vector<WidgetBox> child;  // exactly one
  BoundsMode bounds_mode = BoundsMode::LayoutRect;

  const Widget& widget() const { return *child.front(); }
  IdSegment segment() const { return child_segment(widget(), 0); }
};

// Box operations shared by both kinds, over their motion fields.
template <class Self>
class BoxOf : public WidgetOf<Self> {
 public:
  Self&& key(std::string k) && { return with([&](BoxMotion& m) { m.key = std::move(k); }); }
  Self&& shared(SharedTransition t) && { return with([&](BoxMotion& m) { m.shared = std::move(t); }); }
  Self&& layout_transition(TransitionSpec t) && { return with([&](BoxMotion& m) { m.layout_transition = t; }); }
  Self&& exit(Timeline t) && { return with([&](BoxMotion& m) { m.timelines.exit = std::move(t); }); }
  Self&& bounds_mode(BoundsMode b) && { return with([&](BoxMotion& m) { m.bounds_mode = b; }); }
  // Replaces the enter timeline and plays it even where it was suppressed.
  Self&& enter(Timeline t) && {
    return with([&](BoxMotion& m) {
      m.timelines.enter = std::move(t);
      m.enter_suppressed = false;
    });
  }

  LayoutNode layout(const Rect& area, const LayoutCtx& ctx) const override;
  std::optional<TransitionSpec> layout_transition() const override { return motion.layout_transition; }
  const SharedTransition* shared_transition() const override { return motion.shared ? &*motion.shared : nullptr; }
  BoundsMode bounds_mode() const override { return motion.bounds_mode; }
  SizeSpec size_spec() const override { return motion.widget().size_spec(); }
  SizeHint size_hint_in(const LayoutCtx& ctx) const override;
  MeasuredSize measure(AvailableSize available, const LayoutCtx& ctx) const override;
  std::span<const WidgetBox> children() const override { return motion.child; }
  std::optional<std::string_view> key() const override {
    return motion.key ? std::optional<std::string_view>(*motion.key) : std::nullopt;
  }

  BoxMotion motion;

 protected:
  explicit BoxOf(WidgetBox child) { motion.child.push_back(std::move(child)); }

 private:
  template <class F>
  Self&& with(F&& f) {
    f(motion);
    return static_cast<Self&&>(*this);
  }
};

class AnimatedBox final : public BoxOf<AnimatedBox> {
 public:
  explicit AnimatedBox(WidgetBox child) : BoxOf(std::move(child)) {}
  template <std::derived_from<Widget> W>
  explicit AnimatedBox(W child) : BoxOf(std::make_unique<W>(std::move(child))) {}

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  const WidgetTimelines* timeline() const override { return &motion.timelines; }
};

using CompositeCallback = std::function<void(const CompositeStats&)>;

// The visual settings of a `SurfaceBox`.
struct SurfaceLook {
  std::optional<double> opacity;
  std::optional<std::uint64_t> surface_key;
  std::optional<double> aspect;
  std::uint32_t cell_budget = 2400;
  std::uint8_t budget_mode = 1;
  std::vector<Effect> effects;
  std::string name;
  std::optional<std::string> extra;  // handed to the effects' context unread
  std::optional<Animation> opacity_animation;
  std::optional<BackdropSpec> backdrop;
  std::optional<EffectRef> enter_effect;
  std::optional<EffectRef> exit_effect;
  std::shared_ptr<const CompositeCallback> on_composite;

  // Whether the child goes through a surface at all.
  bool any() const {
    return backdrop || !effects.empty() || opacity_animation || opacity || enter_effect || exit_effect;
  }
};

class SurfaceBox final : public BoxOf<SurfaceBox> {
 public:
  explicit SurfaceBox(WidgetBox child) : BoxOf(std::move(child)) {}
  template <std::derived_from<Widget> W>
  explicit SurfaceBox(W child) : BoxOf(std::make_unique<W>(std::move(child))) {}

  SurfaceBox&& opacity(double v) && { return set([&] { look.opacity = v; }); }
  SurfaceBox&& surface_key(std::uint64_t k) && { return set([&] { look.surface_key = k; }); }
  SurfaceBox&& aspect(double a) && { return set([&] { look.aspect = a; }); }
  SurfaceBox&& cell_budget(std::uint32_t cells, std::uint8_t mode) && {
    return set([&] { look.cell_budget = cells, look.budget_mode = mode; });
  }
  SurfaceBox&& effect(Effect e) && { return set([&] { look.effects.push_back(std::move(e)); }); }
  SurfaceBox&& name(std::string n) && { return set([&] { look.name = std::move(n); }); }
  SurfaceBox&& extra(std::string v) && { return set([&] { look.extra = std::move(v); }); }
  SurfaceBox&& opacity_animation(Animation a) && { return set([&] { look.opacity_animation = a; }); }
  SurfaceBox&& backdrop(BackdropSpec b) && { return set([&] { look.backdrop = std::move(b); }); }
  SurfaceBox&& enter_effect(EffectRef e) && { return set([&] { look.enter_effect = std::move(e); }); }
  SurfaceBox&& exit_effect(EffectRef e) && { return set([&] { look.exit_effect = std::move(e); }); }
  SurfaceBox&& on_composite(CompositeCallback f) && {
    return set([&] { look.on_composite = std::make_shared<const CompositeCallback>(std::move(f)); });
  }

  void render(Chunk& chunk, const RenderCtx& ctx) const override;
  const WidgetTimelines* timeline() const override {
    return motion.timelines.enter || motion.timelines.exit ? &motion.timelines : nullptr;
  }

  // The content pass: the child straight into `chunk`, or through a surface
  // when any effect, opacity or backdrop is set.
  void render_content(Chunk& chunk, const RenderCtx& ctx, const std::optional<Rect>& bounds) const;
  // The layers the surface is composited with, sampled through the box's
  // own context (its departing flag selects the exit layer).
  std::vector<EffectLayer> effect_layers(const RenderCtx& ctx) const;
  // The samples of the box's "enter" or "exit" timeline.
  std::vector<TimelineValue> timeline_samples(const RenderCtx& ctx, std::string_view name) const;
  std::uint64_t surface_key_value() const;

  SurfaceLook look;

 private:
  template <class F>
  SurfaceBox&& set(F&& f) {
    f();
    return std::move(*this);
  }
};

}  // namespace vantok::tui
