#pragma once
// Running the chosen experience: the program's own executable as a child on
// the same terminal, and its status passed on.

#include <expected>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "vantok/render/io_error.hpp"

namespace vantok::playground::launcher {

// Starts `executable` with argv[0] "vantok" and `args`, standard streams and
// environment inherited, and waits. While it runs the launcher ignores the
// terminal's SIGINT and SIGQUIT (the child gets them with default handling).
// Returns the status to pass on: the exit code, or 128 + N for signal N.
std::expected<int, IoError> spawn_and_wait(const std::string& executable, const std::vector<std::string>& args);

// The running executable's own path.
std::expected<std::string, IoError> own_executable();

// Runs `executable` and exits the process at once with a non-zero status;
// returns success for status 0.
Result run_experience_child_at(const std::string& executable, const std::vector<std::string>& args);

// The same with the running executable.
Result run_experience_child(const std::vector<std::string>& args);

}  // namespace vantok::playground::launcher
