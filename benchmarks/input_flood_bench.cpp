// How soon each experience answers its quit key typed behind a flood of
// input: 5,000 keys, or a 10 MB paste of random text in lines (`paste`) or
// in one line (`paste-flat`). The real executable runs on a pseudo terminal
// played like a fast terminal emulator with Kitty or Sixel graphics: it
// answers the probes, holds everything typed and hands it over as fast as
// the program reads (bracketed, for a paste, when the program asked for
// that), and drains the program's output at once. The flood and the quit key are typed at one
// instant; the figure is the time from then until the program has ended
// (goal: within 1 s), with the bytes it wrote meanwhile, the frames
// (synchronized updates) and pictures (Kitty transmissions, Sixel tiles) in
// them, and its peak memory.
// A program that did not ask for bracketed paste reads a paste as typed
// keys, which random text would steer anywhere: it gets `abc def ghi` lines.
// The overlays run `sh`, which runs every pasted line: theirs is `:` lines.
//
// Run by hand: build/benchmarks/input_flood_bench [keys|paste|paste-flat] [kitty|sixel] [NAME...]
// (default: every flood on both terminals)
// VANTOK_BENCH_EXECUTABLE measures another build of the executable;
// VANTOK_BENCH_LIMIT_S (default 60) is how long a program may take before it
// is ended and counted as not answering; VANTOK_BENCH_PASTE_MB (default 10)
// sizes the paste.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "every_experience.hpp"
#include "kitty_query_answers.hpp"
#include "vantok/test_support/pasted_text.hpp"
#include "vantok/test_support/pty_child.hpp"

namespace {

namespace test_support = vantok::test_support;
using Clock = std::chrono::steady_clock;

std::string executable() {
  if (const char* other = std::getenv("VANTOK_BENCH_EXECUTABLE"); other != nullptr && *other != '\0') return other;
  return VANTOK_EXECUTABLE;
}

std::size_t paste_bytes() {
  if (const char* value = std::getenv("VANTOK_BENCH_PASTE_MB"); value != nullptr && std::atoi(value) > 0) {
    return static_cast<std::size_t>(std::atoi(value)) << 20;
  }
  return std::size_t{10} << 20;
}

std::chrono::seconds limit() {
  if (const char* value = std::getenv("VANTOK_BENCH_LIMIT_S"); value != nullptr && std::atoi(value) > 0) {
    return std::chrono::seconds(std::atoi(value));
  }
  return std::chrono::seconds(60);
}

struct Program {
  const char* name;
  std::vector<std::string> args;
  std::string_view ready;  // shown once the program takes keys
  std::string key;         // the key typed 5,000 times
  std::string paste_line;  // what a paste repeats when it cannot be random text
  std::string quit;
};

constexpr std::vector<Program> program_list() {
  return {
      {"voxel", {"voxel"}, "V O X E L", "\x1b[C", "abc def ghi\r", "q"},
      {"clockwork", {"clockwork"}, "CLOCKWORK", "\x1b[C", "abc def ghi\r", "q"},
      {"desk", {"desk"}, "LIVE", "\x1b[C", "abc def ghi\r", "\x03"},
      {"desk --inline", {"desk", "--inline"}, "LIVE", "\x1b[C", "abc def ghi\r", "\x03"},
      {"draw", {"draw", "--expr", "sin(x)"}, "In[", "1", "abc def ghi\r", "\x1b"},
      {"draw --grid", {"draw", "--grid"}, "Panel 4", "\x1b[C", "abc def ghi\r", "\x1b"},
      {"jellyfish", {"jellyfish"}, "\x1b[?2004h", "\x1b[C", "abc def ghi\r", "q"},
      {"doctor", {"doctor"}, "VANTOK DOCTOR", "\x1b[C", "abc def ghi\r", "q"},
      {"launcher", {}, "EXPERIENCES", "\x1b[C", "abc def ghi\r", "q"},
      {"hud", {"hud", "--", "/bin/sh"}, "$ ", ":\r", ":\r", "\x1d"},
      {"pet", {"pet", "--lang", "en", "--features", "", "--", "/bin/sh"}, "$ ", ":\r", ":\r", "\x1d"},
  };
}
// Left out: watch plays a video through mpv.
static_assert(vantok::playground::every_experience::Covered<
              vantok::playground::every_experience::first_missing(program_list(), {"watch"})>::value);

const std::vector<Program>& programs() {
  static const std::vector<Program> list = program_list();
  return list;
}

enum class Flood : std::uint8_t { Keys, Paste, PasteFlat };
enum class Graphics : std::uint8_t { Kitty, Sixel };

// The program and the terminal side of its pseudo terminal.
class Emulator {
 public:
  Emulator(std::vector<std::string> argv, Graphics graphics)
      : graphics_(graphics),
        child_(test_support::PtyChild::exec(std::move(argv), {"TERM=xterm-256color", "COLORTERM=truecolor",
                                                              "PATH=/usr/bin:/bin", "HOME=/tmp", "PS1=$ "}),
               winsize{40, 120, 1200, 800}) {
    if (child_.started()) ::fcntl(child_.master(), F_SETFL, ::fcntl(child_.master(), F_GETFL) | O_NONBLOCK);
  }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;
  ~Emulator() {
    if (!child_.started() || ended_) return;
    child_.signal(SIGKILL);
    child_.wait();
  }

