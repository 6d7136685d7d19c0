#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc > 1 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-V") == 0)) {
    std::puts("vantok 0.1.9");
    return 0;
  }
  std::puts("vantok 0.1.9");
  return 0;
}
