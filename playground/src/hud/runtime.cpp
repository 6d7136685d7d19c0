#include "hud/runtime.hpp"

#include <utility>

#include "hud/view.hpp"
#include "vantok/tui/theme.hpp"

namespace vantok::playground::hud {

HudRuntime build_hud_runtime(HudState state, InjectionSender injection, std::string shell,
                             const std::optional<tui::ManualClock>& clock) {
  if (clock) state.clock = std::make_shared<const tui::ManualClock>(*clock);
  auto builder = tui::RuntimeBuilder<HudState, HudMessage>(std::move(state))
                     .theme(tui::Theme::tokyo_night())
                     .every(kTickPeriod, [] { return HudMessage{HudMessage::Tick{}}; })
                     .intervals_while(spinner_turns);
  // The builder's setters change it in place.
  if (clock) (void)std::move(builder).clock(*clock);
  HudRuntime runtime = std::move(builder).build(
      [](const HudState& s) { return hud_view(s); },
      [injection = std::move(injection), shell = std::move(shell)](HudState& s, HudMessage m, tui::UpdateContext& ctx) {
        hud_update(injection, shell, s, std::move(m), ctx);
      });
  // The box always lays out into its own fixed frame, whatever the terminal.
  runtime.resize(kHudWidth, kHudHeight);
  return runtime;
}

}  // namespace vantok::playground::hud
