#pragma once
// The `hud` subcommand's options and value enumerations.

#include <array>
#include <string>
#include <vector>

#include "common/value_enum.hpp"

namespace vantok::playground::hud {

enum class HudTab { Files, Tasks, Quick };
enum class HudAnchor { TopRight, TopLeft, BottomRight, BottomLeft };

inline constexpr std::array<EnumValue<HudTab>, 3> kHudTabs = {{
    {HudTab::Files, "files"}, {HudTab::Tasks, "tasks"}, {HudTab::Quick, "quick"},
}};
inline constexpr std::array<EnumValue<HudAnchor>, 4> kHudAnchors = {{
    {HudAnchor::TopRight, "top-right"},
    {HudAnchor::TopLeft, "top-left"},
    {HudAnchor::BottomRight, "bottom-right"},
    {HudAnchor::BottomLeft, "bottom-left"},
}};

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
