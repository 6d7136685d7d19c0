#pragma once
// The fixed texts and colours of the eight experience cards.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "launcher/card_state.hpp"
#include "launcher/packed_color.hpp"

namespace vantok::playground::launcher {

struct CatalogEntry {
  std::string_view icon;
  std::string_view title;
  std::string_view short_name;
  std::string_view description;
  std::string_view badge;
  std::uint64_t variants;
  bool raster;  // the experience draws Kitty or Sixel images
  std::string_view hint;
};

inline constexpr std::array<CatalogEntry, kKindCount> EXPERIENCE_CATALOG{{
    {"▣", "Voxel Sandbox", "Voxel", "First-person 3D block world", "HalfBlock 3D", 3, false, "Space: flyover jump & sky"},
    {"◈", "Clockwork", "Clock", "132-part kinetic creatures", "3D Spring", 3, false, "Space: magnetic pulse & form"},
    {"⊞", "Nimbra Desk", "Desk", "Floating windows & TUI FX", "Desktop TUI", 3, false, "Space: light sweep & theme"},
    {"▤", "Shell HUD", "HUD", "Files, tasks & live timer", "POSIX pty", 3, false, "Space: run command & tab"},
    {"◆", "Wavelorn Pet", "Pet", "Interactive shell whale pet", "Kitty/Sixel", 3, true, "Space: splash hop & pet whale"},
    {"ƒ", "Function Plotter", "Plot", "3D surfaces, curves & REPL", "Kitty/Sixel", 4, true, "Space: spin boost & next plot"},
    {"◎", "Jellyfish", "Jelly", "Bioluminescent deep-sea drift", "HalfBlock", 3, false, "Space: biolum pulse & palette"},
    {"✦", "Terminal Doctor", "Doctor", "Probe Kitty, Sixel & backends", "Diagnostics", 4, false, "Space: scan pulse & pattern"},
}};

inline const CatalogEntry& catalog_entry(std::uint8_t kind) { return EXPERIENCE_CATALOG[kind % kKindCount]; }

struct Accents {
  PackedColor primary;
  PackedColor secondary;
};

inline constexpr std::array<Accents, kKindCount> KIND_ACCENTS{{
    {pack_rgb(116, 226, 134), pack_rgb(94, 206, 248)},
    {pack_rgb(242, 186, 98), pack_rgb(236, 118, 86)},
    {pack_rgb(176, 146, 255), pack_rgb(108, 232, 214)},
    {pack_rgb(96, 224, 198), pack_rgb(128, 172, 255)},
    {pack_rgb(86, 178, 255), pack_rgb(108, 242, 232)},
    {pack_rgb(130, 198, 255), pack_rgb(255, 184, 96)},
    {pack_rgb(72, 224, 255), pack_rgb(255, 108, 152)},
    {pack_rgb(255, 148, 196), pack_rgb(108, 232, 255)},
}};

// The launcher's label of the variant a card's counter stands for.
std::string_view variant_name(std::uint8_t kind, std::uint64_t variant);

// The line under the preview: a pulse reaction for 2.2 s, else an idle line or none.
std::optional<std::string_view> tagline(std::uint8_t kind, double time, const CardState& card);

}  // namespace vantok::playground::launcher
