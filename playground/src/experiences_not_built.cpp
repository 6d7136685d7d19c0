// Entries of the experiences that are not built yet. Each one guards its
// interactive path as the real entry will, then says plainly that the
// experience is missing. Remove an entry here when its experience lands.

#include <fmt/format.h>

#include "experiences.hpp"
#include "terminal.hpp"

namespace vantok::playground {
namespace {

Result not_built(std::string_view name) {
  return std::unexpected(Error::message(fmt::format("the {} experience is not built yet", name)));
}

// An empty argument list is the interactive start; other lists ask for help
// or for a mode without a terminal, which the real entry answers.
Result not_built(std::string_view name, const std::vector<std::string>& args) {
  if (args.empty()) {
    if (auto guard = require_interactive_terminal(); !guard) return guard;
  }
  return not_built(name);
}

}  // namespace


}  // namespace vantok::playground
