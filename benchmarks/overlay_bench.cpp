// The overlay session against a program on the terminal directly and in
// tmux: a pseudo terminal drained like a fast terminal is the user's terminal.
// Throughput of a large cat (every byte must arrive), the echo latency of a
// key (idle and under an output flood) and the wake-ups and CPU time of an
// idle session: with no drawing, with the HUD and with the pet at rest. Run
// by hand: build/benchmarks/overlay_bench; the goals are printed beside the
// figures after the table.
//
// tmux runs on a server of this process's own, with every session destroyed
// when its client goes; the server is killed after each benchmark and when
// this process ends or is interrupted.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "hud/overlay.hpp"
#include "recording_reporter.hpp"
#include "hud/runtime.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/test_support/pty_child.hpp"
#include "wavelorn_pet/commands/pack.hpp"
#include "wavelorn_pet/pet/pet.hpp"
#include "wavelorn_pet/session/pet_session.hpp"

namespace {

using namespace vantok;
using Clock = std::chrono::steady_clock;

// Session: the overlay with a handler that draws nothing; Hud and Pet: the
// overlay with the HUD or the pet (Sixel, a 10x20 cell) drawing over it.
enum Runner : int { Direct = 0, Tmux = 1, Session = 2, Hud = 3, Pet = 4 };

bool tmux_available() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// Named after this process, not after the forked client.
const std::string& tmux_socket() {
  static const std::string socket = "vantok-bench-" + std::to_string(getpid());
  return socket;
}

void cleanup_tmux() {
  (void)!std::system(("tmux -L " + tmux_socket() + " kill-server >/dev/null 2>&1").c_str());
}

// The tmux client running now: an interrupted run kills it, and its session
// goes with it.
std::atomic<pid_t> tmux_client{-1};

extern "C" void on_interrupt(int sig) {
  if (const pid_t client = tmux_client.load(); client > 0) kill(client, SIGKILL);
  signal(sig, SIG_DFL);
  raise(sig);
}

// The server's pid, or -1 when it is not running.
pid_t tmux_server_pid() {
  FILE* out = popen(("tmux -L " + tmux_socket() + " display-message -p '#{pid}' 2>/dev/null").c_str(), "r");
  if (out == nullptr) return -1;
  long pid = -1;
  if (std::fscanf(out, "%ld", &pid) != 1) pid = -1;
  pclose(out);
  return static_cast<pid_t>(pid);
}

// Voluntary context switches of a running process so far, all its threads.
long voluntary_switches(pid_t pid) {
  long total = 0;
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("voluntary_ctxt_switches:")) total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

// Nanoseconds a running process spent on a CPU so far, all its threads.
long long cpu_nanoseconds(pid_t pid) {
  long long total = 0;
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
    std::ifstream schedstat(task.path() / "schedstat");
    long long on_cpu = 0;
    if (schedstat >> on_cpu) total += on_cpu;
  }
  return total;
}

// The overlay session with the HUD over `command`, as the hud subcommand runs it.
std::expected<std::uint32_t, IoError> run_hud(const std::string& command) {
  namespace hud = playground::hud;
  auto [injection, injected] = render::make_channel<std::string>();
  hud::HudOverlay handler(hud::build_hud_runtime(hud::HudState(std::filesystem::current_path().string(),
                                                               hud::HudTab::Files, {}),
                                                 std::move(injection), "/bin/sh", std::nullopt),
                          hud::HudAnchor::TopRight);
  auto options = overlay::OverlayOptions::defaults().with_command({"/bin/sh", "-c", command});
  options.mouse_capture = true;
  options.clock = handler.runtime().core().clock();
  return overlay::OverlaySession::run(std::move(options), handler, std::move(injected));
}

