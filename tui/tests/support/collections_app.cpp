// The collections toy app run in a real terminal by the collections tmux
// test: tabs over a table, an explorer of the directory given as the first
// argument, two text fields and a toggle, with a command palette on Ctrl+P.
// After the run it prints how it ended.

#include <cstdio>
#include <string>

#include "collections_view.hpp"

int main(int argc, char** argv) {
  using namespace vantok::testing::collections;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  Model model;
  model.root = argv[1];
  auto ran = build(RuntimeBuilder<Model, std::string>(std::move(model))).run();
  if (!ran) {
    std::fprintf(stderr, "run failed: %s\n", ran.error().message().c_str());
    return 1;
  }
  std::printf("exit reason %d tab=%s dark=%d name=%s\n", static_cast<int>(ran->second), ran->first.tab.c_str(),
              ran->first.dark ? 1 : 0, ran->first.name.c_str());
  return 0;
}
