#pragma once
// A storm of window sizes for a program on a pseudo terminal, as a user
// dragging a window's corner about, and past what any screen holds: sizes
// from 1 x 1 to 65535 x 65535 cells, each held for a moment while what the
// program writes is read.

#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/pty_program.hpp"

namespace vantok::test_support {

// Cells of `cell_width` x `cell_height` pixels, while the window's pixels
// fit their field; none beyond.
inline winsize window_of(std::uint16_t rows, std::uint16_t columns, std::uint16_t cell_width = 10,
                         std::uint16_t cell_height = 20) {
  const auto pixels = [](std::uint32_t cells, std::uint32_t cell) {
    return static_cast<unsigned short>(cells * cell <= 0xFFFF ? cells * cell : 0);
  };
  return {rows, columns, pixels(columns, cell_width), pixels(rows, cell_height)};
}

// `count` sizes, the same for every `seed`: the corners (1 x 1, 65535 x
// 65535 and the two thin ones) first, then each side spread evenly over
// its orders of magnitude, so that small, ordinary and huge windows all come.
inline std::vector<winsize> storm_sizes(std::size_t count, unsigned seed = 1) {
  std::vector<winsize> sizes = {window_of(1, 1), window_of(65535, 65535), window_of(1, 65535), window_of(65535, 1)};
  std::minstd_rand random(seed);
  std::uniform_real_distribution<double> magnitude(0.0, 16.0);
  const auto side = [&] { return static_cast<std::uint16_t>(std::min(65535.0, std::exp2(magnitude(random)))); };
  while (sizes.size() < count) {
    const std::uint16_t rows = side();
    sizes.push_back(window_of(rows, side()));
  }
  sizes.resize(count);
  return sizes;
}

// Gives the program each of `sizes` in turn, `hold` apart, reading (and
// answering) what it writes meanwhile.
inline void resize_storm(PtyProgram& term, const std::vector<winsize>& sizes,
                         std::chrono::milliseconds hold = std::chrono::milliseconds(10)) {
  for (const winsize& size : sizes) {
    term.resize(size);
    term.read_for(hold);
  }
}

// One program through a storm: started at 120 x 30, drawn, stormed, given
// 120 x 30 again, and sent its quit key once it has drawn there.
struct StormProgram {
  std::vector<std::string> argv;
  std::string_view drawn;  // shows in every full frame
  std::string quit;
};

struct StormOutcome {
  bool first_drawn = false;
  bool drawn_after = false;   // drawn again at 120 x 30 after the storm
  std::optional<int> status;  // absent: still running long after its key
  double quit_seconds = -1;   // from the key to the end
  bool modes_restored = false;
  std::optional<long> peak_kib;  // the program's largest resident set, once ended
  std::string output;
};

inline StormOutcome run_storm(const StormProgram& program, const std::vector<winsize>& sizes) {
  using Clock = std::chrono::steady_clock;
  const winsize home = window_of(30, 120);
  FakeTerminal term(program.argv, {}, home);
  StormOutcome outcome;
  outcome.first_drawn = term.wait_for(program.drawn);
  if (!outcome.first_drawn) {
    outcome.output = term.output();
    return outcome;
  }
  resize_storm(term, sizes);
  // A frame drawn for the last stormy size may hold the text too: only one
  // that began after the window came home counts.
  term.resize(home);
  const std::size_t home_at = term.output().size();
  outcome.drawn_after =
      term.pump_until([&] { return term.output().find(program.drawn, home_at) != std::string::npos; });
  const auto key = Clock::now();
  term.type(program.quit);
  outcome.status = term.wait_exit();
  if (outcome.status) outcome.quit_seconds = std::chrono::duration<double>(Clock::now() - key).count();
  outcome.modes_restored = term.modes_restored();
  outcome.peak_kib = term.peak_kib();
  outcome.output = term.output();
  return outcome;
}

}  // namespace vantok::test_support
