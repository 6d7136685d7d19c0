// The HUD card: a bobbing panel with a status bar, tabs and a four-row list
// over a mock shell; the variant picks the tab, accent and list.

#include <array>
#include <cmath>

#include "launcher/catalog.hpp"
#include "launcher/scenes/draw_helpers.hpp"
#include "launcher/scenes/scene_frame.hpp"
#include "common/saturate.hpp"

namespace vantok::playground::launcher {
namespace {

// Paints one preview frame from back to front: a background glow overwrites the pixels, then the
// shell, the window and its contents are laid over it, so the call order is the stacking order.
// What sits inside the window is placed relative to one bobbing top edge and moves with it. The
// variant selects a row of kHudVariants, time drives the bar and the list highlight, and a pulse
// forces the busy bar and adds a last glow.
constexpr ColorF kPanelBody{18, 25, 42};
constexpr ColorF kBusy{248, 204, 96};
constexpr ColorF kDone{110, 232, 165};
constexpr ColorF kIdleTab{56, 70, 102};
constexpr ColorF kIdleRow{128, 146, 182};

// What a variant shows: its accent, its tab's left edge and the text widths
// of the list's rows.
struct HudVariant {
  ColorF accent;
  float tab;
  std::array<float, 4> text_widths;
};

constexpr std::array kHudVariants{
    HudVariant{{96, 224, 198}, 0.51f, {0.24f, 0.24f, 0.16f, 0.22f}},
    HudVariant{{110, 232, 165}, 0.645f, {0.3f, 0.25f, 0.32f, 0.18f}},
    HudVariant{{245, 195, 102}, 0.78f, {0.36f, 0.36f, 0.36f, 0.36f}},
};
static_assert(kHudVariants.size() == card_variant_count(ExperienceKind::Hud),
              "each variant of the HUD card needs a row in kHudVariants of the HUD scene");
// The array type fixes the row count, so the first variant's size holds for the others too.
constexpr std::size_t kListRows = kHudVariants[0].text_widths.size();

}  // namespace

// The highlighted list row at time t: one step every 1/0.9 s, wrapping after four.
std::size_t hud_selected_row(float t) {
  // At t = 5 the product 4.5 truncates to 4, and 4 % 4 brings the highlight back to row 0.
  return static_cast<std::size_t>(saturate_cast<std::uint64_t>(std::trunc(0.9f * t)) % kListRows);
}

void render_hud_scene(const SceneFrame& frame) {
  const std::uint64_t variant = frame.variant;
  // The index is used as it comes, so frame.variant must be below the table's size.
  const HudVariant& shown = kHudVariants[variant];
  const ColorF accent = shown.accent;
  const bool pulse = frame.pulse_active(2.0);
  const float t = frame.t;
  for (std::size_t y = 0; y < frame.height(); ++y) {
    const float dv = frame.v(y) - 0.36f;
    for (std::size_t x = 0; x < frame.width(); ++x) {
      const float du = frame.u(x) - 0.74f;
      // The glow is 1 at (0.74, 0.36) and falls off with squared distance, lifting blue from 0.078
      // to 0.183 at its peak.
      const float e = std::exp(-(4.5f * du * du + 4.0f * dv * dv));
      std::uint8_t* p = frame.view.at(x, y);
      p[0] = unit_byte(0.032f + 0.035f * e);
      p[1] = unit_byte(0.044f + 0.075f * e);
      p[2] = unit_byte(0.078f + 0.105f * e);
    }
  }
  draw_shell_backdrop(frame.view, t);

  const float top = 0.09f + 0.012f * std::sin(1.4f * t);
  draw_window(frame.view, 0.47f, top, 0.47f, 0.74f, kPanelBody, accent, accent);

  // Without a pulse the sine is above 0.25 for about 5.9 s of its 14 s period. While busy the bar
  // swings between 0.14 and 0.36 wide; otherwise it rests at 0.34.
  const bool busy = pulse || std::sin(0.45f * t) > 0.25f;
  const float bar = busy ? 0.14f + 0.22f * (0.5f + 0.5f * std::sin(1.6f * t)) : 0.34f;
  blend_rect(frame.view, 0.51f, top + 0.13f, bar, 0.055f, busy ? kBusy : kDone, 0.85f);

  for (std::size_t k = 0; k < kHudVariants.size(); ++k) {
    const bool on = k == variant;
    blend_rect(frame.view, kHudVariants[k].tab, top + 0.22f, 0.115f, 0.06f, on ? accent : kIdleTab, on ? 0.9f : 0.65f);
  }

  const std::size_t sel = hud_selected_row(t);
  for (std::size_t k = 0; k < kListRows; ++k) {
    const float y = top + 0.34f + 0.095f * static_cast<float>(k);
    const float indent = variant == 0 && k > 0 ? 0.04f : 0.0f;
    ColorF colour = k == sel ? accent : kIdleRow;
    // Variant 1 shows row 0 as done at all times and row 1 during a pulse; variant 2 shows row 0
    // as done during a pulse. Done is applied after the selection, so it replaces the accent on a
    // highlighted row.
    const bool done = (k == 0 && (variant == 1 || (variant == 2 && pulse))) || (k == 1 && variant == 1 && pulse);
    if (done) colour = kDone;
    blend_rect(frame.view, 0.51f + indent, y, 0.032f, 0.055f, colour, 0.92f);
    blend_rect(frame.view, 0.56f + indent, y + 0.01f, shown.text_widths[k], 0.038f, colour, 0.62f);
  }

  if (pulse) {
    // The fade reaches zero at 2 s, matching the pulse window, so the glow ends without a step. At
    // 1 s it is 0.5, squared to a quarter of full strength.
    const float fade = 1.0f - 0.5f * frame.dtf();
    add_glow(frame.view, 0.705f, top + 0.37f, 0.22f, pack_rgb(115, 245, 210), 0.55f * fade * fade);
  }
}

}  // namespace vantok::playground::launcher
