/*
 * Passes the arguments, without the program name, to run_main through exit_status_of.
 */
#include <string>
#include <vector>

#include "program/entry.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return vantok::playground::exit_status_of([&args] { return vantok::playground::run_main(args); });
}
