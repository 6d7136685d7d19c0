#pragma once
// The launcher's cards: the experiences of the table that have one, in the
// table's order. A card's number ("kind") is its position among them.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "launcher/card.hpp"
#include "launcher/card_state.hpp"
#include "program/experience_table.hpp"

namespace vantok::playground::launcher {

inline constexpr std::uint8_t kKindCount =
    static_cast<std::uint8_t>(std::ranges::count_if(kExperiences, [](const Experience& e) { return e.card.has_value(); }));
static_assert(kKindCount <= 9, "a digit key selects each card");

// The table's row of each card.
inline constexpr std::array<std::uint8_t, kKindCount> kCardRows = [] {
  std::array<std::uint8_t, kKindCount> rows{};
  std::uint8_t kind = 0;
  for (std::uint8_t row = 0; row < kExperiences.size(); ++row) {
    if (kExperiences[row].card) rows[kind++] = row;
  }
  return rows;
}();

constexpr const Experience& card_experience(std::uint8_t kind) { return kExperiences[kCardRows[kind % kKindCount]]; }
constexpr const Card& catalog_entry(std::uint8_t kind) { return *card_experience(kind).card; }

constexpr bool names_the_card(ExperienceKind kind, std::string_view name) {
  return static_cast<std::uint8_t>(kind) < kKindCount && card_experience(static_cast<std::uint8_t>(kind)).name == name;
}
static_assert(names_the_card(ExperienceKind::Voxel, "voxel") && names_the_card(ExperienceKind::Clockwork, "clockwork") &&
                  names_the_card(ExperienceKind::Desk, "desk") && names_the_card(ExperienceKind::Hud, "hud") &&
                  names_the_card(ExperienceKind::Pet, "pet") &&
                  names_the_card(ExperienceKind::Plotter, "function-plotter") &&
                  names_the_card(ExperienceKind::Jellyfish, "jellyfish") &&
                  names_the_card(ExperienceKind::Doctor, "doctor"),
              "each named kind is the card of its experience");

// How many variants kind's card names: each per-variant table of its preview
// has this many rows, which the scene checks statically.
constexpr std::size_t card_variant_count(ExperienceKind kind) {
  return catalog_entry(static_cast<std::uint8_t>(kind)).variant_count();
}

inline constexpr std::array<Accents, kKindCount> KIND_ACCENTS = [] {
  std::array<Accents, kKindCount> accents{};
  for (std::uint8_t kind = 0; kind < kKindCount; ++kind) accents[kind] = catalog_entry(kind).accents;
  return accents;
}();

// The launcher's label of the variant a card's counter stands for.
std::string_view variant_name(std::uint8_t kind, std::uint64_t variant);

// The line under the preview: a pulse reaction for 2.2 s, else an idle line or none.
std::optional<std::string_view> tagline(std::uint8_t kind, double time, const CardState& card);

}  // namespace vantok::playground::launcher
