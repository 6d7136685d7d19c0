#pragma once
// The HUD's widget tree: a titled panel with the shell status, the tab row
// and the active tab's content.

#include <cstdint>
#include <string>

#include "hud/state.hpp"
#include "vantok/canvas/tui_color.hpp"
#include "vantok/tui/widget.hpp"

namespace vantok::playground::hud {

inline constexpr std::string_view kHudTitle = "vantok HUD  ·  drag title";
// The checklist shows this many tasks from the top.
inline constexpr std::size_t kShownTasks = 7;

struct StatusLine {
  std::string text;
  tui::TuiColor color;
};

// The header's text and colour; a running command's time is counted to `now`
// and its spinner frame is `tick` mod 8.
StatusLine status_line(const ShellStatus& status, std::uint64_t tick, render::Instant now);

tui::WidgetBox hud_view(const HudState& state);

}  // namespace vantok::playground::hud
