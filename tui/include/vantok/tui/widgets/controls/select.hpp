#pragma once
// Option matching: whether a text matches a search query, and how well
// (lower scores are better).

#include <cstddef>
#include <optional>
#include <string_view>

namespace vantok::tui::select {

// Case-insensitive, the query trimmed; an empty query matches with 0.
// Fuzzy: the query's characters in order, scored by the bytes skipped.
// Exact: a substring, scored by its byte offset.
std::optional<std::size_t> match_text(std::string_view text, std::string_view query, bool fuzzy);

}  // namespace vantok::tui::select
