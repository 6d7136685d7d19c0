// The function plotter's parsing, bounds and rasterisers, and the same
// pictures drawn by gnuplot (pbm terminal) for comparison when it is
// installed. Run by hand; prints our time per frame over the peer's.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "function_plotter/plot/plot.hpp"
#include "recording_reporter.hpp"

// The benchmarks of our own code call the plotter directly, and the two render ones time a single
// frame per iteration. The gnuplot ones time a whole process that draws 90 frames. Main runs them
// through the recording reporter, then looks the figures up by run name and divides gnuplot's time
// by 90 before forming a ratio. environ is declared here because posix_spawnp takes the
// environment to pass on to gnuplot.
extern char** environ;

namespace {

namespace fp = vantok::playground::function_plotter;

// One full turn in steps of 360 / 90 = 4 degrees. The gnuplot scripts spell out the same turn as
// `i=0:89` and `i*4`, and report_ratio divides by this count, so all of them must change together.
constexpr int kTurnFrames = 90;
constexpr const char* kSurface = "surface(sin(x)*cos(y), -pi, pi, -pi, pi)";
constexpr const char* kCurves = "sin(x); x^2/8";
constexpr const char* kPresets[] = {
    kSurface,
    "surface((x^2-y^2)/3, -2, 2, -2, 2)",
    "param3(cos(t), sin(t), t/4, 0, 6*pi)",
    "param3((2+cos(3*t))*cos(2*t), (2+cos(3*t))*sin(2*t), sin(3*t), 0, 2*pi)",
    kCurves,
    "x; polar(1 + cos(theta), 0, 2*pi); param(cos(3*t), sin(2*t), 0, 2*pi)",
};

// Panics on a parse error, so callers may dereference the result unchecked.
std::shared_ptr<const fp::Plot> must_parse(const char* text) {
  auto plot = fp::Plot::parse(text);
  if (!plot) vantok::panic("preset does not parse: {}", plot.error());
  return *plot;
}

void BM_ParseAndBoundsPresets(benchmark::State& state) {
  for (auto _ : state) {
    for (const char* text : kPresets) {
      auto plot = must_parse(text);
      benchmark::DoNotOptimize(plot->bounds(-10, 10));
    }
  }
}
BENCHMARK(BM_ParseAndBoundsPresets)->Unit(benchmark::kMillisecond);

// The notebook preview of 8 × 16 pixel cells over 70 × 14 cells.
void BM_CurvesFrame(benchmark::State& state) {
  auto plot = must_parse(kCurves);
  fp::PlotBounds bounds = plot->bounds(-10, 10);
  const double top = bounds.y_max;
  std::uint64_t i = 0;
  for (auto _ : state) {
    // The value alternates between top and top + 1e-9, so consecutive frames differ in their
    // bounds while the picture stays practically the same.
    bounds.y_max = top + static_cast<double>(i++ % 2) * 1e-9;  // a new key every frame
    auto raster = plot->render(bounds, 560, 224, 0);
    benchmark::DoNotOptimize(raster);
  }
}
BENCHMARK(BM_CurvesFrame)->Unit(benchmark::kMillisecond);

void BM_SurfaceFrame(benchmark::State& state) {
  auto plot = must_parse(kSurface);
  const fp::PlotBounds bounds = plot->bounds(-10, 10);
  int i = 0;
  for (auto _ : state) {
    const double angle = static_cast<double>(i) * 2 * std::numbers::pi / kTurnFrames;
    // Wraps after frame 89, so the angle runs 0, 4, ... 356 degrees and starts again at 0 however
    // many iterations are run.
    i = (i + 1) % kTurnFrames;
    auto raster = plot->render(bounds, 480, 240, angle);
    benchmark::DoNotOptimize(raster);
  }
}
BENCHMARK(BM_SurfaceFrame)->Unit(benchmark::kMillisecond);

// Runs gnuplot on a script with its output discarded; false when it fails.
bool run_gnuplot(const std::string& script) {
  char path[] = "/tmp/vantok-plot-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  // A short write counts as a failure, so gnuplot never runs a truncated script.
  const bool written = write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
  close(fd);
  bool ok = false;
  if (written) {
    char program[] = "gnuplot";
    char* argv[] = {program, path, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These redirections apply in the child only; the benchmark's own table still reaches the
    // terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, &actions, nullptr, argv, environ) == 0) {
      int status = 0;
      // Waiting reaps the child and puts its whole run inside the measured time. Death by a signal
      // or a nonzero exit status leaves ok false.
      ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
  }
  std::remove(path);
  return ok;
}

// Each run draws the 90 frames in one gnuplot process.
void peer(benchmark::State& state, const std::string& script) {
  for (auto _ : state) {
    if (!run_gnuplot(script)) {
      // SkipWithError does not leave the loop by itself, hence the break. The reporter records no
      // figures for a run with an error, so report_ratio then finds no peer.
      state.SkipWithError("gnuplot failed or is not installed (package gnuplot-nox)");
      break;
    }
  }
}

void BM_PeerSurfaceTurn(benchmark::State& state) {
  peer(state,
       "set terminal pbm color size 480,240\nset output '/dev/null'\nset isosamples 65,65\nset hidden3d\n"
       "do for [i=0:89] {\n  set view 60, i*4\n  splot [-pi:pi][-pi:pi] sin(x)*cos(y)\n}\n");
}
// Fixing the count at 3 also appends "/iterations:3" to the run name, which main has to use in its
// lookup.
BENCHMARK(BM_PeerSurfaceTurn)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PeerCurves(benchmark::State& state) {
  peer(state,
       "set terminal pbm color size 560,224\nset output '/dev/null'\n"
       "do for [i=0:89] {\n  plot [-10:10] sin(x), x**2/8\n}\n");
}
BENCHMARK(BM_PeerCurves)->Unit(benchmark::kMillisecond)->Iterations(3);

void report_ratio(const vantok::bench::RecordingReporter& r, const char* what, const std::string& ours,
                  const std::string& peer) {
  const auto* a = r.find(ours);
  const auto* b = r.find(peer);
  if (!a || !b) {
    std::printf("%s: peer not measured\n", what);
    return;
  }
  // Recorded times are microseconds per iteration. A peer run of 450000 us is 450 ms, or 5 ms for
  // each of its 90 frames.
  const double ours_ms = a->wall_us / 1e3, peer_frame = b->wall_us / 1e3 / kTurnFrames;
  std::printf("%s: ours %.3f ms/frame, gnuplot %.3f ms/frame, ratio ours/peer %.2f\n", what, ours_ms, peer_frame,
              ours_ms / peer_frame);
}

}  // namespace

int main(int argc, char** argv) {
  return vantok::bench::run_then(argc, argv, [](const vantok::bench::RecordingReporter& reporter) {
    report_ratio(reporter, "surface 480x240 turning", "BM_SurfaceFrame", "BM_PeerSurfaceTurn/iterations:3");
    report_ratio(reporter, "sin(x); x^2/8 at 560x224", "BM_CurvesFrame", "BM_PeerCurves/iterations:3");
  });
}
