#pragma once
// The entry of the HUD over the shell: success or the error main reports.

#include "common/error.hpp"
#include "hud/options.hpp"

namespace vantok::playground::hud {

Result run_hud(Options options);

}  // namespace vantok::playground::hud
