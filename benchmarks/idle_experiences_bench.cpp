// The experiences as a user leaves them: the real executable on a pseudo
// terminal drained like a fast terminal (it answers the probes, as a plain,
// a Sixel or a Kitty terminal, and every Sixel fence at once). Per second: CPU (from /proc/PID/stat), wake-ups
// (voluntary context switches of all its threads), bytes and Sixel images.
// The frames drawn per second are counted in-process, with a manual clock,
// beside each experience's own benchmarks. Paused or still
// experiences should cost next to nothing (goal: at most 2 wake-ups a
// second, 0.2 % of a core and no bytes); the lab animating on a Sixel
// terminal is measured at its frame rate, and beside it the lab and the
// plotter's grid on both protocols (Kitty should cost no more bytes a second
// than Sixel, and at most 1.5 times its CPU). The idle pet (no features: the
// whale rests and blinks) is held to at most 30 wake-ups a minute and 0.05 %
// of a core, over a whole minute; its only bytes are the blinks: placements
// under Kitty, pictures under Sixel. The pet as a user starts it (every
// feature: it also bobs, leaps, cheers, blows bubbles and naps) is measured
// in its second minute on the executable, and over five minutes of a manual
// clock in-process, ticked at its own deadlines as the overlay ticks it over
// a quiet shell: under Kitty no picture goes out twice and from the second
// minute it writes at most 100 KB a minute.
//
// Run by hand: build/benchmarks/idle_experiences_bench. VANTOK_BENCH_EXECUTABLE
// measures another build of the executable.

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <benchmark/benchmark.h>

#include "kitty_query_answers.hpp"
#include "vantok/render/clock.hpp"
#include "vantok/test_support/pty_child.hpp"
#include "wavelorn_pet/feature_set.hpp"
#include "wavelorn_pet/pet/pet.hpp"
#include "wavelorn_pet/session/pet_session.hpp"

namespace {

namespace test_support = vantok::test_support;
using Clock = std::chrono::steady_clock;

constexpr auto kSettle = std::chrono::milliseconds(1500);
constexpr auto kWindow = std::chrono::seconds(6);

// What the terminal answers the graphics probes.
enum class Graphics { None, Sixel, Kitty };

std::string executable() {
  if (const char* other = std::getenv("VANTOK_BENCH_EXECUTABLE"); other != nullptr && *other != '\0') return other;
  return VANTOK_EXECUTABLE;
}

struct Sample {
  Clock::time_point at;
  long cpu_ticks = 0;
  long wakeups = 0;
};

// utime + stime: fields 14 and 15, counted after the command name's ')'.
long cpu_ticks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

long voluntary_switches(pid_t pid) {
  long total = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("voluntary_ctxt_switches:")) total += std::stol(line.substr(line.find(':') + 1));
    }
  }
  return total;
}

Sample sample(pid_t pid) { return Sample{Clock::now(), cpu_ticks(pid), voluntary_switches(pid)}; }

// The program and the terminal side of its pseudo terminal.
class Terminal {
 public:
  Terminal(std::vector<std::string> argv, unsigned short columns, unsigned short rows, Graphics graphics)
      : graphics_(graphics),
        child_(test_support::PtyChild::exec(
                   std::move(argv), {"TERM=xterm-256color", "COLORTERM=truecolor", "PATH=/usr/bin:/bin"}),
               winsize{rows, columns, static_cast<unsigned short>(columns * 10),
                       static_cast<unsigned short>(rows * 20)}) {}
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  ~Terminal() {
    if (!child_.started()) return;
    child_.signal(SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (!child_.ended() && Clock::now() <= deadline) drain_for(std::chrono::milliseconds(20));
  }

  bool started() const { return child_.started(); }
  pid_t pid() const { return child_.pid(); }
  void send(std::string_view bytes) { child_.send(bytes); }

  // Drains until `text` appears in what arrives from now on, or 30 s pass.
  bool wait_for(std::string_view text) {
    watched_ = text;
    seen_ = false;
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (!seen_ && Clock::now() < deadline) drain_for(std::chrono::milliseconds(50));
    watched_ = {};
    return seen_;
  }

  void drain_for(Clock::duration span) {
    const auto end = Clock::now() + span;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      std::string chunk;
      const auto read = child_.read(chunk, static_cast<int>(std::max<long>(left, 1)));
      if (read == test_support::PtyChild::Read::Closed) return;
      if (read == test_support::PtyChild::Read::Some) take(chunk);
    }
  }

