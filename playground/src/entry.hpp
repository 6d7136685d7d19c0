#pragma once
// The program's entry: parse the command line, dispatch to the experience,
// and turn the outcome into the output and exit status of the process.

#include <span>
#include <string>

namespace vantok::playground {

// `args` excludes the program name; returns the exit status.
int run_main(std::span<const std::string> args);

}  // namespace vantok::playground
