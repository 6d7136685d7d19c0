// What a key the shell echoes costs on the terminal: bash at a prompt below
// the HUD's box under the real `vantok hud`, beside the same bash in tmux
// and alone, on a 120 x 40 pseudo terminal drained like a fast terminal.
// Keys are typed one at a time, each once the terminal was quiet for 60 ms
// after the one before; a key's bytes are everything written from it to the
// next, its time the wait for the first of them (the echo). The starts are
// not counted. tmux runs without its status line, on a server of this
// process's own, killed when the benchmark ends.
//
// Run by hand: build/benchmarks/hud_echo_bench. VANTOK_BENCH_EXECUTABLE
// measures another build of the executable.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "recording_reporter.hpp"
#include "vantok/test_support/pty_child.hpp"

namespace {

namespace test_support = vantok::test_support;
using Clock = std::chrono::steady_clock;

enum Runner : int { Bare = 0, Tmux = 1, Hud = 2 };
constexpr const char* kRunnerNames[] = {"bash alone", "tmux", "hud"};

constexpr unsigned short kColumns = 120;
constexpr unsigned short kRows = 40;
constexpr auto kQuiet = std::chrono::milliseconds(60);
// Keys typed on one line, well inside its 120 columns.
constexpr int kKeys = 60;

std::string executable() {
  if (const char* other = std::getenv("VANTOK_BENCH_EXECUTABLE"); other != nullptr && *other != '\0') return other;
  return VANTOK_EXECUTABLE;
}

const std::string& tmux_socket() {
  static const std::string socket = "vantok-echo-bench-" + std::to_string(getpid());
  return socket;
}

void cleanup_tmux() {
  (void)!std::system(("tmux -L " + tmux_socket() + " kill-server >/dev/null 2>&1").c_str());
}

// Output that fills the screen, then bash: its prompt stands on the last
// row, below the box in the top right corner.
constexpr const char* kShell = "seq 1 60; export PS1='ready> '; exec bash --norc --noprofile -i";

std::vector<std::string> argv_of(Runner runner) {
  switch (runner) {
    case Bare: return {"/bin/sh", "-c", kShell};
    case Tmux:
      return {"/usr/bin/env", "tmux", "-L", tmux_socket(), "-f", "/dev/null", "new-session", kShell, ";",
              "set-option", "status", "off", ";", "set-option", "destroy-unattached", "on"};
    case Hud: return {executable(), "hud", "--", "/bin/sh", "-c", kShell};
  }
  return {};
}

class Terminal {
 public:
  explicit Terminal(Runner runner)
      : child_(test_support::PtyChild::exec(argv_of(runner), {"TERM=xterm-256color", "PATH=/usr/bin:/bin",
                                                             "HOME=/tmp", "LANG=C.UTF-8"}),
               winsize{kRows, kColumns, kColumns * 10, kRows * 20}) {}
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (!child_.started()) return;
    child_.signal(SIGHUP);
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (!child_.ended() && Clock::now() <= deadline) read_for(std::chrono::milliseconds(20));
    child_.signal_group(SIGKILL);
  }

  bool started() const { return child_.started(); }
  void send(std::string_view bytes) { child_.send(bytes); }

  // Reads for `span`; whether anything arrived.
  bool read_for(Clock::duration span) {
    const auto end = Clock::now() + span;
    bool any = false;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      std::string chunk;
      const auto read = child_.read(chunk, static_cast<int>(std::max<long>(left, 1)));
      if (read == test_support::PtyChild::Read::Closed) return any;
      if (read == test_support::PtyChild::Read::Some) {
        take(chunk);
        any = true;
      }
    }
    return any;
  }
  // Reads until `text` has arrived, or `limit` passed.
  bool wait_for(std::string_view text, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (seen_.find(text) == std::string::npos && Clock::now() < end) read_for(std::chrono::milliseconds(20));
    return seen_.find(text) != std::string::npos;
  }
  // Reads until nothing arrived for `quiet`, or `limit` passed.
  void settle(Clock::duration quiet, Clock::duration limit) {
    const auto end = Clock::now() + limit;
    while (read_for(quiet) && Clock::now() < end) {
    }
  }
  // Reads until the first byte arrives, or `limit` passed.
  void first_byte(Clock::duration limit) {
    const std::size_t before = bytes;
    const auto end = Clock::now() + limit;
    while (bytes == before && Clock::now() < end) read_for(std::chrono::milliseconds(1));
  }

  std::size_t bytes = 0;

 private:
  // Counts what arrived and answers the start's questions.
  void take(std::string_view chunk) {
    bytes += chunk.size();
    const std::size_t old = seen_.size();
    seen_ += chunk;
    const std::size_t from = old > 8 ? old - 8 : 0;
    const auto count = [&](std::string_view what) {
      std::size_t found = 0;
      for (std::size_t at = seen_.find(what, from); at != std::string::npos; at = seen_.find(what, at + 1)) {
        if (at + what.size() > old) ++found;
      }
      return found;
    };
    for (std::size_t i = count("\x1b[c"); i > 0; --i) send("\x1b[?62;22c");
    for (std::size_t i = count("\x1b[6n"); i > 0; --i) send("\x1b[1;1R");
    // Only the start is looked through; the keys' output is only counted.
    if (seen_.size() > (1u << 20)) seen_.erase(0, seen_.size() - 64);
  }

  test_support::PtyChild child_;
  std::string seen_;
};

