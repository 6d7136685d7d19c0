/*
 * Holds the pet's settings and the tables that tie enumeration values to their option names. The
 * static assertions stop the build when a value has no row in its table. The feature set and the
 * overlay's options are both derived from Options.
 */
#pragma once
// The `pet` subcommand's options and value enumerations.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "common/value_enum.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::playground::wavelorn_pet {

// `Count` closes each enumeration: no value, it counts the others.
enum class PetCharacter { Wavelorn, Count };
enum class Language { Auto, En, Zh, Count };
// A new feature goes before Count and needs a row in kPetFeatures. Mouse also turns on the
// overlay's mouse capture.
enum class PetFeature { Roam, Mouse, Speech, CommandReactions, Typing, Bell, Forage, Count };

inline constexpr auto kPetCharacters = std::to_array<EnumValue<PetCharacter>>({{PetCharacter::Wavelorn, "wavelorn"}});
static_assert(names_each_value(kPetCharacters), "each pet character needs its row in kPetCharacters");
inline constexpr auto kLanguages = std::to_array<EnumValue<Language>>({
    {Language::Auto, "auto"}, {Language::En, "en"}, {Language::Zh, "zh"},
});
static_assert(names_each_value(kLanguages), "each language needs its row in kLanguages");
// all_features() builds the default set from these rows, so they decide what runs when no features
// are given.
inline constexpr auto kPetFeatures = std::to_array<EnumValue<PetFeature>>({
    {PetFeature::Roam, "roam", "Move around the terminal, including toward interactive targets"},
    {PetFeature::Mouse, "mouse", "Pet or drag the whale, open its interaction menu, and feed it treats"},
    {PetFeature::Speech, "speech", "Show command dialogue in a speech bubble"},
    {PetFeature::CommandReactions, "command-reactions", "React to shell command events with gestures"},
    {PetFeature::Typing, "typing", "Look up occasionally when the user types"},
    {PetFeature::Bell, "bell", "Startle when the terminal bell rings"},
    {PetFeature::Forage, "forage", "Bite chunks of command output and nibble echoed prompt input within reach"},
});
static_assert(names_each_value(kPetFeatures), "each pet feature needs its row in kPetFeatures");

struct Options {
  // Platform strings: not necessarily UTF-8.
  std::vector<std::string> command;
  render::RasterBackend backend = render::RasterBackend::Auto;
  Language lang = Language::Auto;
  // Absent when not given; present and possibly empty when given.
  std::optional<std::vector<PetFeature>> features;
  // Overruled while Forage is in force, since that needs restoring. As Forage belongs to the
  // default set, this takes effect only when a feature list leaves it out.
  bool no_restore = false;
  bool alt_screen = false;
  std::optional<std::string> commands;
};

}  // namespace vantok::playground::wavelorn_pet
