#pragma once
// The console reporter that also keeps each benchmark's figures, so that a
// benchmark can print its ratios to a peer after the table. With
// repetitions the median stands for the benchmark. Times are kept in
// microseconds whatever unit the benchmark reports in.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vantok::bench {

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double wall_us = 0;
    double cpu_us = 0;
    double bytes = 0;  // the "bytes" counter, 0 without one
    std::map<std::string, double> counters;
  };

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const auto bytes = run.counters.find("bytes");
      const double scale = microseconds_per(run.time_unit);
      Figures& figures = figures_[run.run_name.str()];
      figures = {run.GetAdjustedRealTime() * scale, run.GetAdjustedCPUTime() * scale,
                 bytes == run.counters.end() ? 0.0 : static_cast<double>(bytes->second), {}};
      for (const auto& [counter, value] : run.counters) figures.counters[counter] = value;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The figures of the run named `name` (as the table shows it), or null.
  const Figures* find(const std::string& name) const {
    const auto it = figures_.find(name);
    return it == figures_.end() ? nullptr : &it->second;
  }

 private:
  static double microseconds_per(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-3;
      case benchmark::kMicrosecond: return 1.0;
      case benchmark::kMillisecond: return 1e3;
      default: return 1e6;
    }
  }

  std::map<std::string, Figures> figures_;
};

// A benchmark's main: runs what the command line selects, then hands the
// recorded figures to `summary`, which prints after the table.
template <class Summary>
int run_then(int argc, char** argv, Summary summary) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  summary(std::as_const(reporter));
  return 0;
}

}  // namespace vantok::bench
