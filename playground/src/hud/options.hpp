#pragma once
// The `hud` subcommand's options and value enumerations.

#include <array>
#include <string>
#include <vector>

#include "common/value_enum.hpp"

namespace vantok::playground::hud {

// `Count` closes each enumeration: no value, it counts the others.
enum class HudTab { Files, Tasks, Quick, Count };
enum class HudAnchor { TopRight, TopLeft, BottomRight, BottomLeft, Count };

inline constexpr auto kHudTabs = std::to_array<EnumValue<HudTab>>({
    {HudTab::Files, "files"}, {HudTab::Tasks, "tasks"}, {HudTab::Quick, "quick"},
});
static_assert(names_each_value(kHudTabs), "each HUD tab needs its row in kHudTabs");
inline constexpr auto kHudAnchors = std::to_array<EnumValue<HudAnchor>>({
    {HudAnchor::TopRight, "top-right"},
    {HudAnchor::TopLeft, "top-left"},
    {HudAnchor::BottomRight, "bottom-right"},
    {HudAnchor::BottomLeft, "bottom-left"},
});
static_assert(names_each_value(kHudAnchors), "each HUD anchor needs its row in kHudAnchors");

struct Options {
  HudTab tab = HudTab::Files;
  HudAnchor anchor = HudAnchor::TopRight;
  std::vector<std::string> todo;
  bool alt_screen = false;
  bool no_restore = false;
  bool headless = false;
  // Platform strings: not necessarily UTF-8.
  std::vector<std::string> command;
};

}  // namespace vantok::playground::hud
