// The overlay session against a program on the terminal directly and in
// tmux: a pseudo terminal drained like a fast terminal is the user's terminal.
// Throughput of a large cat (every byte must arrive), the echo latency of a
// key (idle and under an output flood) and the context switches of an idle
// session. Run by hand: build/benchmarks/overlay_bench

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "vantok/overlay/overlay_session.hpp"

namespace {

using namespace vantok;
using Clock = std::chrono::steady_clock;

enum Runner : int { Direct = 0, Tmux = 1, Session = 2 };

bool tmux_available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

std::string tmux_socket() { return "vantok-bench-" + std::to_string(getpid()); }

// A process on a fresh pseudo terminal running `shell_command` as `runner` does.
struct Terminal {
  int master = -1;
  pid_t pid = -1;

  Terminal(Runner runner, const std::string& shell_command, std::uint16_t cols, std::uint16_t rows) {
    winsize size{rows, cols, 0, 0};
    pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid != 0) {
      fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
      return;
    }
    setenv("TERM", "xterm-256color", 1);
    if (runner == Direct) execl("/bin/sh", "sh", "-c", shell_command.c_str(), nullptr);
    if (runner == Tmux) {
      const std::string socket = tmux_socket();
      execlp("tmux", "tmux", "-L", socket.c_str(), "-f", "/dev/null", "new-session", shell_command.c_str(), nullptr);
    }
    overlay::OverlayHandler handler;
    auto result = overlay::OverlaySession::run(
        overlay::OverlayOptions::defaults().with_command({"/bin/sh", "-c", shell_command}), handler);
    _exit(result ? static_cast<int>(*result) : 99);
  }
  ~Terminal() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }

  // Reads what is there within `wait_ms`; appends to `seen` when given.
  std::size_t drain(int wait_ms, std::string* seen = nullptr) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, wait_ms) <= 0) return 0;
    static char buffer[1 << 16];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return 0;
    if (seen) seen->append(buffer, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
  }
  // Drains until the process ends; its resource use.
  rusage finish(std::size_t& bytes) {
    rusage usage{};
    for (;;) {
      bytes += drain(10);
      int status = 0;
      if (wait4(pid, &status, WNOHANG, &usage) == pid) break;
    }
    while (const std::size_t n = drain(0)) bytes += n;
    pid = -1;
    return usage;
  }
  void send(std::string_view bytes) { (void)!write(master, bytes.data(), bytes.size()); }
};

// The text files made for the run, removed at exit.
struct TextFiles {
  std::vector<std::filesystem::path> paths;
  ~TextFiles() {
    std::error_code ignored;
    for (const auto& p : paths) std::filesystem::remove(p, ignored);
  }
} text_files;

std::filesystem::path text_file(std::size_t megabytes) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("vantok-overlay-bench-" + std::to_string(getpid()) + "-" + std::to_string(megabytes));
  if (std::filesystem::exists(path)) return path;
  text_files.paths.push_back(path);
  std::string line;
  std::ofstream out(path);
  for (std::size_t written = 0, i = 0; written < megabytes << 20; ++i) {
    line = "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
    out << line;
    written += line.size();
  }
  return path;
}

void cleanup_tmux() { (void)!std::system(("tmux -L " + tmux_socket() + " kill-server >/dev/null 2>&1").c_str()); }

// args: runner, columns, rows, megabytes
void BM_Cat(benchmark::State& state) {
  const auto runner = static_cast<Runner>(state.range(0));
  if (runner == Tmux && !tmux_available()) return state.SkipWithError("tmux is not installed");
  const auto cols = static_cast<std::uint16_t>(state.range(1));
  const auto rows = static_cast<std::uint16_t>(state.range(2));
  const auto file = text_file(static_cast<std::size_t>(state.range(3)));
  const std::size_t size = std::filesystem::file_size(file);
  std::size_t bytes = 0;
  long peak = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
    Terminal terminal(runner, "cat " + file.string(), cols, rows);
    bytes = 0;
    const rusage usage = terminal.finish(bytes);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    peak = std::max(peak, usage.ru_maxrss);
    if (runner == Tmux) cleanup_tmux();
  }
  state.counters["host_bytes"] = static_cast<double>(bytes);
  state.counters["file_bytes"] = static_cast<double>(size);
  // Direct and the session: the file with LF as CR LF at least; tmux redraws.
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
}

// args: runner, flood
void BM_EchoLatency(benchmark::State& state) {
  const auto runner = static_cast<Runner>(state.range(0));
  if (runner == Tmux && !tmux_available()) return state.SkipWithError("tmux is not installed");
  const bool flood = state.range(1) != 0;
  Terminal terminal(runner, flood ? "yes & exec cat" : "exec cat", 80, 24);
  std::string seen;
  // Started once the shell's first bytes are through.
  const auto settle = Clock::now() + std::chrono::seconds(1);
  while (Clock::now() < settle) terminal.drain(20);
  std::vector<double> samples;
  for (auto _ : state) {
    const auto begin = Clock::now();
    terminal.send("Q");
    seen.clear();
    const auto limit = begin + std::chrono::seconds(5);
    while (seen.find('Q') == std::string::npos && Clock::now() < limit) {
      terminal.drain(50, &seen);
      if (seen.size() > (1 << 20)) seen.erase(0, seen.size() - 1);
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    state.SetIterationTime(elapsed);
    samples.push_back(elapsed * 1000);
  }
  std::sort(samples.begin(), samples.end());
  state.counters["p50_ms"] = samples[samples.size() / 2];
  state.counters["p99_ms"] = samples[samples.size() * 99 / 100];
  if (runner == Tmux) cleanup_tmux();
}

// Voluntary context switches per idle minute (measured over five seconds).
void BM_IdleSwitches(benchmark::State& state) {
  const auto runner = static_cast<Runner>(state.range(0));
  if (runner == Tmux && !tmux_available()) return state.SkipWithError("tmux is not installed");
  double per_minute = 0;
  for (auto _ : state) {
    Terminal terminal(runner, "sleep 5", 80, 24);
    std::size_t bytes = 0;
    const rusage usage = terminal.finish(bytes);
    per_minute = static_cast<double>(usage.ru_nvcsw) * 12;
    if (runner == Tmux) cleanup_tmux();
  }
  state.counters["switches_per_minute"] = per_minute;
}

void runners(benchmark::internal::Benchmark* b, std::vector<std::int64_t> rest) {
  for (int runner : {Direct, Tmux, Session}) {
    std::vector<std::int64_t> args{runner};
    args.insert(args.end(), rest.begin(), rest.end());
    b->Args(args);
  }
}

BENCHMARK(BM_Cat)
    ->Apply([](auto* b) {
      runners(b, {80, 24, 5});
      runners(b, {200, 50, 5});
      b->Args({Session, 80, 24, 50});
      b->Args({Tmux, 80, 24, 50});
    })
    ->ArgNames({"runner", "cols", "rows", "mb"})
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(3)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EchoLatency)
    ->Apply([](auto* b) {
      runners(b, {0});
      runners(b, {1});
    })
    ->ArgNames({"runner", "flood"})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSwitches)
    ->Apply([](auto* b) { runners(b, {}); })
    ->ArgNames({"runner"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
