// Fullscreen frames of 200 × 60 cells with 0 %, 1 %, 10 % and 100 % of the
// cells changed from one frame to the next: time and bytes per frame of the
// renderer, the bytes against the fewest a frame can take, and both against
// ncurses drawing the same frames into a pseudo terminal.
//
// Both sides draw every cell of every frame (the renderer through its
// buffer, ncurses into its screen with one call per row) and write into a
// pseudo terminal that a thread drains, so the time includes the system
// calls. The table at the end gives the ratios renderer / ncurses.

#include <benchmark/benchmark.h>
#include <curses.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "vantok/render/render_builder.hpp"
#include "vantok/test_support/pty_pair.hpp"

namespace {

using namespace vantok::render;

constexpr std::uint16_t kWidth = 200;
constexpr std::uint16_t kHeight = 60;
constexpr std::size_t kCells = std::size_t{kWidth} * kHeight;
constexpr std::size_t kFrames = 48;  // played back and forth, so every step changes the same share

// One cell of the scene: a printable ASCII glyph, a foreground of the 16
// named colours, a background of the first 8, and bold or not.
struct SceneCell {
  char glyph = ' ';
  std::uint8_t fg = 7;
  std::uint8_t bg = 0;
  bool bold = false;
  friend bool operator==(const SceneCell&, const SceneCell&) = default;
};
using Scene = std::vector<SceneCell>;

// The frames of one change rate.
struct Sequence {
  std::vector<Scene> frames;
  double min_bytes_per_frame = 0;

  // For each frame, the first frame equal to it: both sides keep one copy
  // of equal frames, so that the frames they draw from take the memory
  // their content takes (all frames are equal when nothing changes).
  std::vector<std::size_t> first_equal;

