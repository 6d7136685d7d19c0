#pragma once
// What launching a card runs: the child's arguments and the same command as
// one line for display.

#include <cstdint>
#include <string>
#include <vector>

namespace vantok::playground::launcher {

struct LaunchPlan {
  std::vector<std::string> args;  // subcommand first
  std::string command_line;       // for display only; no shell runs it
  std::uint8_t kind = 0;
  friend bool operator==(const LaunchPlan&, const LaunchPlan&) = default;
};

LaunchPlan launch_plan(std::uint8_t kind, std::uint64_t variant);

// "vantok" and the arguments, those with a space, ";", "(" or "*" in single quotes.
std::string command_line(const std::vector<std::string>& args);

}  // namespace vantok::playground::launcher
