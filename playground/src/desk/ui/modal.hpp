#pragma once
// The two contents of the desk's modal layer: the command palette and the
// new-flow dialog.

#include <vector>

#include <vantok/tui/widgets/navigation/command_palette.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

inline constexpr std::uint16_t kPaletteRows = 17;
inline constexpr std::uint16_t kDialogRows = 13;

// The five pages, then the six commands.
std::vector<tui::PaletteEntry> command_entries();
tui::CommandPalette command_palette();
// Keyed "new-flow"; "create" disabled while the name is blank.
tui::Panel new_flow_dialog(const DeskApp& app, const DeskPalette& palette);

}  // namespace vantok::playground::desk