  std::size_t index_at(std::size_t step) const {
    const std::size_t period = 2 * (frames.size() - 1);
    const std::size_t k = step % period;
    return k < frames.size() ? k : period - k;
  }
  std::size_t stored_at(std::size_t step) const { return first_equal[index_at(step)]; }
};

SceneCell random_cell(std::mt19937& rng) {
  static constexpr std::string_view kGlyphs = "abcdefghijklmnopqrstuvwxyz0123456789#.:+*=%@";
  std::uniform_int_distribution<std::size_t> glyph(0, kGlyphs.size() - 1);
  std::uniform_int_distribution<int> fg(0, 15), bg(0, 7), bold(0, 3);
  return {kGlyphs[glyph(rng)], static_cast<std::uint8_t>(fg(rng)), static_cast<std::uint8_t>(bg(rng)), bold(rng) == 0};
}

// ---- The fewest bytes a frame can take --------------------------------------
// Per changed cell in row-major order: its glyph; a cursor move unless the
// cursor already stands there (the shortest of an absolute move, a move
// within the row, or rewriting the unchanged cells in between when they
// have the current rendition); and the shortest SGR sequence from the
// current rendition (changed parts only, or a reset and the new parts).

std::size_t digits(std::size_t n) { return n < 10 ? 1 : 1 + digits(n / 10); }

std::string colour_parameter(bool foreground, int index) {
  if (index < 8) return std::to_string((foreground ? 30 : 40) + index);
  return std::to_string((foreground ? 90 : 100) + index - 8);
}

std::size_t sgr_cost(const SceneCell& from, const SceneCell& to) {
  auto sequence = [](const std::vector<std::string>& params) {
    if (params.empty()) return std::size_t{0};
    std::size_t n = 3 + params.size() - 1;
    for (const auto& p : params) n += p.size();
    return n;
  };
  std::vector<std::string> change;
  if (from.bold != to.bold) change.push_back(to.bold ? "1" : "22");
  if (from.fg != to.fg) change.push_back(colour_parameter(true, to.fg));
  if (from.bg != to.bg) change.push_back(colour_parameter(false, to.bg));
  std::vector<std::string> reset{"0"};
  if (to.bold) reset.push_back("1");
  reset.push_back(colour_parameter(true, to.fg));
  reset.push_back(colour_parameter(false, to.bg));
  return std::min(sequence(change), sequence(reset));
}

bool same_rendition(const SceneCell& a, const SceneCell& b) { return a.fg == b.fg && a.bg == b.bg && a.bold == b.bold; }

std::size_t minimum_bytes(const Scene& before, const Scene& after) {
  std::size_t bytes = 0;
  std::optional<std::size_t> cursor;  // index the cursor stands on
  SceneCell rendition{' ', 7, 0, false};  // assumed: default colours after the previous frame
  for (std::size_t i = 0; i < kCells; ++i) {
    if (after[i] == before[i]) continue;
    const std::size_t x = i % kWidth, y = i / kWidth;
    if (cursor != i) {
      std::size_t move = 4 + digits(y + 1) + digits(x + 1);  // ESC [ r ; c H
      if (cursor && *cursor / kWidth == y && *cursor < i) {
        const std::size_t gap = i - *cursor;
        move = std::min({move, 3 + digits(gap), 3 + digits(x + 1)});  // ESC [ n C, ESC [ c G
        bool rewritable = true;
        for (std::size_t k = *cursor; k < i; ++k) rewritable = rewritable && same_rendition(after[k], rendition);
        if (rewritable) move = std::min(move, gap);
      }
      bytes += move;
    }
    bytes += sgr_cost(rendition, after[i]) + 1;
    rendition = after[i];
    cursor = x + 1 < kWidth ? std::optional<std::size_t>(i + 1) : std::nullopt;
  }
  return bytes;
}

const Sequence& sequence_for(int percent) {
  static std::map<int, Sequence> made;
  auto [it, fresh] = made.try_emplace(percent);
  if (!fresh) return it->second;
  Sequence& s = it->second;
  std::mt19937 rng(static_cast<unsigned>(1000 + percent));
  Scene first(kCells);
  for (SceneCell& c : first) c = random_cell(rng);
  s.frames.push_back(first);
  const std::size_t changed = kCells * static_cast<std::size_t>(percent) / 100;
  std::vector<std::size_t> order(kCells);
  for (std::size_t i = 0; i < kCells; ++i) order[i] = i;
  while (s.frames.size() < kFrames) {
    Scene next = s.frames.back();
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t k = 0; k < changed; ++k) {
      SceneCell c;
      do c = random_cell(rng);
      while (c == next[order[k]]);
      next[order[k]] = c;
    }
    s.frames.push_back(std::move(next));
  }
  for (std::size_t k = 0; k < s.frames.size(); ++k) {
    s.first_equal.push_back(k > 0 && s.frames[k - 1] == s.frames[k] ? s.first_equal[k - 1] : k);
  }
  double total = 0;
  for (std::size_t k = 1; k < s.frames.size(); ++k) total += static_cast<double>(minimum_bytes(s.frames[k - 1], s.frames[k]));
  s.min_bytes_per_frame = total / static_cast<double>(s.frames.size() - 1);
  return s;
}

// ---- The pseudo terminal both sides write into -------------------------------

class Pty {
 public:
  Pty() : pty_(winsize{kHeight, kWidth, 0, 0}) {
    if (!pty_.opened()) throw std::runtime_error("openpty failed");
    termios t;
    tcgetattr(pty_.slave, &t);
    cfmakeraw(&t);
    tcsetattr(pty_.slave, TCSANOW, &t);
    drain_ = std::thread([this] {
      std::array<char, 1 << 16> chunk;
      for (;;) {
        const ssize_t n = read(pty_.master, chunk.data(), chunk.size());
        if (n <= 0) break;
        received_.fetch_add(static_cast<std::uint64_t>(n), std::memory_order_relaxed);
      }
    });
  }
  ~Pty() {
    pty_.close_slave();
    drain_.join();
    pty_.close_master();
  }
  int slave() const { return pty_.slave; }
  // Bytes read so far, once nothing more arrives.
  std::uint64_t settled_bytes() const {
    std::uint64_t before;
    do {
      before = received_.load();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    } while (received_.load() != before);
    return before;
  }

 private:
  vantok::test_support::PtyPair pty_;
  std::atomic<std::uint64_t> received_{0};
  std::thread drain_;
};

Pty& pty() {
  static Pty shared;
  return shared;
}

// ---- The renderer ------------------------------------------------------------

constexpr std::array<Color, 16> kPalette = {Color::Black, Color::DarkRed, Color::DarkGreen, Color::DarkYellow,
                                            Color::DarkBlue, Color::DarkMagenta, Color::DarkCyan, Color::Grey,
                                            Color::DarkGrey, Color::Red, Color::Green, Color::Yellow,
                                            Color::Blue, Color::Magenta, Color::Cyan, Color::White};

