#pragma once
// Everything that changes the HUD's model, in the order of the variants.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "hud/options.hpp"

namespace vantok::playground::hud {

struct HudMessage {
  struct SelectTab {
    HudTab tab;
  };
  // Node ids are the arena indices in decimal, as the tree reports them.
  struct SelectNode {
    std::string id;
  };
  struct ExpandNode {
    std::string id;
  };
  struct CdSelected {};
  struct SetTaskDone {
    std::size_t index = 0;
    bool done = false;
  };
  struct ClearDone {};
  struct ResetTasks {};
  struct RunMacro {
    std::string name;
    std::string text;
  };
  struct ClearFlash {};
  struct ClearStatus {};
  struct ShellIdle {};
  struct Editing {
    bool editing = false;
  };
  struct CommandStarted {
    std::string command;
  };
  struct CommandFinished {
    std::int32_t exit_code = 0;
  };
  struct Tick {};

  using Variant = std::variant<SelectTab, SelectNode, ExpandNode, CdSelected, SetTaskDone, ClearDone, ResetTasks,
                               RunMacro, ClearFlash, ClearStatus, ShellIdle, Editing, CommandStarted,
                               CommandFinished, Tick>;
  Variant value;
};

}  // namespace vantok::playground::hud
