/*
 * Looks up a card's label and the line under its preview, reducing the variant counter to a valid
 * index first.
 */
#include "launcher/catalog.hpp"

#include <cmath>

namespace vantok::playground::launcher {

std::string_view variant_name(std::uint8_t kind, std::uint64_t variant) {
  const Card& card = catalog_entry(kind);
  return card.variant_names[card.variant_of(variant)];
}

std::optional<std::string_view> tagline(std::uint8_t kind, double time, const CardState& card) {
  const Card& entry = catalog_entry(kind);
  // A NaN or infinite time counts as 0, so idle_line receives a finite value.
  if (!std::isfinite(time)) time = 0.0;
  const std::uint64_t index = entry.variant_of(card.variant);
  const double since = time - card.pulse_time;
  const bool recent = (card.pulses > 0 || card.pulse_time > 0.0) && since >= 0.0 && since < 2.2;
  // By count, 4 pulses with three lines pick index 1.
  if (recent) return entry.pulse_lines[entry.pulse_by_count ? card.pulses % entry.pulse_count() : index];
  if (entry.idle_line) return entry.idle_line(time, index);
  return std::nullopt;
}

}  // namespace vantok::playground::launcher
