#pragma once
// The program's entry: parse the command line, dispatch to the experience,
// and turn the outcome into the output and exit status of the process.

#include <functional>
#include <span>
#include <string>

namespace vantok::playground {

// `args` excludes the program name; returns the exit status.
int run_main(std::span<const std::string> args);

// Runs `body` and returns its status; a stop (`vantok::panic`) is reported on
// standard error and gives 101.
int exit_status_of(const std::function<int()>& body);

}  // namespace vantok::playground
