#include <cstdio>
#include <string_view>

#include "vantok/render/panic.hpp"

// The program shell (command line and dispatch) replaces this entry point.
int main(int argc, char** argv) {
  try {
    if (argc > 1 && (std::string_view(argv[1]) == "--version" || std::string_view(argv[1]) == "-V")) {
      std::puts("vantok 0.1.9");
      return 0;
    }
    std::puts("vantok 0.1.9");
    return 0;
  } catch (const vantok::Panic& stop) {
    std::fprintf(stderr, "%s\n", stop.message().c_str());
    return 101;
  }
}