  std::size_t bytes = 0;
  std::size_t sixel_images = 0;
  std::size_t kitty_images = 0;
  std::size_t frames = 0;

 private:
  // Counts what arrived and answers the queries in it; `tail_` keeps the end
  // of the previous read so that a sequence split between reads is found.
  void take(std::string_view chunk) {
    bytes += chunk.size();
    const std::size_t old = tail_.size();
    std::string text = tail_ + std::string(chunk);
    const auto count = [&](std::string_view what) {
      std::size_t found = 0;
      for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        if (at + what.size() > old) ++found;
      }
      return found;
    };
    sixel_images += count("\x1bP");
    kitty_images += count("\x1b_Ga=t");
    frames += count("\x1b[?2026h");
    std::size_t keep = text.size() > 15 ? text.size() - 15 : 0;
    answer_kitty_queries(text, old, keep, graphics_ == Graphics::Kitty, [&](const std::string& answer) { send(answer); });
    // After the graphics answers: the device attributes end the exchange.
    const bool sixel = graphics_ == Graphics::Sixel;
    for (std::size_t i = 0; i < count("\x1b[c"); ++i) send(sixel ? "\x1b[?62;4;22c" : "\x1b[?62;22c");
    for (std::size_t i = 0; i < count("\x1b[6n"); ++i) send("\x1b[1;1R");
    if (!watched_.empty() && text.find(watched_) != std::string::npos) seen_ = true;
    tail_ = text.substr(keep);
  }

  Graphics graphics_ = Graphics::None;
  test_support::PtyChild child_;
  std::string tail_;
  std::string_view watched_;
  bool seen_ = false;
};

struct Scene {
  std::vector<std::string> args;
  unsigned short columns = 0, rows = 0;
  Graphics graphics = Graphics::None;
  std::string_view ready;     // shown once the experience runs
  std::string keys;           // then typed
  std::string_view settled;   // written once the keys took effect
  Clock::duration window = kWindow;
  Clock::duration settle = kSettle;
};

void measure(benchmark::State& state, const Scene& scene) {
  for (auto _ : state) {
    std::vector<std::string> argv = {executable()};
    argv.insert(argv.end(), scene.args.begin(), scene.args.end());
    Terminal term(argv, scene.columns, scene.rows, scene.graphics);
    if (!term.started() || !term.wait_for(scene.ready)) {
      state.SkipWithError("the experience did not start");
      return;
    }
    if (!scene.keys.empty()) {
      term.send(scene.keys);
      if (!term.wait_for(scene.settled)) {
        state.SkipWithError("the keys showed no effect");
        return;
      }
    }
    term.drain_for(scene.settle);
    const std::size_t bytes = term.bytes, images = term.sixel_images, kitty_images = term.kitty_images,
                      frames = term.frames;
    const Sample before = sample(term.pid());
    term.drain_for(scene.window);
    const Sample after = sample(term.pid());
    const double seconds = std::chrono::duration<double>(after.at - before.at).count();
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    const double cpu_seconds = static_cast<double>(after.cpu_ticks - before.cpu_ticks) / ticks;
    state.counters["cpu_percent"] = 100.0 * cpu_seconds / seconds;
    state.counters["wakeups_per_second"] = static_cast<double>(after.wakeups - before.wakeups) / seconds;
    state.counters["wakeups_per_minute"] = 60.0 * static_cast<double>(after.wakeups - before.wakeups) / seconds;
    state.counters["bytes_per_second"] = static_cast<double>(term.bytes - bytes) / seconds;
    state.counters["sixel_images_per_second"] = static_cast<double>(term.sixel_images - images) / seconds;
    state.counters["kitty_images_per_second"] = static_cast<double>(term.kitty_images - kitty_images) / seconds;
    if (const auto drawn = static_cast<double>(term.frames - frames); drawn > 0) {
      state.counters["frames_per_second"] = drawn / seconds;
      state.counters["bytes_per_frame"] = static_cast<double>(term.bytes - bytes) / drawn;
      state.counters["cpu_ms_per_frame"] = 1000.0 * cpu_seconds / drawn;
    }
  }
}

void BM_VoxelPaused(benchmark::State& state) {
  measure(state, {{"voxel"}, 144, 44, Graphics::None, "V O X E L", "p", "GAME PAUSED"});
}
BENCHMARK(BM_VoxelPaused)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ClockworkPaused(benchmark::State& state) {
  measure(state, {{"clockwork"}, 160, 50, Graphics::None, "CLOCKWORK", " ", "PAUSED"});
}
BENCHMARK(BM_ClockworkPaused)->Iterations(1)->Unit(benchmark::kSecond);

