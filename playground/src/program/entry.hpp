#pragma once
// The program's entry: parse the command line, dispatch to the experience,
// and turn the outcome into the output and exit status of the process.

#include <functional>
#include <span>
#include <string>

#include "program/experience.hpp"

namespace vantok::playground {

// `args` excludes the program name; returns the exit status.
int run_main(std::span<const std::string> args);

// Runs `body` and returns its status; a stop (`vantok::panic`) is reported on
// standard error and gives 101.
int exit_status_of(const std::function<int()>& body);

// The subcommands whose arguments the command line parses.
Outcome run_hud_command(const cli::Matches& matches);
Outcome run_pet_command(const cli::Matches& matches);
Outcome run_watch_command(const cli::Matches& matches);

}  // namespace vantok::playground