// The overlay session with the pet and all its features over `command`, on a
// terminal taken to draw Sixel with 10x20 cells.
std::expected<std::uint32_t, IoError> run_pet(const std::string& command) {
  namespace pet = playground::wavelorn_pet;
  auto pack = pet::Pack::load(false, std::nullopt);
  if (!pack) return std::unexpected(pack.error());
  const auto shared = std::make_shared<const pet::Pack>(std::move(*pack));
  pet::FeatureSet features;
  for (const auto& feature : pet::kPetFeatures) features.insert(feature.value);
  auto options = overlay::OverlayOptions::defaults().with_command({"/bin/sh", "-c", command});
  options.cell_pixels = overlay::CellPixelsSetting::sixel(render::CellPixels{10, 20});
  options.mouse_capture = true;
  const auto now = options.clock->now();
  auto state = pet::PetSessionState::create(pet::Pet::create(*shared, std::move(features), false, {}, {}, now),
                                            shared, true, false, now);
  pet::PetSession handler(state);
  return overlay::OverlaySession::run(std::move(options), handler);
}

// Counts the bytes of a host stream outside escape sequences, CAN and SI:
// what a cat must show, whatever was put around it.
struct TextCounter {
  enum { Text, Escape, Csi, Charset } state = Text;
  std::size_t text = 0;

  void feed(std::string_view bytes) {
    for (const char c : bytes) {
      switch (state) {
        case Text:
          if (c == '\x1b') state = Escape;
          else if (c != '\x18' && c != '\x0f') ++text;
          break;
        case Escape: state = c == '[' ? Csi : (c == '(' || c == ')') ? Charset : Text; break;
        case Csi:
          if (c >= 0x40 && c <= 0x7e) state = Text;
          break;
        case Charset: state = Text; break;
      }
    }
  }
};

// A process on a fresh pseudo terminal running `shell_command` as `runner` does.
struct Terminal {
  Runner runner_;
  test_support::PtyChild child;
  bool reaped = false;

