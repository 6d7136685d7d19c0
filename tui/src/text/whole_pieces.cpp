/*
 * Keeps the longest run of whole separator-delimited pieces that fits in room, extending a prefix
 * until one is too wide; the result views the caller's text, and is empty if the first piece
 * overflows.
 */
#include "vantok/tui/whole_pieces.hpp"

#include <algorithm>

namespace vantok::tui::text {

std::string_view whole_pieces(std::string_view text, std::string_view separator, std::size_t room,
                              const TextMetrics& metrics) {
  std::string_view fitting;
  std::size_t end = separator.empty() ? text.size() : std::min(text.find(separator), text.size());
  for (;;) {
    const std::string_view candidate = text.substr(0, end);
    if (max_line_width_u64(candidate, metrics) > room) return fitting;
    fitting = candidate;
    if (end == text.size()) return fitting;
    end = std::min(text.find(separator, end + separator.size()), text.size());
  }
}

}  // namespace vantok::tui::text