Stylized stylized(const SceneCell& c) {
  Style style = Style{}.fg(kPalette[c.fg]).bg(kPalette[c.bg]);
  if (c.bold) style.attribute(Attribute::Bold);
  return Stylized::from_char(static_cast<char32_t>(c.glyph), style);
}

// Draws the current frame's cells, made into styled symbols beforehand.
struct Player {
  std::vector<std::vector<Stylized>> frames;
  const std::vector<Stylized>* current = nullptr;
  RenderResult<Size> draw(Chunk& chunk) {
    Buffer& buffer = chunk.buffer();
    for (std::uint16_t y = 0; y < kHeight; ++y) {
      for (std::uint16_t x = 0; x < kWidth; ++x) (void)buffer.set(x, y, (*current)[std::size_t{y} * kWidth + x], true);
    }
    return chunk.area().size();
  }
};

class CountingSink : public OutputSink {
 public:
  CountingSink(std::unique_ptr<OutputSink> next, std::uint64_t& bytes) : next_(std::move(next)), bytes_(bytes) {}
  IoResult write_all(std::string_view b) override {
    bytes_ += b.size();
    return next_ ? next_->write_all(b) : IoResult{};
  }
  IoResult flush() override { return next_ ? next_->flush() : IoResult{}; }

 private:
  std::unique_ptr<OutputSink> next_;
  std::uint64_t& bytes_;
};

void run_renderer(benchmark::State& state, bool into_pty) {
  const int percent = static_cast<int>(state.range(0));
  const Sequence& seq = sequence_for(percent);
  Player player;
  for (std::size_t k = 0; k < seq.frames.size(); ++k) {
    std::vector<Stylized> cells;
    if (seq.first_equal[k] == k) {
      cells.reserve(kCells);
      for (const SceneCell& c : seq.frames[k]) cells.push_back(stylized(c));
    }
    player.frames.push_back(std::move(cells));
  }
  std::uint64_t bytes = 0;
  std::unique_ptr<OutputSink> target = into_pty ? std::make_unique<FdSink>(pty().slave()) : nullptr;
  auto renderer = RenderBuilder().size(kWidth, kHeight).build_render(
      std::move(player),
      TerminalWriter(std::make_unique<CountingSink>(std::move(target), bytes), TerminalWriter::kStdoutCapacity));
  auto frame_of = [&](std::size_t step) { return &renderer.content().frames[seq.stored_at(step)]; };
  renderer.content().current = frame_of(0);
  if (!renderer.render()) state.SkipWithError("render failed");
  bytes = 0;
  std::size_t step = 1;
  for (auto _ : state) {
    renderer.content().current = frame_of(step++);
    if (!renderer.render()) state.SkipWithError("render failed");
  }
  const double frames = static_cast<double>(state.iterations());
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frames;
  state.counters["min_bytes"] = seq.min_bytes_per_frame;
  state.counters["bytes_vs_min"] = seq.min_bytes_per_frame > 0 ? static_cast<double>(bytes) / frames / seq.min_bytes_per_frame : 0;
}

void BM_Renderer(benchmark::State& state) { run_renderer(state, true); }
void BM_RendererInMemory(benchmark::State& state) { run_renderer(state, false); }

// ---- ncurses -------------------------------------------------------------------

class Curses {
 public:
  Curses() {
    std::setlocale(LC_ALL, "C.UTF-8");
    out_ = fdopen(dup(pty().slave()), "w");
    in_ = fdopen(dup(pty().slave()), "r");
    screen_ = newterm("xterm-256color", out_, in_);
    if (screen_ == nullptr) throw std::runtime_error("newterm failed");
    set_term(screen_);
    start_color();
    for (int fg = 0; fg < 16; ++fg) {
      for (int bg = 0; bg < 8; ++bg) init_pair(static_cast<short>(pair_of(fg, bg)), static_cast<short>(fg), static_cast<short>(bg));
    }
    curs_set(0);
  }
  ~Curses() {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
  }
  static int pair_of(int fg, int bg) { return 1 + fg * 8 + bg; }

 private:
  SCREEN* screen_ = nullptr;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
};

Curses& curses() {
  static Curses shared;
  return shared;
}

