/*
 * Scores how a query matches a text, ignoring case: the number of bytes skipped before the match
 * or, in fuzzy mode, before and between its characters. Smaller means earlier or tighter, nullopt
 * means no match, and a blank query matches with 0.
 */
#include "vantok/tui/widgets/controls/select.hpp"

#include <string>

#include "vantok/render/text.hpp"
#include "vantok/tui/text.hpp"

namespace vantok::tui::select {
namespace {

std::optional<std::size_t> fuzzy_score(std::string_view text, std::string_view query) {
  std::size_t from = 0;
  std::size_t score = 0;
  while (!query.empty()) {
    // At least one byte, so the loop always advances.
    const std::size_t len = std::max<std::size_t>(render::text::decode(query).second, 1);
    const std::size_t found = text.find(query.substr(0, len), from);
    if (found == std::string_view::npos) return std::nullopt;
    // For the text file and the query fe, f adds 0 and e adds the 2 bytes skipped.
    score += found - from;
    from = found + len;
    query.remove_prefix(len);
  }
  return score;
}

}  // namespace

std::optional<std::size_t> match_text(std::string_view text, std::string_view query, bool fuzzy) {
  const std::string needle = text::lower_case(text::trim(query));
  if (needle.empty()) return 0;
  const std::string haystack = text::lower_case(text);
  if (fuzzy) return fuzzy_score(haystack, needle);
  const std::size_t at = haystack.find(needle);
  return at == std::string::npos ? std::nullopt : std::optional(at);
}

}  // namespace vantok::tui::select
