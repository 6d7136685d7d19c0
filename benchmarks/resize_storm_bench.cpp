// The turning grid, the doctor, the voxel and the clockwork through storms
// of window sizes (1 x 1 to 65535 x 65535, a hundred a second for 3 s), on
// the real executable: of each program's runs, how many ended after the quit
// key, how many with status 0, drawn again once the window settled, the time
// from the key to the end (the bound: 1 s in every run) and the largest
// resident set of any run.
//
// Run by hand: build/benchmarks/resize_storm_bench [RUNS=20] [SIZES=300] [PROGRAM]
// VANTOK_BENCH_EXECUTABLE measures another build of the executable.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "vantok/test_support/resize_storm.hpp"

namespace {

using vantok::test_support::StormOutcome;
using vantok::test_support::StormProgram;

std::string executable() {
  if (const char* other = std::getenv("VANTOK_BENCH_EXECUTABLE"); other != nullptr && *other != '\0') return other;
  return VANTOK_EXECUTABLE;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::size_t count = argc > 2 ? static_cast<std::size_t>(std::atol(argv[2])) : 300;
  const std::vector<StormProgram> programs = {
      {{executable(), "draw", "--grid"}, "Panel 4", "\x1b"},
      {{executable(), "doctor"}, "VANTOK DOCTOR", "q"},
      {{executable(), "voxel"}, "V O X E L", "q"},
      {{executable(), "clockwork"}, "STRIDER", "q"},
  };
  std::printf("%d storms of %zu sizes, 10 ms apart, %s\n", runs, count, executable().c_str());
  std::printf("%-12s %6s %6s %9s %10s %10s %10s %9s\n", "program", "ended", "ok", "redrawn", "median", "slowest",
              "bound 1 s", "peak MB");
  bool all_within = true;
  for (const StormProgram& program : programs) {
    if (argc > 3 && program.argv[1] != argv[3]) continue;
    int ended = 0, ok = 0, redrawn = 0;
    long peak_kib = 0;
    bool reported = false;
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
      const StormOutcome o = vantok::test_support::run_storm(
          program, vantok::test_support::storm_sizes(count, static_cast<unsigned>(run + 1)));
      if (o.status) {
        ++ended;
        times.push_back(o.quit_seconds);
        if (o.quit_seconds > 1.0) std::printf("  %s run %d: %.3f s to end\n", program.argv[1].c_str(), run + 1, o.quit_seconds);
      }
      if (o.status == 0) ++ok;
      if (o.status != 0 && !reported) {
        // The first failure's last words, for whoever reads the table.
        reported = true;
        std::string tail = o.output.substr(o.output.size() > 160 ? o.output.size() - 160 : 0);
        std::replace_if(tail.begin(), tail.end(), [](char c) { return c < ' '; }, '.');
        std::printf("  %s run %d: status %d, ends \"%s\"\n", program.argv[1].c_str(), run + 1, o.status.value_or(-1),
                    tail.c_str());
      }
      if (o.drawn_after) ++redrawn;
      peak_kib = std::max(peak_kib, o.peak_kib.value_or(0));
    }
    std::sort(times.begin(), times.end());
    const double median = times.empty() ? -1 : times[times.size() / 2];
    const double slowest = times.empty() ? -1 : times.back();
    const bool within = ended == runs && ok == runs && slowest <= 1.0;
    all_within = all_within && within;
    std::printf("%-12s %3d/%-2d %3d/%-2d %5d/%-2d %8.3f s %8.3f s %10s %9.1f\n", program.argv[1].c_str(), ended, runs,
                ok, runs, redrawn, runs, median, slowest, within ? "yes" : "NO", static_cast<double>(peak_kib) / 1024);
    std::fflush(stdout);
  }
  return all_within ? 0 : 1;
}