// "LIVE" becomes "STILL" one column to the left: the frame writes only the
// cells that differ, "ST", a cursor move, "LL".
void BM_DeskStill(benchmark::State& state) {
  measure(state, {{"desk"}, 160, 50, Graphics::None, "LIVE", "\x1bOR", "mST\x1b["});
}
BENCHMARK(BM_DeskStill)->Iterations(1)->Unit(benchmark::kSecond);

// The paused lab on a Sixel terminal: the footer offers "resume".
void BM_DoctorLabPaused(benchmark::State& state) {
  measure(state, {{"doctor", "--backend", "sixel"}, 160, 50, Graphics::Sixel, "Sixel Pixel", " ", "resume"});
}
BENCHMARK(BM_DoctorLabPaused)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DoctorLabSixelAnimating(benchmark::State& state) {
  measure(state, {{"doctor", "--backend", "sixel"}, 160, 50, Graphics::Sixel, "Sixel Pixel", "", ""});
}
BENCHMARK(BM_DoctorLabSixelAnimating)->Iterations(1)->Unit(benchmark::kSecond);

// The animated pictures on both protocols: the lab's turning pattern and the
// plotter's four preset panels, two of them turning. Under Kitty the frames
// go out packed and an unchanged panel is only placed, so a Kitty terminal
// should receive no more bytes a second than a Sixel one.
void BM_DoctorLabKittyAnimating(benchmark::State& state) {
  measure(state, {{"doctor", "--backend", "kitty"}, 160, 50, Graphics::Kitty, "Kitty Pixel", "", ""});
}
BENCHMARK(BM_DoctorLabKittyAnimating)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DrawGridSixel(benchmark::State& state) {
  measure(state, {{"draw", "--grid", "--backend", "sixel"}, 120, 40, Graphics::Sixel, "Grid preview", "", ""});
}
BENCHMARK(BM_DrawGridSixel)->Iterations(1)->Unit(benchmark::kSecond);

void BM_DrawGridKitty(benchmark::State& state) {
  measure(state, {{"draw", "--grid", "--backend", "kitty"}, 120, 40, Graphics::Kitty, "Grid preview", "", ""});
}
BENCHMARK(BM_DrawGridKitty)->Iterations(1)->Unit(benchmark::kSecond);

// The idle pet over a quiet shell, ready once the whale is first drawn.
void BM_PetIdleKitty(benchmark::State& state) {
  measure(state, {{"pet", "--features", "--", "sh"}, 120, 40, Graphics::Kitty, "\x1b_Ga=p", "", "",
                  std::chrono::seconds(60)});
}
BENCHMARK(BM_PetIdleKitty)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PetIdleSixel(benchmark::State& state) {
  measure(state, {{"pet", "--features", "--", "sh"}, 120, 40, Graphics::Sixel, "\x1bP", "", "",
                  std::chrono::seconds(60)});
}
BENCHMARK(BM_PetIdleSixel)->Iterations(1)->Unit(benchmark::kSecond);

// The pet as a user starts it, in its second minute.
void BM_PetDefaultKitty(benchmark::State& state) {
  measure(state, {{"pet", "--", "sh"}, 120, 40, Graphics::Kitty, "\x1b_Ga=p", "", "", std::chrono::seconds(60),
                  std::chrono::seconds(60)});
}
BENCHMARK(BM_PetDefaultKitty)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PetDefaultSixel(benchmark::State& state) {
  measure(state, {{"pet", "--", "sh"}, 120, 40, Graphics::Sixel, "\x1bP", "", "", std::chrono::seconds(60),
                  std::chrono::seconds(60)});
}
BENCHMARK(BM_PetDefaultSixel)->Iterations(1)->Unit(benchmark::kSecond);

namespace pet = vantok::playground::wavelorn_pet;

// Each Kitty transmission's data, from its header's ';' to the end of its
// last chunk: the same picture sent again reads the same.
std::vector<std::string> kitty_transmissions(std::string_view out) {
  std::vector<std::string> found;
  for (std::size_t at = out.find("\x1b_Ga=t,"); at != std::string_view::npos; at = out.find("\x1b_Ga=t,", at + 1)) {
    const std::size_t data = out.find(';', at);
    const std::size_t end = out.find("\x1b\\", out.find("m=0;", at));
    if (data == std::string_view::npos || end == std::string_view::npos) break;
    found.emplace_back(out.substr(data, end - data));
  }
  return found;
}

long thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1'000'000'000L + t.tv_nsec;
}

