#pragma once
// The runtime that owns the desk: its theme, key bindings, palette bindings,
// tick and resize mapping, for the terminal run and the headless ones.

#include <optional>

#include <vantok/tui/runtime/runtime.hpp>
#include <vantok/tui/runtime/runtime_input.hpp>

#include "desk/msg.hpp"
#include "desk/state.hpp"

namespace vantok::playground::desk {

using DeskBuilder = tui::RuntimeBuilder<DeskApp, DeskMsg>;
using DeskRuntime = tui::Runtime<DeskApp, DeskMsg>;

inline constexpr tui::Duration kTickPeriod{33'000'000};

// Terminal resizes become `Resized`; nothing else is mapped.
std::optional<DeskMsg> map_desk_input(const tui::RuntimeInput& input);
// The desk's runtime settings over `app`.
DeskBuilder desk_builder(DeskApp app);
// Builds the runtime with the desk's view and update.
DeskRuntime build_desk(DeskBuilder builder);

}  // namespace vantok::playground::desk