  bool started() const { return child_.started(); }
  bool bracketed() const { return bracketed_; }
  void type(std::string_view bytes) { typed_.append(bytes); }
  std::size_t bytes_read = 0;
  std::size_t pictures_sent = 0;  // Kitty transmissions and Sixel images (one a tile)
  std::size_t frames = 0;         // synchronized updates begun
  long peak_kib = 0;

  // Plays the terminal until `done` holds, the program ends or `until`.
  template <typename Done>
  bool pump(Done done, Clock::time_point until) {
    while (!done()) {
      if (ended_ || Clock::now() >= until) return false;
      pollfd p{child_.master(), static_cast<short>(POLLIN | (sent_ < typed_.size() ? POLLOUT : 0)), 0};
      ::poll(&p, 1, 20);
      if (p.revents & POLLOUT) write_some();
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) read_some();
      check_ended();
    }
    return true;
  }
  bool ended() const { return ended_; }
  bool saw(std::string_view text) const { return seen_.find(text) != std::string::npos; }
  void forget_seen() { seen_.clear(); }

 private:
  void write_some() {
    const std::size_t chunk = std::min<std::size_t>(typed_.size() - sent_, 65536);
    const ssize_t n = ::write(child_.master(), typed_.data() + sent_, chunk);
    if (n > 0) sent_ += static_cast<std::size_t>(n);
    if (sent_ == typed_.size()) {
      typed_.clear();
      sent_ = 0;
    }
  }
  void read_some() {
    char buffer[65536];
    for (int i = 0; i < 16; ++i) {
      const ssize_t n = ::read(child_.master(), buffer, sizeof buffer);
      if (n <= 0) return;
      take(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
  }
  void check_ended() {
    rusage usage{};
    if (auto status = child_.ended(&usage)) {
      ended_ = true;
      if (std::getenv("VANTOK_BENCH_DEBUG") != nullptr) {
        std::fprintf(stderr, "status %d, last output: %s\n", *status,
                     seen_.substr(seen_.size() > 300 ? seen_.size() - 300 : 0).c_str());
      }
      peak_kib = usage.ru_maxrss;
    }
  }
  // Answers the queries in what arrived; `tail_` keeps the end of the
  // previous read so that a sequence split between reads is found.
  void take(std::string_view chunk) {
    bytes_read += chunk.size();
    const std::size_t old = tail_.size();
    std::string text = tail_ + std::string(chunk);
    const auto each = [&](std::string_view what, auto&& act) {
      for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        if (at + what.size() > old) act(at);
      }
    };
    std::size_t keep = text.size() > 15 ? text.size() - 15 : 0;
    const bool kitty = graphics_ == Graphics::Kitty;
    answer_kitty_queries(text, old, keep, kitty, [&](const std::string& answer) { type(answer); });
    // After the graphics answers: the device attributes end the exchange.
    const std::string attributes = kitty ? "\x1b[?62;22c" : "\x1b[?62;4;22c";
    each("\x1b[c", [&](std::size_t) { type(attributes); });
    each("\x1b[0c", [&](std::size_t) { type(attributes); });
    each("\x1b[6n", [&](std::size_t) { type("\x1b[1;1R"); });
    each("\x1b_Ga=t", [&](std::size_t) { ++pictures_sent; });
    each("\x1bP", [&](std::size_t) { ++pictures_sent; });
    each("\x1b[?2026h", [&](std::size_t) { ++frames; });
    each("\x1b[?2004h", [&](std::size_t) { bracketed_ = true; });
    each("\x1b[?2004l", [&](std::size_t) { bracketed_ = false; });
    // What the program showed lately, for `saw`.
    seen_.append(chunk);
    if (seen_.size() > (1u << 20)) seen_.erase(0, seen_.size() - (1u << 19));
    tail_ = text.substr(keep);
  }

  Graphics graphics_;
  test_support::PtyChild child_;
  std::string typed_;
  std::size_t sent_ = 0;
  std::string tail_;
  std::string seen_;
  bool bracketed_ = false;
  bool ended_ = false;
};

struct Outcome {
  bool started = false;
  bool answered = false;
  double seconds = 0;
  std::size_t bytes = 0;
  std::size_t pictures = 0;
  std::size_t frames = 0;
  long peak_kib = 0;
};

Outcome run(const Program& program, Flood mode, Graphics graphics) {
  std::vector<std::string> argv = {executable()};
  argv.insert(argv.end(), program.args.begin(), program.args.end());
  Emulator term(argv, graphics);
  Outcome outcome;
  if (!term.started()) return outcome;
  if (!term.pump([&] { return term.saw(program.ready); }, Clock::now() + std::chrono::seconds(20))) return outcome;
  // What the program does at first (probes, the first frames) is over.
  term.pump([] { return false; }, Clock::now() + std::chrono::milliseconds(1500));
  if (term.ended()) return outcome;
  outcome.started = true;

  std::string flood;
  if (mode != Flood::Keys) {
    const std::size_t total = paste_bytes();
    flood.reserve(total + 16);
    if (term.bracketed()) flood += "\x1b[200~";
    if (term.bracketed() && program.paste_line != ":\r") {
      flood += test_support::pasted_text(total, mode == Flood::Paste);
    } else {
      while (flood.size() < total) flood += program.paste_line;
    }
    if (term.bracketed()) flood += "\x1b[201~";
  } else {
    for (int i = 0; i < 5000; ++i) flood += program.key;
  }
  flood += program.quit;
  const std::size_t before = term.bytes_read;
  const std::size_t pictures_before = term.pictures_sent, frames_before = term.frames;
  const auto start = Clock::now();
  term.type(flood);
  term.pump([&] { return term.ended(); }, start + limit());
  outcome.answered = term.ended();
  outcome.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  outcome.bytes = term.bytes_read - before;
  outcome.pictures = term.pictures_sent - pictures_before;
  outcome.frames = term.frames - frames_before;
  outcome.peak_kib = term.peak_kib;
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> modes;
  std::vector<std::string> terminals;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "keys" || arg == "paste" || arg == "paste-flat") {
      modes.push_back(arg);
    } else if (arg == "kitty" || arg == "sixel") {
      terminals.push_back(arg);
    } else {
      names.push_back(arg);
    }
  }
  if (modes.empty()) modes = {"keys", "paste", "paste-flat"};
  if (terminals.empty()) terminals = {"kitty", "sixel"};
  std::printf("%s\n%-14s %-10s %-6s %12s %12s %7s %9s %10s\n", executable().c_str(), "program", "flood", "term",
              "quit after", "written", "frames", "pictures", "peak RSS");
  for (const std::string& terminal : terminals) {
    const Graphics graphics = terminal == "kitty" ? Graphics::Kitty : Graphics::Sixel;
    for (const std::string& mode : modes) {
      const Flood flood = mode == "keys" ? Flood::Keys : mode == "paste" ? Flood::Paste : Flood::PasteFlat;
      for (const Program& program : programs()) {
        if (!names.empty() && std::find(names.begin(), names.end(), program.name) == names.end()) continue;
        const Outcome o = run(program, flood, graphics);
        if (!o.started) {
          std::printf("%-14s %-10s %-6s %12s\n", program.name, mode.c_str(), terminal.c_str(), "did not start");
        } else {
          std::printf("%-14s %-10s %-6s %10.2f s%s %9.1f MB %7zu %9zu %7.0f MB\n", program.name, mode.c_str(),
                      terminal.c_str(), o.seconds, o.answered ? " " : "+", static_cast<double>(o.bytes) / 1e6,
                      o.frames, o.pictures, static_cast<double>(o.peak_kib) / 1024);
        }
        std::fflush(stdout);
      }
    }
  }
  std::printf("(+: not answered within the limit; the program was killed)\n");
  return 0;
}