// The pet with every feature for five minutes of a manual clock at 120 x 40
// cells of 10 x 20 pixels, woken only at its own deadlines: per minute its
// wake-ups, the CPU its ticks took and the bytes they wrote; the pictures
// sent and how many of them had gone out before.
void pet_default_minutes(benchmark::State& state, bool kitty) {
  constexpr int kMinutes = 5;
  for (auto _ : state) {
    static const pet::Pack pack = *pet::Pack::load(false, std::nullopt);
    const vantok::render::ManualClock clock;
    const vantok::render::Instant start = clock.now();
    std::optional<pet::PetKittyImages> images;
    std::shared_ptr<const pet::GlyphFont> font;
    if (kitty) {
      images = *pet::PetKittyImages::create();
      font = std::make_shared<const pet::GlyphFont>(*pet::GlyphFont::load(std::string(pet::kGlyphFontPath)));
    }
    const auto shared_pack = std::make_shared<const pet::Pack>(pack);
    auto session_state = pet::PetSessionState::create(
        pet::Pet::create(pack, pet::all_features(), false, std::move(images), font, start), shared_pack, true, false,
        start);
    session_state.pet.animation.chase_dice = static_cast<std::uint32_t>(state.range(0));
    session_state.pet.animation.action_dice = static_cast<std::uint32_t>(state.range(0));
    session_state.clock = std::make_shared<const vantok::render::ManualClock>(clock);
    pet::PetSession session(session_state);
    auto mirror = vantok::overlay::ScreenMirror::create(40, 120, false);
    std::array<double, kMinutes> bytes{}, picture_bytes{}, wakes{}, cpu_ns{};
    std::map<std::string, int> sent;
    std::size_t pictures = 0, again = 0;
    const auto end = start + std::chrono::minutes(kMinutes);
    for (vantok::render::Instant at = start; at < end;) {
      clock.advance(at - clock.now());
      vantok::overlay::OverlayFrame frame;
      frame.now = at;
      frame.start = start;
      frame.restore = mirror ? &*mirror : nullptr;
      frame.cell_pixels = {10, 20};
      frame.cols = 120;
      frame.rows = 40;
      std::string out;
      const long before = thread_cpu_ns();
      if (!session.tick(frame, out)) {
        state.SkipWithError("a tick failed");
        return;
      }
      const auto minute = static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::minutes>(at - start).count());
      cpu_ns[minute] += static_cast<double>(thread_cpu_ns() - before);
      bytes[minute] += static_cast<double>(out.size());
      wakes[minute] += 1;
      for (std::string& picture : kitty_transmissions(out)) {
        ++pictures;
        picture_bytes[minute] += static_cast<double>(picture.size());
        if (sent[std::move(picture)]++ > 0) ++again;
      }
      const auto deadline = session.next_deadline(at);
      if (!deadline) break;
      at = std::max(*deadline, at + std::chrono::nanoseconds(1));
    }
    double most_bytes = 0, most_wakes = 0, cpu = 0;
    for (int m = 0; m < kMinutes; ++m) {
      state.counters["bytes_minute_" + std::to_string(m + 1)] = bytes[m];
      state.counters["picture_bytes_minute_" + std::to_string(m + 1)] = picture_bytes[m];
      if (m > 0) {
        most_bytes = std::max(most_bytes, bytes[m]);
        most_wakes = std::max(most_wakes, wakes[m]);
        cpu += cpu_ns[m];
      }
    }
    state.counters["most_bytes_a_minute_after_the_first"] = most_bytes;
    state.counters["most_wakeups_a_minute_after_the_first"] = most_wakes;
    state.counters["cpu_percent_after_the_first_minute"] = 100.0 * cpu / 1e9 / (60.0 * (kMinutes - 1));
    state.counters["kitty_pictures_sent"] = static_cast<double>(pictures);
    state.counters["kitty_pictures_sent_again"] = static_cast<double>(again);
  }
}

// The argument seeds the whale's behaviour.
void BM_PetDefaultFiveMinutesKitty(benchmark::State& state) { pet_default_minutes(state, true); }
BENCHMARK(BM_PetDefaultFiveMinutesKitty)->Arg(1)->Arg(7)->Arg(42)->Iterations(1)->Unit(benchmark::kSecond);

void BM_PetDefaultFiveMinutesSixel(benchmark::State& state) { pet_default_minutes(state, false); }
BENCHMARK(BM_PetDefaultFiveMinutesSixel)->Arg(1)->Arg(7)->Arg(42)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