void BM_EchoedKey(benchmark::State& state) {
  const auto runner = static_cast<Runner>(state.range(0));
  if (runner == Tmux && std::system("tmux -V >/dev/null 2>&1") != 0) return state.SkipWithError("tmux is not installed");
  std::vector<double> latencies;
  std::size_t key_bytes = 0;
  {
    Terminal term(runner);
    if (!term.started() || !term.wait_for("ready>", std::chrono::seconds(10))) {
      if (runner == Tmux) cleanup_tmux();
      return state.SkipWithError("no prompt");
    }
    term.settle(std::chrono::milliseconds(500), std::chrono::seconds(5));
    int typed = 0;
    for (auto _ : state) {
      const char key = static_cast<char>('a' + typed++ % 26);
      const std::size_t before = term.bytes;
      const auto begin = Clock::now();
      term.send(std::string(1, key));
      term.first_byte(std::chrono::seconds(1));
      const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
      state.SetIterationTime(elapsed);
      latencies.push_back(elapsed * 1e3);
      term.settle(kQuiet, std::chrono::seconds(1));
      key_bytes += term.bytes - before;
    }
  }
  if (runner == Tmux) cleanup_tmux();
  std::sort(latencies.begin(), latencies.end());
  state.counters["bytes_per_key"] =
      benchmark::Counter(static_cast<double>(key_bytes), benchmark::Counter::kAvgIterations);
  state.counters["p50_ms"] = latencies[latencies.size() / 2];
}

BENCHMARK(BM_EchoedKey)
    ->ArgName("runner")
    ->DenseRange(Bare, Hud)
    ->UseManualTime()
    ->Iterations(kKeys)
    ->Unit(benchmark::kMillisecond);

using vantok::bench::RecordingReporter;

void summarize(const RecordingReporter& r) {
  auto find = [&](int runner) {
    return r.find(fmt::format("BM_EchoedKey/runner:{}/iterations:{}/manual_time", runner, kKeys));
  };
  const auto counter = [](const RecordingReporter::Figures& f, const char* name) {
    const auto it = f.counters.find(name);
    return it == f.counters.end() ? 0.0 : it->second;
  };
  std::printf("bytes per echoed key at a prompt below the box:\n");
  for (const int runner : {Bare, Tmux, Hud}) {
    if (const auto* f = find(runner)) {
      std::printf("  %-10s %8.1f bytes, echo after %.2f ms\n", kRunnerNames[runner], counter(*f, "bytes_per_key"),
                  counter(*f, "p50_ms"));
    }
  }
  const auto* bare = find(Bare);
  const auto* hud = find(Hud);
  if (bare != nullptr && hud != nullptr) {
    // About what the key costs without the overlay: its echo, no repaint of the box.
    const double extra = counter(*hud, "bytes_per_key") - counter(*bare, "bytes_per_key");
    std::printf("goal: the HUD adds at most 16 bytes to a key's echo (adds %.1f): %s\n", extra,
                extra <= 16 ? "met" : "NOT MET");
  }
}

}  // namespace

int main(int argc, char** argv) {
  (void)tmux_socket();
  std::atexit(cleanup_tmux);
  return vantok::bench::run_then(argc, argv, summarize);
}
