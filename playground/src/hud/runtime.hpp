#pragma once
// The HUD's runtime, for the live box and the headless check alike: the
// tokyo-night theme, the spinner's interval (only while it turns) and a
// fixed 46 x 16 frame.

#include <cstdint>
#include <optional>
#include <string>

#include "hud/message.hpp"
#include "hud/state.hpp"
#include "hud/update.hpp"
#include "vantok/tui/runtime/clock.hpp"
#include "vantok/tui/runtime/runtime.hpp"

namespace vantok::playground::hud {

using HudRuntime = tui::Runtime<HudState, HudMessage>;

inline constexpr std::uint16_t kHudWidth = 46;
inline constexpr std::uint16_t kHudHeight = 16;
inline constexpr tui::Duration kTickPeriod = std::chrono::milliseconds(250);

// `shell`: the program the session runs, for the cd lines. `clock`: a manual
// clock for headless runs; the system clock otherwise.
HudRuntime build_hud_runtime(HudState state, InjectionSender injection, std::string shell,
                             const std::optional<tui::ManualClock>& clock);

}  // namespace vantok::playground::hud
