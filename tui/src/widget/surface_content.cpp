// The surface box's content pass: the child straight into the frame, or
// through a pooled offscreen surface with the box's effect layers.

#include <algorithm>

#include "vantok/tui/fnv.hpp"
#include "vantok/tui/layout_math.hpp"
#include "vantok/tui/render_ctx.hpp"
#include "vantok/tui/theme.hpp"
#include "vantok/tui/widgets/animated_box.hpp"
#include "widgets/box_child.hpp"

namespace vantok::tui {

// Draws a box's child straight into the frame when its look asks for nothing more, and otherwise
// through an offscreen surface. For that path render_content gathers the effect layers, whose
// progress comes from the box's timelines, and hands them over in one pass. The surface is
// identified by an explicit key if there is one, or else by a hash of the look's name and the
// motion key.
std::uint64_t SurfaceBox::surface_key_value() const {
  if (look.surface_key) return *look.surface_key;
  return fnv1a64(look.name, motion.key ? std::optional<std::string_view>(*motion.key) : std::nullopt);
}

// Any name but "exit" selects the enter timeline. A box without that timeline yields no samples.
std::vector<TimelineValue> SurfaceBox::timeline_samples(const RenderCtx& ctx, std::string_view name) const {
  const std::optional<Timeline>& t = name == "exit" ? motion.timelines.exit : motion.timelines.enter;
  if (!t) return {};
  return ctx.timeline(name, *t, false);
}

std::vector<EffectLayer> SurfaceBox::effect_layers(const RenderCtx& ctx) const {
  const Theme& theme = *ctx.theme;
  auto progress_of = [&](std::string_view name) {
    const auto samples = timeline_samples(ctx, name);
    return transition_progress(samples, samples.size(), 1.0);
  };
  std::vector<EffectLayer> layers;
  // A departing box shows its exit effect alone; its standing effects and opacity no longer apply.
  if (ctx.departing) {
    if (look.exit_effect) layers.push_back({{resolve_effect(*look.exit_effect, theme)}, progress_of("exit")});
    return layers;
  }
  // Opacity alone is enough for a layer, even with an empty effect list. A fixed opacity wins over
  // an animated one, and progress stays at 1.0 when neither gives a value.
  if (!look.effects.empty() || look.opacity || look.opacity_animation) {
    double progress = 1.0;
    if (look.opacity) {
      progress = *look.opacity;
    } else if (look.opacity_animation) {
      const auto samples = ctx.timeline(look.name, Timeline::step(*look.opacity_animation), false);
      if (!samples.empty()) progress = samples.back().progress;
    }
    layers.push_back({look.effects, progress});
  }
  if (look.enter_effect) layers.push_back({{resolve_effect(*look.enter_effect, theme)}, progress_of("enter")});
  return layers;
}

void SurfaceBox::render_content(Chunk& chunk, const RenderCtx& ctx, const std::optional<Rect>& bounds) const {
  const RenderCtx cc = box_child_ctx(motion, chunk, ctx, bounds);
  if (chunk.area().is_empty()) return;
  const Widget& child = motion.widget();
  if (!look.any()) {
    child.render(chunk, cc);
    return;
  }
  // Uses the box's context and not the child's, because the timelines are kept under the path of
  // the box.
  const std::vector<EffectLayer> layers = effect_layers(ctx);
  OffscreenPass pass;
  pass.key = surface_key_value();
  pass.layers = layers;
  pass.backdrop = look.backdrop ? &*look.backdrop : nullptr;
  pass.frame_counter = ctx.frame_counter;
  pass.frame_time = ctx.frame_time;
  pass.motion = ctx.motion;
  pass.aspect = look.aspect;
  pass.cell_budget = look.cell_budget;
  pass.budget_mode = look.budget_mode;
  if (look.extra) pass.extra = *look.extra;
  // Timing is requested only if a callback is there to receive it.
  pass.timing = look.on_composite != nullptr;
  const auto stats = render_offscreen(chunk, [&](Chunk& surface) { child.render(surface, cc); }, *ctx.theme, pass);
  if (stats && look.on_composite) (*look.on_composite)(*stats);
}

}  // namespace vantok::tui
