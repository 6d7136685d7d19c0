// The programs that probe the terminal, each on a terminal that answers
// every query late, as one at the far end of a slow link: whether it found
// the protocols, how long until its first frame, and what it left unread
// for the shell that started it (which that shell would read as keys). The
// terminal speaks the keyboard protocol as kitty does (each screen keeps
// its own stack of flags); flags left pushed show among what was left.
//
// Run by hand: build/benchmarks/slow_terminal_bench [kitty|sixel|silent|garbage|hostile|hostile-sixel|first-frame] [--at-once] [DELAY_MS...]
//   kitty, sixel   the matrix on a terminal with that protocol (and, for
//                  kitty, Sixel as well); delays default to 300 800 2000
//                  2500 3000 5000 ms
//   silent         a terminal that answers nothing
//   garbage        a terminal that answers every query with 1 MB of random
//                  bytes: how long each program takes to end after its quit
//                  key (bound 1 s), its peak resident memory (bound 30 MB)
//                  and what it left unread (the argument: other sizes in KB)
//   hostile, hostile-sixel
//                  terminals (with Kitty graphics and Sixel, or with Sixel
//                  alone) that answer at once but wrongly: cursor
//                  reports that lie about the widths written, every answer
//                  a byte at a time, no device attributes answer, a flood of
//                  keys: how long each program takes to end after its quit
//                  key (bound 0.5 s), in the median and slowest of RUNS
//                  runs (the argument, 5 by default; a program's name
//                  and a terminal's after it measure those alone)
//   first-frame    a fast terminal: the median time to the first frame of
//                  five starts of each program
//   --at-once      the quit key is typed at the start, before any answer,
//                  instead of after the first frame
// "bound" is the first frame each program promises: one round trip + 0.3 s
// for the launcher, the voxel and the pet, two round trips for the doctor and `draw`,
// and on a silent terminal the 7 s of the README (nothing for the pet and
// `draw` where they found no graphics: they end with their message); "left unread" must be
// empty for every program.
// VANTOK_BENCH_EXECUTABLE measures another build of the executable.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "every_experience.hpp"
#include "vantok/test_support/fake_terminal.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using vantok::test_support::FakeTerminal;
using vantok::test_support::TerminalState;

std::string executable() {
  if (const char* other = std::getenv("VANTOK_BENCH_EXECUTABLE"); other != nullptr && *other != '\0') return other;
  return VANTOK_EXECUTABLE;
}

struct Program {
  const char* name;
  std::vector<std::string> args;
  std::string_view first_frame;  // written once the program shows something
  std::string_view kitty_found, sixel_found;
  std::string quit;  // typed once the first frame is out; empty: it ends by itself
  int round_trips = 0;  // the first frame's bound; 0: none promised
  // Draws only with graphics: where none was found it ends with its
  // message instead of a frame.
  bool needs_graphics = false;
};

constexpr std::vector<Program> program_list() {
  return {
      {"doctor --plain", {"doctor", "--plain"}, "vantok doctor ·", "Kitty Graphics : ✓ Supported",
       "Sixel Graphics : ✓ Supported", "", 2},
      {"doctor", {"doctor"}, "VANTOK DOCTOR", "Kitty ✓", "Sixel ✓", "q", 2},
      {"pet", {"pet", "--lang", "en", "--features", "", "--", "sh", "-c", "sleep 1"}, "\x1b[21;100H",
       "\x1b_Ga=t,f=100", "\x1bP7;1;0q", "", 1, true},
      {"draw", {"draw", "--expr", "sin(x)"}, "In[", "\x1b_Ga=t,", "\x1bP", "\x1b", 2, true},
      {"draw --grid", {"draw", "--grid"}, "Panel 4", "\x1b_Ga=t,", "\x1bP", "\x1b", 2, true},
      {"launcher", {}, "EXPERIENCES", "Kitty ready", "Sixel ready", "q", 1},
      // Nothing to find: the keyboard flags alone, on the alternate screen.
      {"voxel", {"voxel"}, "V O X E L", "", "", "q", 1},
      // Nothing to find: the cursor question alone.
      {"jellyfish", {"jellyfish"}, "\x1b[38;2;", "", "", "q", 1},
      {"desk --inline", {"desk", "--inline"}, "WORKSPACE", "", "", "\x03", 1},
  };
}
// Left out: clockwork and hud, not measured here yet; watch plays a video
// through mpv.
static_assert(vantok::playground::every_experience::Covered<vantok::playground::every_experience::first_missing(
                  program_list(), {"clockwork", "hud", "watch"})>::value);

const std::vector<Program>& programs() {
  static const std::vector<Program> list = program_list();
  return list;
}

struct Outcome {
  bool found = false;
  double first_frame_s = -1;
  double total_s = 0;
  double quit_s = -1;  // from the quit key to the end
  long peak_kib = -1;  // the program's (or its shell's) peak resident memory
  std::string left;  // hex, as the shell's `od` showed it
};