  Terminal(Runner runner, const std::string& shell_command, std::uint16_t cols, std::uint16_t rows)
      : runner_(runner), child([&] { return run(runner, shell_command); }, winsize{rows, cols, 0, 0}) {
    fcntl(child.master(), F_SETFL, fcntl(child.master(), F_GETFL) | O_NONBLOCK);
    if (runner == Tmux) tmux_client.store(child.pid());
  }
  ~Terminal() {
    if (!reaped) {
      // The direct runner's whole group; the session's and tmux's children
      // are hung up when their pseudo terminals close.
      child.signal(SIGKILL);
      if (runner_ == Direct) child.signal_group(SIGKILL);
    }
    tmux_client.store(-1);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // What the child runs.
  static int run(Runner runner, const std::string& shell_command) {
    setenv("TERM", "xterm-256color", 1);
    if (runner == Direct) execl("/bin/sh", "sh", "-c", shell_command.c_str(), nullptr);
    if (runner == Tmux) {
      execlp("tmux", "tmux", "-L", tmux_socket().c_str(), "-f", "/dev/null", "new-session", shell_command.c_str(),
             ";", "set-option", "destroy-unattached", "on", nullptr);
      return 127;
    }
    std::expected<std::uint32_t, IoError> result = 0;
    if (runner == Hud) {
      result = run_hud(shell_command);
    } else if (runner == Pet) {
      result = run_pet(shell_command);
    } else {
      overlay::OverlayHandler handler;
      result = overlay::OverlaySession::run(
          overlay::OverlayOptions::defaults().with_command({"/bin/sh", "-c", shell_command}), handler);
    }
    return result ? static_cast<int>(*result) : 99;
  }

  // Reads what is there within `wait_ms`; appends to `seen` when given. -1
  // once every writer has closed the terminal.
  long drain(int wait_ms, std::string* seen = nullptr) {
    pollfd fd{child.master(), POLLIN, 0};
    if (poll(&fd, 1, wait_ms) <= 0) return 0;
    static char buffer[1 << 16];
    const ssize_t n = read(child.master(), buffer, sizeof buffer);
    if (n < 0) return errno == EAGAIN || errno == EINTR ? 0 : -1;
    if (n == 0) return -1;
    text.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    if (seen) seen->append(buffer, static_cast<std::size_t>(n));
    return n;
  }
  // Drains until every writer has closed the terminal, the same for every
  // runner; the process's resource use.
  rusage finish(std::size_t& bytes) {
    for (long n; (n = drain(100)) >= 0;) bytes += static_cast<std::size_t>(n);
    rusage usage{};
    child.wait(&usage);
    reaped = true;
    return usage;
  }
  TextCounter text;
  void send(std::string_view bytes) { (void)!write(child.master(), bytes.data(), bytes.size()); }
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

// args: runner, columns, rows, megabytes
void BM_Cat(benchmark::State& state) {
  const auto runner = static_cast<Runner>(state.range(0));
  if (runner == Tmux && !tmux_available()) return state.SkipWithError("tmux is not installed");
  const auto cols = static_cast<std::uint16_t>(state.range(1));
  const auto rows = static_cast<std::uint16_t>(state.range(2));
  const auto file = text_file(static_cast<std::size_t>(state.range(3)));
  const std::size_t size = std::filesystem::file_size(file);
  std::size_t lines = 0;
  {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) ++lines;
  }
  std::size_t bytes = 0;
  std::size_t text = 0;
  long peak = 0;
  double cpu_ms = 0;
  for (auto _ : state) {
    const auto begin = Clock::now();
    Terminal terminal(runner, "cat " + file.string(), cols, rows);
    bytes = 0;
    const rusage usage = terminal.finish(bytes);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    peak = std::max(peak, usage.ru_maxrss);
    cpu_ms += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    text = terminal.text.text;
    if (runner == Tmux) cleanup_tmux();
  }
  state.counters["host_bytes"] = static_cast<double>(bytes);
  state.counters["file_bytes"] = static_cast<double>(size);
  // The file with LF as CR LF, outside the escape sequences: 0 when every
  // byte arrived (tmux redraws the screen instead and skips).
  state.counters["missing_bytes"] = static_cast<double>(size + lines) - static_cast<double>(text);
  state.counters["peak_rss_kib"] = static_cast<double>(peak);
  // CPU time of the process started on the terminal and of the children it
  // waited for: the session with its cat; only the client for tmux.
  state.counters["runner_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
}

// Keys typed one at a time, none of them the flood's "y", each after the
// echo of the one before and a pause: a quick typist's pace, slower than the
// session's coalescing interval.
constexpr std::string_view kKeys = "ABCDEFGHIJKLMNOPQRSTUVWXZ";
constexpr auto kTypingPause = std::chrono::milliseconds(50);

// args: runner, flood, columns, rows
void BM_EchoLatency(benchmark::State& state) {
  const auto runner = static_cast<Runner>(state.range(0));
  if (runner == Tmux && !tmux_available()) return state.SkipWithError("tmux is not installed");
  const bool flood = state.range(1) != 0;
  const auto cols = static_cast<std::uint16_t>(state.range(2));
  const auto rows = static_cast<std::uint16_t>(state.range(3));
  std::vector<double> samples;
  int missed = 0;
  {
    Terminal terminal(runner, flood ? "yes & exec cat" : "exec cat", cols, rows);
    std::string seen;
    // Started once the shell's first bytes are through.
    const auto settle = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < settle) terminal.drain(20);
    std::size_t typed = 0;
    for (auto _ : state) {
      // A key not on the screen yet: a repaint that shows earlier keys (or
      // the flood's "y") is no echo.
      const char key = kKeys[typed++ % kKeys.size()];
      const auto begin = Clock::now();
      terminal.send(std::string(1, key));
      // tmux draws only the latest screen: under a flood the key may scroll away unseen.
      const auto limit = begin + std::chrono::seconds(1);
      bool found = false;
      while (!found && Clock::now() < limit) {
        // Each read alone: only whether it holds the key matters.
        terminal.drain(50, &seen);
        found = seen.find(key) != std::string::npos;
        seen.clear();
      }
      missed += found ? 0 : 1;
      const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
      state.SetIterationTime(elapsed);
      samples.push_back(elapsed * 1000);
      // The line is killed, and the next key follows at a typist's pace.
      terminal.send("\x15");
      const auto next = Clock::now() + kTypingPause;
      while (Clock::now() < next) terminal.drain(5);
    }
  }
  if (runner == Tmux) cleanup_tmux();
  std::sort(samples.begin(), samples.end());
  state.counters["p50_ms"] = samples[samples.size() / 2];
  state.counters["p99_ms"] = samples[samples.size() * 99 / 100];
  // Keys never seen within a second (counted as a second above).
  state.counters["missed"] = missed;
}

// Voluntary context switches per idle minute and the share of one core used
// by what runs the program (the session; tmux's client and server; nothing
// directly), measured over ten seconds once the start is over.
void BM_IdleSwitches(benchmark::State& state) {
  const auto runner = static_cast<Runner>(state.range(0));
  if (runner == Tmux && !tmux_available()) return state.SkipWithError("tmux is not installed");
  double per_minute = 0;
  double cpu_percent = 0;
  for (auto _ : state) {
    Terminal terminal(runner, "exec sleep 60", 200, 50);
    const auto settle = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < settle) terminal.drain(20);
    std::vector<pid_t> pids;
    if (runner != Direct) pids.push_back(terminal.child.pid());
    if (runner == Tmux) pids.push_back(tmux_server_pid());
    long before = 0;
    long long cpu_before = 0;
    for (const pid_t p : pids) before += voluntary_switches(p), cpu_before += cpu_nanoseconds(p);
    const auto window_begin = Clock::now();
    const auto window_end = window_begin + std::chrono::seconds(10);
    while (Clock::now() < window_end) terminal.drain(50);
    long after = 0;
    long long cpu_after = 0;
    for (const pid_t p : pids) after += voluntary_switches(p), cpu_after += cpu_nanoseconds(p);
    const double window_ns = std::chrono::duration<double, std::nano>(Clock::now() - window_begin).count();
    per_minute = static_cast<double>(after - before) * 60e9 / window_ns;
    cpu_percent = static_cast<double>(cpu_after - cpu_before) * 100 / window_ns;
  }
  if (runner == Tmux) cleanup_tmux();
  state.counters["switches_per_minute"] = per_minute;
  state.counters["cpu_percent"] = cpu_percent;
}

