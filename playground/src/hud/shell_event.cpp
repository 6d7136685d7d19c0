/*
 * Turns a shell event into the one HUD message it stands for, choosing the branch by the event's
 * type at compile time.
 */
#include "hud/shell_event.hpp"

#include <type_traits>

namespace vantok::playground::hud {

HudMessage map_shell_event(const ShellEvent& event) {
  return std::visit(
      [](const auto& e) -> HudMessage {
        using E = std::decay_t<decltype(e)>;
        // Input emptied again, length 0, ends editing; any other length means editing.
        if constexpr (std::is_same_v<E, ShellEvent::InputChanged>) {
          return {HudMessage::Editing{e.length > 0}};
        } else if constexpr (std::is_same_v<E, ShellEvent::EditingStarted>) {
          return {HudMessage::Editing{true}};
        } else if constexpr (std::is_same_v<E, ShellEvent::CommandStarted>) {
          return {HudMessage::CommandStarted{e.command}};
        } else if constexpr (std::is_same_v<E, ShellEvent::CommandFinished>) {
          return {HudMessage::CommandFinished{e.exit_code}};
        } else {
          // Only Prompt is left for this branch; a type added to the variant would also land here
          // without a compile error.
          return {HudMessage::ShellIdle{}};
        }
      },
      event.value);
}

}  // namespace vantok::playground::hud