// The program under a shell that, once it ends, shows in hex whatever input
// is left for it, waiting `wait_ds` tenths of a second for more.
std::vector<std::string> under_a_shell(const Program& program, int wait_ds) {
  std::vector<std::string> argv = {
      "/bin/sh", "-c",
      "\"$0\" \"$@\"; stty -icanon -echo min 0 time " + std::to_string(wait_ds) +
          "; printf '<left>'; od -An -tx1; printf '</left>'",
      executable()};
  argv.insert(argv.end(), program.args.begin(), program.args.end());
  return argv;
}

struct Terminal {
  bool kitty = true;
  bool silent = false;
  bool quit_at_once = false;
  std::size_t noise = 0;  // random bytes in place of every answer
  std::chrono::milliseconds drip{0};
  bool attributes = true;
  std::string cursor_report = "\x1b[1;1R";
  std::string flood = "";
};

Outcome run(const Program& program, std::chrono::milliseconds delay, Terminal terminal) {
  // A silent terminal's replies never come: the shell waits out the rest of
  // a probe's drain instead.
  const int wait_ds = std::min<int>(255, static_cast<int>(delay.count() / 100) + (terminal.silent ? 40 : 10));
  const auto start = Clock::now();
  TerminalState state(30, 120);
  FakeTerminal term(under_a_shell(program, wait_ds), {.kitty = terminal.kitty,
                                                      .sixel = true,
                                                      .state = terminal.silent ? nullptr : &state,
                                                      .delay = delay,
                                                      .own_time_outs = true,
                                                      .silent = terminal.silent,
                                                      .noise = terminal.noise,
                                                      .drip = terminal.drip,
                                                      .attributes = terminal.attributes,
                                                      .cursor_report = terminal.cursor_report,
                                                      .flood = terminal.flood});
  Outcome outcome;
  if (!term.started()) return outcome;
  auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
  double quit_at = -1;
  const auto shown = [&](std::string_view text) { return term.output().find(text) != std::string::npos; };
  if (terminal.quit_at_once && !program.quit.empty()) {
    // Typed once the program runs (its first write is its first question):
    // a key typed before that is the shell's, and a Ctrl+C would stop the
    // shell instead.
    term.pump_until([&] { return !term.output().empty(); });
    term.type(program.quit);
    quit_at = seconds();
  }
  term.pump_until([&] { return shown(program.first_frame) || shown("<left>"); });
  if (shown(program.first_frame)) {
    outcome.first_frame_s = seconds();
    if (!program.quit.empty() && !terminal.quit_at_once) {
      // What the first frame shows, or a picture soon after it.
      const auto until = Clock::now() + std::chrono::seconds(3);
      term.pump_until([&] {
        return shown(terminal.kitty ? program.kitty_found : program.sixel_found) || shown("<left>") ||
               Clock::now() > until;
      });
      term.type(program.quit);
      quit_at = seconds();
    }
  }
  term.pump_until([&] { return shown("<left>"); });
  if (quit_at >= 0 && shown("<left>")) outcome.quit_s = seconds() - quit_at;
  term.stop_flood();
  term.pump_until([&] { return shown("</left>"); });
  outcome.total_s = seconds();
  if (term.wait_exit() && term.peak_kib()) outcome.peak_kib = *term.peak_kib();
  outcome.found = shown(terminal.kitty ? program.kitty_found : program.sixel_found);
  const std::string& out = term.output();
  const std::size_t from = out.rfind("<left>");
  const std::size_t to = out.rfind("</left>");
  if (from != std::string::npos && to != std::string::npos && to > from) {
    for (char c : out.substr(from + 6, to - from - 6)) {
      if (c != '\r' && c != '\n') outcome.left += c;
    }
    outcome.left.erase(0, outcome.left.find_first_not_of(' '));
  } else {
    outcome.left = "(no end)";
  }
  TerminalState::Settings settings = state.settings();
  for (const char* stack : {"keyboard stack", "alternate keyboard stack"}) {
    if (settings[stack].empty()) continue;
    outcome.left += std::string(outcome.left.empty() ? "" : " ") + stack + " " + settings[stack];
  }
  return outcome;
}

// The first frame each program promises, in seconds; negative: none.
double bound(const Program& program, std::chrono::milliseconds delay, const Terminal& terminal, bool found) {
  // Quit before any answer, a program may end without a frame.
  if (terminal.quit_at_once) return -1;
  if (program.needs_graphics && !found) return -1;
  if (terminal.silent) return 7.3;
  const double trip = delay.count() / 1000.0;
  if (program.round_trips == 1) return trip + 0.3;
  if (program.round_trips == 2) return 2 * trip;
  return -1;
}