void runners(benchmark::internal::Benchmark* b, std::vector<std::int64_t> rest,
             std::initializer_list<int> which = {Direct, Tmux, Session}) {
  for (int runner : which) {
    std::vector<std::int64_t> args{runner};
    args.insert(args.end(), rest.begin(), rest.end());
    b->Args(args);
  }
}

BENCHMARK(BM_Cat)
    ->Apply([](auto* b) {
      runners(b, {80, 24, 5});
      runners(b, {200, 50, 5});
      runners(b, {200, 50, 50}, {Direct, Tmux, Session, Hud});
    })
    ->ArgNames({"runner", "cols", "rows", "mb"})
    ->UseManualTime()
    ->Iterations(3)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EchoLatency)
    ->Apply([](auto* b) {
      runners(b, {0, 200, 50}, {Direct, Tmux, Session, Hud});
      runners(b, {1, 200, 50}, {Direct, Tmux, Session, Hud});
    })
    ->ArgNames({"runner", "flood", "cols", "rows"})
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleSwitches)
    ->Apply([](auto* b) { runners(b, {}, {Tmux, Session, Hud, Pet}); })
    ->ArgNames({"runner"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The goals beside the figures, for the runs the command line selected.
using bench::RecordingReporter;
constexpr const char* kRunnerNames[] = {"bare pty", "tmux", "session", "HUD", "pet"};

const char* verdict(bool met) { return met ? "met" : "NOT MET"; }

double counter(const RecordingReporter::Figures& f, const char* name) {
  const auto it = f.counters.find(name);
  return it == f.counters.end() ? 0.0 : it->second;
}

void summarize_cat(const RecordingReporter& r, int cols, int rows, int mb) {
  auto name = [&](int runner) {
    return fmt::format("BM_Cat/runner:{}/cols:{}/rows:{}/mb:{}/iterations:3/repeats:5/manual_time", runner, cols,
                       rows, mb);
  };
  const auto* tmux = r.find(name(Tmux));
  if (tmux == nullptr) return;
  std::printf("cat of %d MB at %dx%d, medians against tmux (%.0f ms):\n", mb, cols, rows, tmux->wall_us / 1e3);
  for (const int runner : {Direct, Session, Hud}) {
    const auto* f = r.find(name(runner));
    if (f == nullptr) continue;
    const double ratio = f->wall_us / tmux->wall_us;
    // Below 0 when the overlay's own drawing added text.
    const double missing = std::max(0.0, counter(*f, "missing_bytes"));
    std::printf("  %-8s %.2fx tmux, %.0f bytes missing, peak %.0f KiB", kRunnerNames[runner], ratio, missing,
                counter(*f, "peak_rss_kib"));
    if (runner == Hud) std::printf("; goal <= 0.9x, every byte: %s", verdict(ratio <= 0.9 && missing == 0));
    std::printf("\n");
  }
}

void summarize_echo(const RecordingReporter& r) {
  auto name = [](int runner, int flood) {
    return fmt::format("BM_EchoLatency/runner:{}/flood:{}/cols:200/rows:50/iterations:100/manual_time", runner, flood);
  };
  if (const auto *tmux = r.find(name(Tmux, 0)), *hud = r.find(name(Hud, 0)); tmux && hud) {
    const double p50 = counter(*hud, "p50_ms"), p99 = counter(*hud, "p99_ms");
    const double tmux_p50 = counter(*tmux, "p50_ms"), tmux_p99 = counter(*tmux, "p99_ms");
    std::printf("idle echo: HUD p50 %.2f / p99 %.2f ms, tmux %.2f / %.2f ms; goal p50 <= tmux + 2, p99 <= tmux + 5: %s\n",
                p50, p99, tmux_p50, tmux_p99, verdict(p50 <= tmux_p50 + 2 && p99 <= tmux_p99 + 5));
  }
  if (const auto* hud = r.find(name(Hud, 1))) {
    const double p99 = counter(*hud, "p99_ms"), missed = counter(*hud, "missed");
    std::printf("echo under a flood: HUD p99 %.2f ms, %.0f keys missed; goal p99 <= 35 ms, none missed: %s\n", p99,
                missed, verdict(p99 <= 35 && missed == 0));
  }
}

void summarize_idle(const RecordingReporter& r) {
  auto name = [](int runner) { return fmt::format("BM_IdleSwitches/runner:{}/iterations:1", runner); };
  if (const auto* hud = r.find(name(Hud))) {
    const double wakes = counter(*hud, "switches_per_minute"), cpu = counter(*hud, "cpu_percent");
    std::printf("idle HUD: %.0f wake-ups a minute, %.3f %% CPU; goal <= 30 and <= 0.05 %%: %s\n", wakes, cpu,
                verdict(wakes <= 30 && cpu <= 0.05));
  }
  for (const int runner : {Tmux, Pet}) {
    if (const auto* f = r.find(name(runner))) {
      std::printf("idle %s: %.0f wake-ups a minute, %.3f %% CPU\n", kRunnerNames[runner],
                  counter(*f, "switches_per_minute"), counter(*f, "cpu_percent"));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Named before the exit handler is registered, so that the name outlives it.
  (void)tmux_socket();
  std::atexit(cleanup_tmux);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, on_interrupt);
  return bench::run_then(argc, argv, [](const RecordingReporter& r) {
    summarize_cat(r, 80, 24, 5);
    summarize_cat(r, 200, 50, 5);
    summarize_cat(r, 200, 50, 50);
    summarize_echo(r);
    summarize_idle(r);
  });
}
