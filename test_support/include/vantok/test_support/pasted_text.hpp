#pragma once
// What a terminal sends for a large paste, the same from run to run: the
// tests and the benchmarks that flood a program with one.

#include <cstddef>
#include <random>
#include <string>

namespace vantok::test_support {

// `total` bytes of printable text from a fixed seed; with `lines`, a
// carriage return (what a terminal pastes for a line end) every 1 to 120
// characters.
inline std::string pasted_text(std::size_t total, bool lines = true) {
  std::mt19937 random(66);
  std::uniform_int_distribution<int> printable(0x20, 0x7e);
  std::uniform_int_distribution<int> line_length(1, 120);
  std::string text;
  text.reserve(total);
  for (int left = line_length(random); text.size() < total;) {
    if (lines && --left == 0) {
      text += '\r';
      left = line_length(random);
    } else {
      text += static_cast<char>(printable(random));
    }
  }
  return text;
}

}  // namespace vantok::test_support