void matrix(const Terminal& terminal, const std::vector<std::chrono::milliseconds>& delays) {
  std::printf("%s terminal%s, %s\n",
              terminal.silent  ? "silent"
              : terminal.kitty ? "Kitty + Sixel"
                               : "Sixel",
              terminal.quit_at_once ? ", quit at once" : "", executable().c_str());
  std::printf("%-15s %8s %6s %12s %8s %8s  %s\n", "program", "delay", "found", "first frame", "bound", "total",
              "left unread");
  for (const Program& program : programs()) {
    for (const auto delay : delays) {
      const Outcome o = run(program, delay, terminal);
      const double most = bound(program, delay, terminal, o.found);
      const bool late = most >= 0 && (o.first_frame_s < 0 || o.first_frame_s > most);
      char limit[32] = "-";
      if (most >= 0) std::snprintf(limit, sizeof limit, "%.2f s%s", most, late ? "!" : "");
      std::printf("%-15s %6.1f s %6s %10.2f s %8s %6.2f s  %s\n", program.name, delay.count() / 1000.0,
                  o.found ? "yes" : "NO", o.first_frame_s, limit, o.total_s, o.left.empty() ? "-" : o.left.c_str());
      std::fflush(stdout);
    }
  }
}

// Every program on a terminal that answers with noise: the quit and the
// memory bounds, and how many bytes of the noise reached the shell.
void garbage(std::size_t noise) {
  std::printf("terminal answering every query with %zu KB of random bytes, %s\n", noise / 1024,
              executable().c_str());
  std::printf("%-15s %12s %10s %10s  %s\n", "program", "first frame", "quit (1 s)", "peak (30 MB)", "left unread");
  for (const Program& program : programs()) {
    const Outcome o = run(program, std::chrono::milliseconds(0), {.noise = noise});
    const double peak_mb = o.peak_kib / 1024.0;
    std::printf("%-15s %10.2f s %8.2f s%s %8.1f MB%s  %zu bytes\n", program.name, o.first_frame_s, o.quit_s,
                o.quit_s > 1 ? "!" : " ", peak_mb, peak_mb > 30 ? "!" : " ", (o.left.size() + 1) / 3);
    std::fflush(stdout);
  }
}

// Every program on each terminal that answers wrongly: the time from its
// quit key to its end.
void hostile(int runs, bool kitty, std::string_view only, std::string_view only_kind) {
  struct Kind {
    const char* name;
    Terminal terminal;
  };
  const std::vector<Kind> all_kinds = {
      {"lying widths", {.cursor_report = "\x1b[3;97R"}},
      {"byte by byte", {.drip = std::chrono::milliseconds(50)}},
      {"no DA1", {.attributes = false}},
      {"key flood", {.flood = "\x1b[24~"}},
  };
  std::printf("hostile %s terminals, quit key to end (median / slowest of %d; bound 0.5 s), %s\n",
              kitty ? "Kitty + Sixel" : "Sixel", runs, executable().c_str());
  std::vector<Kind> chosen;
  for (const Kind& kind : all_kinds) {
    if (!only_kind.empty() && only_kind != kind.name) continue;
    chosen.push_back(kind);
    chosen.back().terminal.kitty = kitty;
  }
  const std::vector<Kind>& kinds = chosen;
  std::printf("%-15s", "program");
  for (const Kind& kind : kinds) std::printf(" %19s", kind.name);
  std::printf("\n");
  for (const Program& program : programs()) {
    if (program.quit.empty() || (!only.empty() && only != program.name)) continue;
    std::printf("%-15s", program.name);
    for (const Kind& kind : kinds) {
      std::vector<double> times;
      for (int i = 0; i < runs; ++i) times.push_back(run(program, std::chrono::milliseconds(0), kind.terminal).quit_s);
      std::sort(times.begin(), times.end());
      const double median = times[times.size() / 2];
      const bool late = times.front() < 0 || times.back() > 0.5;
      std::printf("   %6.2f / %6.2f s%s", median, times.back(), late ? "!" : " ");
      std::fflush(stdout);
    }
    std::printf("\n");
  }
}

void first_frames() {
  std::printf("fast terminal, %s\n%-15s %s\n", executable().c_str(), "program", "first frame (median of 5)");
  for (const Program& program : programs()) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) times.push_back(run(program, std::chrono::milliseconds(0), {}).first_frame_s);
    std::sort(times.begin(), times.end());
    std::printf("%-15s %7.1f ms  (%.1f .. %.1f)\n", program.name, times[2] * 1000, times.front() * 1000,
                times.back() * 1000);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "kitty";
  if (mode == "first-frame") {
    first_frames();
    return 0;
  }
  if (mode == "hostile" || mode == "hostile-sixel") {
    hostile(argc > 2 ? std::atoi(argv[2]) : 5, mode == "hostile", argc > 3 ? argv[3] : "", argc > 4 ? argv[4] : "");
    return 0;
  }
  if (mode == "garbage") {
    garbage(argc > 2 ? static_cast<std::size_t>(std::atol(argv[2])) * 1024 : std::size_t{1} << 20);
    return 0;
  }
  Terminal terminal{.kitty = mode != "sixel", .silent = mode == "silent"};
  std::vector<std::chrono::milliseconds> delays;
  for (int i = 2; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--at-once") {
      terminal.quit_at_once = true;
    } else {
      delays.emplace_back(std::atoi(argv[i]));
    }
  }
  if (delays.empty()) {
    for (int ms : {300, 800, 2000, 2500, 3000, 5000}) delays.emplace_back(ms);
    if (terminal.silent) delays = {std::chrono::milliseconds(0)};
  }
  matrix(terminal, delays);
  return 0;
}
