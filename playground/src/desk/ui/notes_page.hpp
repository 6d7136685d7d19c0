#pragma once
// The notebook: a Unicode editor, a live preview of the same text and a
// line that tells whether the latest words are saved.

#include <string_view>

#include <vantok/tui/layout/grid.hpp>

#include "desk/ui/pieces.hpp"

namespace vantok::playground::desk {

// Saving while the edits are ahead of the last accepted save.
std::string_view notes_status(const DeskApp& app);

tui::Grid notes_page(const DeskApp& app, const DeskPalette& palette);

}  // namespace vantok::playground::desk
