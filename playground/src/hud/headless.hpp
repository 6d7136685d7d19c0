#pragma once
// The HUD without a terminal: a scripted run of its runtime on a manual
// clock, checking what it typed into the shell and what it drew.

#include <string>

#include "common/error.hpp"
#include "hud/options.hpp"

namespace vantok::playground::hud {

// `root`: the working directory; `shell`: the program a session would run.
// Prints the verdict line on success; a failed check stops the program.
Result run_headless(const Options& options, std::string root, std::string shell);

}  // namespace vantok::playground::hud