void BM_Ncurses(benchmark::State& state) {
  const int percent = static_cast<int>(state.range(0));
  const Sequence& seq = sequence_for(percent);
  curses();
  std::vector<std::vector<chtype>> frames;
  for (std::size_t k = 0; k < seq.frames.size(); ++k) {
    std::vector<chtype> cells;
    if (seq.first_equal[k] == k) {
      cells.reserve(kCells);
      for (const SceneCell& c : seq.frames[k]) {
        cells.push_back(static_cast<chtype>(c.glyph) | COLOR_PAIR(Curses::pair_of(c.fg, c.bg)) | (c.bold ? A_BOLD : 0));
      }
    }
    frames.push_back(std::move(cells));
  }
  auto draw = [&](std::size_t step) {
    const std::vector<chtype>& cells = frames[seq.stored_at(step)];
    for (int y = 0; y < kHeight; ++y) mvaddchnstr(y, 0, cells.data() + std::size_t(y) * kWidth, kWidth);
    refresh();
  };
  clearok(stdscr, TRUE);
  draw(0);
  const std::uint64_t start = pty().settled_bytes();
  std::size_t step = 1;
  for (auto _ : state) draw(step++);
  const std::uint64_t bytes = pty().settled_bytes() - start;
  const double frames_drawn = static_cast<double>(state.iterations());
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / frames_drawn;
  state.counters["min_bytes"] = seq.min_bytes_per_frame;
  state.counters["bytes_vs_min"] = seq.min_bytes_per_frame > 0 ? static_cast<double>(bytes) / frames_drawn / seq.min_bytes_per_frame : 0;
}

BENCHMARK(BM_RendererInMemory)->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Renderer)->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Ncurses)->Arg(0)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

// Keeps what the runs measured and prints the ratios at the end: CPU time
// (the goal compares CPU time; wall time also waits for the pty) with the
// bytes beside it. With repetitions the medians are used.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  struct Result {
    double cpu_ns = 0;
    double real_ns = 0;
    double bytes = 0;
    double vs_min = 0;
  };
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string name = run.run_name.str();
      const auto slash = name.find('/');
      const std::string family = name.substr(0, slash);
      const int percent = std::stoi(name.substr(slash + 1));
      // The median, reported after the repetitions, replaces them.
      const auto counter = [&](const char* key) {
        auto it = run.counters.find(key);
        return it == run.counters.end() ? 0.0 : static_cast<double>(it->second);
      };
      // Times are reported in microseconds.
      results_[family][percent] = {run.GetAdjustedCPUTime() * 1000.0, run.GetAdjustedRealTime() * 1000.0,
                                   counter("bytes_per_frame"), counter("bytes_vs_min")};
    }
  }
  void print_ratios() const {
    print_table("BM_Renderer", "into the pty");
    print_table("BM_RendererInMemory", "in memory");
  }

 private:
  void print_table(const std::string& family, const char* where) const {
    auto mine = results_.find(family);
    auto theirs = results_.find("BM_Ncurses");
    if (mine == results_.end() || theirs == results_.end()) return;
    fmt::print("\nrenderer {} against ncurses into the pty\n", where);
    fmt::print("{:>8} {:>10} {:>11} {:>9} {:>10} {:>11} {:>9} {:>12} {:>10} {:>11} {:>10} {:>11}\n", "changed",
               "cpu ns", "ncurses cpu", "cpu ratio", "wall ns", "ncurses wall", "wall ratio", "bytes/frame",
               "ncurses", "bytes ratio", "bytes/min", "ncurses/min");
    for (const auto& [percent, m] : mine->second) {
      auto t = theirs->second.find(percent);
      if (t == theirs->second.end()) continue;
      const Result& n = t->second;
      auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
      fmt::print("{:>7}% {:>10.0f} {:>11.0f} {:>9.2f} {:>10.0f} {:>11.0f} {:>9.2f} {:>12.0f} {:>10.0f} {:>11.2f} {:>10.2f} {:>11.2f}\n",
                 percent, m.cpu_ns, n.cpu_ns, ratio(m.cpu_ns, n.cpu_ns), m.real_ns, n.real_ns,
                 ratio(m.real_ns, n.real_ns), m.bytes, n.bytes, ratio(m.bytes, n.bytes), m.vs_min, n.vs_min);
    }
  }

  std::map<std::string, std::map<int, Result>> results_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
}
