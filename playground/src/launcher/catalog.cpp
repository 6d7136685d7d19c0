#include "launcher/catalog.hpp"

#include <cmath>

namespace vantok::playground::launcher {
namespace {

constexpr std::array<std::array<std::string_view, 4>, kKindCount> kVariantNames{{
    {"Daylight Meadow", "Starry Night", "High Orbit", ""},
    {"Strider Walker", "Ornithopter", "Clockwork Iris", ""},
    {"Spatial Desk · Moon", "Motion Lab · Dusk", "Overview · Paper", ""},
    {"Files & cd here", "Task Checklist", "Quick Macros", ""},
    {"Ocean Patrol", "Playful Hop", "Cozy Nap", ""},
    {"sin(x)·cos(y) 3D", "Saddle (x²-y²)/3", "Trefoil Knot 3D", "Polar Rose + Cardioid"},
    {"Abyssal Cyan", "Biolum Violet", "Emerald Deep", ""},
    {"Spectrum Orb", "Precision Lines", "Neon Torus", "Chroma Swatches"},
}};

// Pulse lines by variant index (or by pulse count for the pet and the jellyfish).
constexpr std::array<std::array<std::string_view, 4>, kKindCount> kPulseLines{{
    {"✦ Creative flight · 8 block types", "✦ Starlight mode · mine & build", "✦ High-altitude flyover", ""},
    {"✦ Magnetic pulse → 132-part Strider", "✦ Magnetic pulse → Ornithopter", "✦ Magnetic pulse → Clockwork Iris", ""},
    {"✦ Spatial desk · drag & dock", "✦ Highlight sweep · Dusk palette", "✦ Paper studio · floating windows", ""},
    {"✦ cd ~/projects/vantok · 0.1s ✔", "✦ Checked off task · 2/3 done", "✦ Injected » yes, continue", ""},
    {"~ Splash! Happy whale!", "~ *bubble bubble* ♪", "~ Ready to swim in your shell!", ""},
    {"✦ Orbit boost · 3D shaded", "✦ Orbit boost · 3D shaded", "✦ Orbit boost · 3D shaded", "✦ Polar harmonic sweep"},
    {"✦ Bioluminescent surge", "✦ Deep current shift", "✦ Abyssal ripple", ""},
    {"✦ Spectrum orb · 4-way compare", "✦ Precision grid calibration", "✦ Neon torus · 4 pipelines", "✦ TrueColor chroma test"},
}};

constexpr std::array<std::string_view, 3> kHudIdle{"✦ Draggable tree · click cd here", "✦ Tasks 1/3 · runs in any terminal",
                                                   "✦ One-click macros over live shell"};

double positive_mod(double a, double m) {
  const double r = std::fmod(a, m);
  return r < 0.0 ? r + m : r;
}

}  // namespace

std::string_view variant_name(std::uint8_t kind, std::uint64_t variant) {
  const std::uint64_t count = kind == 5 || kind == 7 ? 4 : 3;
  return kVariantNames[kind % kKindCount][variant % count];
}

std::optional<std::string_view> tagline(std::uint8_t kind, double time, const CardState& card) {
  kind %= kKindCount;
  if (!std::isfinite(time)) time = 0.0;
  const std::uint64_t index = card.variant % catalog_entry(kind).variants;
  const double since = time - card.pulse_time;
  const bool recent = (card.pulses > 0 || card.pulse_time > 0.0) && since >= 0.0 && since < 2.2;
  if (recent) {
    const bool by_count = kind == 4 || kind == 6;
    return kPulseLines[kind][by_count ? card.pulses % 3 : index];
  }
  if (kind == 3) return kHudIdle[index];
  if (kind == 4) {
    if (index == 2) {
      if (positive_mod(time, 6.0) < 3.6) return "~ zzz... drifting in warm currents";
      return std::nullopt;
    }
    const double m = positive_mod(time, 12.0);
    if (m < 3.4) return "~ patrolling your terminal...";
    if (m >= 6.0 && m < 9.4) return "~ feed me shell output!";
  }
  return std::nullopt;
}

}  // namespace vantok::playground::launcher
