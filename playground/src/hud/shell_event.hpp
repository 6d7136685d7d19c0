#pragma once
// What the shell's activity would mean to the HUD. Nothing in this program
// reports shell activity yet; the mapping fixes the HUD's side of it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "hud/message.hpp"

namespace vantok::playground::hud {

struct ShellEvent {
  struct Prompt {};
  struct InputChanged {
    std::size_t length = 0;
  };
  struct EditingStarted {};
  struct CommandStarted {
    std::string command;
  };
  struct CommandFinished {
    std::int32_t exit_code = 0;
  };
  std::variant<Prompt, InputChanged, EditingStarted, CommandStarted, CommandFinished> value;
};

HudMessage map_shell_event(const ShellEvent& event);

}  // namespace vantok::playground::hud
