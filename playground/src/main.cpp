#include <cstdio>
#include <string>
#include <vector>

#include "entry.hpp"
#include "vantok/render/panic.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return vantok::playground::run_main(args);
  } catch (const vantok::Panic& stop) {
    // Whatever took over the terminal has restored it while unwinding.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", stop.what());
    return 101;
  }
}
