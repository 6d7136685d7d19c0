#pragma once
// A line that must fit a width loses whole pieces from its end, never a cut
// word: key hints in a status bar, a mode label beside a hotbar.

#include <cstddef>
#include <string_view>

#include "vantok/tui/text.hpp"

namespace vantok::tui::text {

// The longest start of `text` that fits in `room` columns and ends where a
// `separator` begins or at the text's end: pieces are dropped from the end,
// whole. Empty when not even the first piece fits.
std::string_view whole_pieces(std::string_view text, std::string_view separator, std::size_t room,
                              const TextMetrics& metrics);

}  // namespace vantok::tui::text
