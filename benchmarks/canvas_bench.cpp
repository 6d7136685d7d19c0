// Plot and render of a full 200 × 60 braille chunk (96,000 dots), and the
// same picture through chafa's braille output for comparison. Run by hand;
// prints the time ratio at the end.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "vantok/canvas/canvas.hpp"

extern char** environ;

namespace {

constexpr int kColumns = 200;
constexpr int kRows = 60;
constexpr int kDotsWide = kColumns * 2;
constexpr int kDotsHigh = kRows * 4;

vantok::render::Rgb picture(int x, int y) {
  return {static_cast<std::uint8_t>(x * 255 / kDotsWide), static_cast<std::uint8_t>(y * 255 / kDotsHigh),
          static_cast<std::uint8_t>((x ^ y) & 0xFF)};
}

void BM_CanvasBraillePlotAndRender(benchmark::State& state) {
  using namespace vantok;
  canvas::Canvas canvas(canvas::PaintMode::Braille);
  render::Buffer buffer(kColumns, kRows);
  for (auto _ : state) {
    canvas.clear();
    canvas.set_bounds(0, kColumns - 1, 0, kRows - 1);
    canvas.fixed_bounds = true;
    for (int y = 0; y < kDotsHigh; ++y) {
      for (int x = 0; x < kDotsWide; ++x) {
        canvas.plot_int(x, kDotsHigh - 1 - y, render::Color::rgb(picture(x, y)));
      }
    }
    render::Chunk chunk(buffer);
    auto drawn = canvas.render(chunk);
    benchmark::DoNotOptimize(drawn);
  }
  state.SetItemsProcessed(state.iterations() * kDotsWide * kDotsHigh);
}
BENCHMARK(BM_CanvasBraillePlotAndRender)->Unit(benchmark::kMillisecond);

std::string write_picture() {
  char path[] = "/tmp/vantok-canvas-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  close(fd);
  std::ofstream out(path, std::ios::binary);
  out << "P6 " << kDotsWide << ' ' << kDotsHigh << " 255\n";
  for (int y = 0; y < kDotsHigh; ++y) {
    for (int x = 0; x < kDotsWide; ++x) {
      const auto p = picture(x, y);
      out.put(static_cast<char>(p.r)).put(static_cast<char>(p.g)).put(static_cast<char>(p.b));
    }
  }
  return path;
}

// Runs chafa on the picture with its output discarded; false when it fails.
bool run_chafa(const std::string& path) {
  std::vector<std::string> args = {"chafa", "--symbols", "braille", "--size", "200x60", "--format", "symbols",
                                   "--colors", "full", "--animate", "off", path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "chafa", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_ChafaBraille(benchmark::State& state) {
  const std::string path = write_picture();
  if (path.empty()) {
    state.SkipWithError("cannot write the picture");
    return;
  }
  for (auto _ : state) {
    if (!run_chafa(path)) {
      state.SkipWithError("chafa failed (is it installed?)");
      break;
    }
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_ChafaBraille)->Unit(benchmark::kMillisecond);

// Keeps the real time per iteration of every run for the ratio.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (!run.error_occurred && run.iterations > 0) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto ours = reporter.times.find("BM_CanvasBraillePlotAndRender");
  const auto chafa = reporter.times.find("BM_ChafaBraille");
  if (ours != reporter.times.end() && chafa != reporter.times.end() && ours->second > 0) {
    std::printf("canvas braille 200x60: %.3f ms, chafa --symbols braille: %.3f ms, ratio chafa/canvas: %.2f\n",
                ours->second, chafa->second, chafa->second / ours->second);
  }
  return 0;
}
