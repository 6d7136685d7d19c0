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

}  // namespace

Result hud::run_hud(Options options) {
  if (!options.headless) {
    if (auto guard = require_interactive_terminal(); !guard) return guard;
  }
  return not_built("hud");
}

}  // namespace vantok::playground
