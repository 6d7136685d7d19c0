/*
 * Chooses a card's idle text: the HUD's by variant alone, the pet's by variant and a repeating
 * clock, with nullopt for the silent stretches. The views point at string literals, so they stay
 * valid for the whole run.
 */
#include "launcher/idle_lines.hpp"

#include <array>
#include <cmath>

#include "launcher/catalog.hpp"

namespace vantok::playground::launcher {
namespace {

// By variant.
constexpr std::array<std::string_view, 3> kHudIdle{"✦ Draggable tree · click cd here", "✦ Tasks 1/3 · runs in any terminal",
                                                   "✦ One-click macros over live shell"};
static_assert(kHudIdle.size() == card_variant_count(ExperienceKind::Hud),
              "each variant of the HUD card needs an idle line in kHudIdle");

// fmod takes the sign of a; adding m brings it back into range, so -1 mod 6 gives 5.
double positive_mod(double a, double m) {
  const double r = std::fmod(a, m);
  return r < 0.0 ? r + m : r;
}

}  // namespace

std::optional<std::string_view> hud_idle_line(double, std::uint64_t variant) {
  return kHudIdle[variant % kHudIdle.size()];
}

std::optional<std::string_view> pet_idle_line(double time, std::uint64_t variant) {
  if (variant == 2) {
    if (positive_mod(time, 6.0) < 3.6) return "~ zzz... drifting in warm currents";
    return std::nullopt;
  }
  // A 12 s cycle: the first line until 3.4, silence until 6, the second until 9.4, then silence.
  // Time 20 falls at 8 and shows the second.
  const double m = positive_mod(time, 12.0);
  if (m < 3.4) return "~ patrolling your terminal...";
  if (m >= 6.0 && m < 9.4) return "~ feed me shell output!";
  return std::nullopt;
}

}  // namespace vantok::playground::launcher
