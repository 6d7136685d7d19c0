/*
 * Runs the clockwork without a terminal: it saves one frame as SVG, checks a simulated journey
 * through all forms, or times the drawing. run_export picks the job from the arguments, and each
 * job builds its own demo, advances its machine by chosen amounts instead of by the clock, and
 * draws through ClockworkDemo::draw into a buffer in memory. The picture therefore comes from the
 * same code as the interactive one. Bad arguments and failed writes come back as errors, while a
 * failed journey check panics.
 */
#include "clockwork/export.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <utility>

#include <fmt/format.h>

#include "common/frame_text.hpp"
#include "common/number_arg.hpp"
#include "common/output_file.hpp"
#include "common/outside_text.hpp"
#include "common/svg_cells.hpp"
#include "vantok/render/clock.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/render/text.hpp"

namespace vantok::playground::clockwork {
namespace {

// With the cell size below, a snapshot measures 1296 x 792 SVG units. The benchmark uses the same
// grid but prints "144x44" as fixed text, which has to be changed along with these.
constexpr std::uint16_t kSnapshotWidth = 144;
constexpr std::uint16_t kSnapshotHeight = 44;
constexpr int kCellWidth = 9;
constexpr int kCellHeight = 18;

Result print_help() {
  fmt::print(
      "CLOCKWORK — a self-assembling mechanical menagerie\n"
      "\n"
      "Run without arguments for fullscreen playback.\n"
      "--snapshot FILE.svg [auto|1-3] [SECONDS] [block|braille]\n"
      "--headless\n"
      "--benchmark\n"
      "\n"
      "1-3: form; a: auto; k/right click: magnetic pulse; x: exploded view\n"
      "drag/arrows: orbit; wheel/+/-: zoom; o: camera sway; b: encoder; h: clean\n"
      "space/p: pause; q/esc: quit\n");
  std::fflush(stdout);
  return {};
}

// Cells as the terminal shows them, text over the group's preserved spaces.
constexpr SvgCellStyle kSvgCells{
    .width = kCellWidth,
    .height = kCellHeight,
    .baseline = 14,
    .background = {"#000000", "#000000"},
    .foreground = {"#000000", "#000000"},
    .blocks = SvgBlocks::OneRect,
    .braille_dot_radius = 1.55,
    .space_in_group = true,
};

// The defaults are what a bare "--snapshot FILE.svg" gets. Seven seconds falls between the 4.5 and
// 14.5 marks of phase_label, so the form is shown assembled.
struct SnapshotArgs {
  std::optional<std::size_t> form;  // absent: automatic cycling
  double seconds = 7.0;
  canvas::PaintMode paint_mode = canvas::PaintMode::HalfBlock;
};

// FORM, then SECONDS, then ENCODING; the first failure is the answer.
std::expected<SnapshotArgs, Error> parse_snapshot(const std::vector<std::string>& args) {
  SnapshotArgs out;
  // Arguments go by position after the flag and the path, so choosing an encoding requires form
  // and seconds too. "auto" leaves the form absent.
  if (args.size() > 2 && args[2] != "auto") {
    auto form = parse_unsigned_arg(args[2]);
    if (!form) return std::unexpected(form.error());
    if (*form < 1 || *form > 3) return std::unexpected(Error::invalid_input("form must be auto or 1 through 3"));
    out.form = *form - 1;
  }
  if (args.size() > 3) {
    auto seconds = parse_float_arg(args[3]);
    if (!seconds) return std::unexpected(seconds.error());
    // The finite test is needed for NaN, which would pass both range comparisons.
    if (!std::isfinite(*seconds) || *seconds < 0.0 || *seconds > 180.0) {
      return std::unexpected(Error::invalid_input("seconds must be between 0 and 180"));
    }
    out.seconds = *seconds;
  }
  if (args.size() > 4) {
    if (args[4] == "braille") {
      out.paint_mode = canvas::PaintMode::Braille;
    } else if (args[4] != "block") {
      return std::unexpected(Error::invalid_input("encoding must be block or braille"));
    }
  }
  return out;
}

// The arguments are parsed in full before anything is drawn or written, so a bad one leaves no
// file behind.
Result save_snapshot(const std::vector<std::string>& args) {
  auto parsed = parse_snapshot(args);
  if (!parsed) return std::unexpected(parsed.error());
  ClockworkDemo demo;
  demo.set_paint_mode(parsed->paint_mode);
  // Has to come before the advance, because selecting a form sets the cycle back to 0.
  if (parsed->form) demo.select_form(*parsed->form);
  if (!demo.paused) demo.machine.advance(parsed->seconds);
  auto buffer = render_frame(demo, kSnapshotWidth, kSnapshotHeight);
  if (!buffer) return std::unexpected(Error(buffer.error()));
  const std::string& path = args[1];
  if (Result written = write_file_atomically(path, snapshot_svg(*buffer)); !written) return written;
  // The form is read after the advance, so with automatic cycling the message names the one in the
  // picture and not the one it started from.
  fmt::print("Saved {}: {} / {}s\n", outside_text(path, kUnquoted), form_name(demo.machine.form),
             shortest_decimal(parsed->seconds));
  std::fflush(stdout);
  return {};
}

// The journey's simulated time, one fixed step at a time so that the
// checks can look in between.
class Journey {
 public:
  // Keeps references only, so the demo and the seams must outlive the journey.
  Journey(ClockworkDemo& demo, const JourneySeams& seams) : demo_(demo), seams_(seams) {}

  // Runs whole steps until `seconds` of the journey have passed.
  void run_until(double seconds) {
    // The target is a step count from the journey's start, not from the last call, so rounding
    // errors do not add up. If a step were 0.01 s, run_until(2.0) would make 200 steps and
    // run_until(7.0) another 500. A time already passed runs nothing.
    const auto target = std::llround(seconds / kStep);
    for (; steps_ < target; ++steps_) {
      demo_.machine.advance(kStep);
      if (seams_.step) seams_.step(demo_.machine);
    }
  }

 private:
  ClockworkDemo& demo_;
  const JourneySeams& seams_;
  long long steps_ = 0;
};

// Mean distance of the part centres from `goal(i)`.
template <class Goal>
float journey_mean_distance(const Machine& machine, Goal goal) {
  float sum = 0.0f;
  for (std::size_t i = 0; i < machine.parts.size(); ++i) sum += (machine.parts[i].pose.center - goal(i)).length();
  return sum / static_cast<float>(kPartCount);
}

// The poses are solved for the machine's present time, so parts that lag behind a moving form
// count as distant.
float distance_from_form(const Machine& machine) {
  const std::vector<Pose> poses = solve_poses(machine.form, static_cast<float>(machine.time));
  return journey_mean_distance(machine, [&](std::size_t i) { return poses[i].center; });
}

// Unlike the form's poses, the homes depend only on the part's index and not on time.
float distance_from_ring(const Machine& machine) {
  return journey_mean_distance(machine, [](std::size_t i) { return home_position(i); });
}

// The frame at 80 × 24 names `phase` in its status bar.
void check_phase_shown(ClockworkDemo& demo, const JourneySeams& seams, std::string_view phase, std::size_t cycle) {
  auto frame = render_frame(demo, 80, 24);
  if (!frame) vantok::panic("the frame of cycle {} could not be drawn: {}", cycle + 1, frame.error());
  // Handed over before the check, so that the seam also receives a frame that is about to fail.
  if (seams.frame) seams.frame(*frame);
  const std::string text = row_text(frame->cells());
  // The leading separator ties the match to a part of the status text that follows another one, as
  // the phase follows the form's name.
  if (text.find(fmt::format(" / {}", phase)) == std::string::npos) {
    vantok::panic("the status bar shows \"{}\" in cycle {}: the frame has no \"{}\"", phase, cycle + 1, phase);
  }
}

// Assembled and alive 7 s into each cycle, docked in the ring again just
// before the next one: the form must have moved on by one each time. The
// ring lies about 3 from every creature's poses; a flapping creature trails
// its poses by up to 0.3.
void check_journey_cycles(Journey& journey, ClockworkDemo& demo, const JourneySeams& seams) {
  const Machine& machine = demo.machine;
  for (std::size_t cycle = 0; cycle < kFormCount; ++cycle) {
    // Each cycle lasts 18 s, so the second one is looked at after 20, 25, 34 and 35.9 s.
    const double start = 18.0 * static_cast<double>(cycle);
    journey.run_until(start + 2.0);
    check_phase_shown(demo, seams, "ASSEMBLING", cycle);
    journey.run_until(start + 7.0);
    check_phase_shown(demo, seams, "ALIVE", cycle);
    // Holds only for a demo that starts on form 0 with automatic cycling on, since the loop never
    // selects a form itself.
    if (machine.form != cycle) {
      vantok::panic("assertion `left == right` failed: form in cycle {}\n  left: {}\n right: {}", cycle + 1,
                    machine.form, cycle);
    }
    // Written as a negated "less than" so that a NaN distance fails too. The same form is used in
    // the other distance checks.
    if (const float d = distance_from_form(machine); !(d < 1.0f)) {
      vantok::panic("assembly {} failed: the parts are {} from the {} poses on average (at most 1)", cycle + 1, d,
                    form_name(machine.form));
    }
    journey.run_until(start + 16.0);
    check_phase_shown(demo, seams, "UNDOCKING", cycle);
    journey.run_until(start + 17.9);
    if (const float d = distance_from_ring(machine); !(d < 0.3f)) {
      vantok::panic("release {} failed: the parts are {} from their homes in the ring on average (at most 0.3)",
                    cycle + 1, d);
    }
  }
}

// The colours a half-block cell shows in its upper and lower half.
std::pair<std::string, std::string> shown_halves(const render::Cell& cell) {
  const render::Style& style = cell.content.style;
  const std::string fg = svg_hex(style.foreground(), kSvgCells.foreground);
  const std::string bg = svg_hex(style.background(), kSvgCells.background);
  const render::Symbol& symbol = cell.content.symbol;
  // A symbol that is not a single scalar becomes 0 and, like a space, counts as background in both
  // halves. Comparing colours instead of symbols makes a full block in red equal to a space on
  // red.
  const char32_t c = symbol.is_scalar() ? symbol.as_scalar() : 0;
  if (c == U'█') return {fg, fg};
  if (c == U'▀') return {fg, bg};
  if (c == U'▄') return {bg, fg};
  return {bg, bg};
}

// The creature must show: the frame's colours differ from the same view of
// an empty stage in many cells.
Result check_creature_shown(ClockworkDemo& demo, const JourneySeams& seams) {
  auto frame = render_frame(demo, 80, 24);
  if (!frame) return std::unexpected(Error(frame.error()));
  if (seams.frame) seams.frame(*frame);
  const auto cells = frame->cells();
  if (!std::all_of(cells.begin(), cells.end(), [](const render::Cell& c) { return !c.content.symbol.is_empty(); })) {
    vantok::panic("assertion failed: buffer.content().iter().all(|c| !c.content.is_empty())");
  }
  // The empty stage needs the same time, because the sway angle depends on it. The other camera
  // fields match because the journey leaves them at their defaults.
  ClockworkDemo stage;
  stage.machine.parts.clear();
  stage.machine.time = demo.machine.time;
  auto empty = render_frame(stage, 80, 24);
  if (!empty) return std::unexpected(Error(empty.error()));
  if (seams.frame) seams.frame(*empty);
  const auto bare = empty->cells();
  std::size_t changed = 0;
  // Leaves out the last 80 cells, the status row: 1840 of the 1920 cells are compared. Adding to i
  // instead of subtracting from the size avoids unsigned wrapping.
  for (std::size_t i = 0; i + 80 < cells.size(); ++i) changed += shown_halves(cells[i]) != shown_halves(bare[i]) ? 1 : 0;
  constexpr std::size_t kCreatureCells = 100;
  if (changed < kCreatureCells) {
    vantok::panic("the creature shows in {} cells of the 80x24 frame (at least {})", changed, kCreatureCells);
  }
  return {};
}

}  // namespace

// One demo goes through the whole journey, so the order of the checks matters: each continues from
// the state and time the one before it reached. Draw errors in the creature check are returned,
// and failed expectations panic.
Result headless_journey(const JourneySeams& seams) {
  ClockworkDemo demo;
  const Machine& machine = demo.machine;
  Journey journey(demo, seams);
  check_journey_cycles(journey, demo, seams);
  // Three cycles take 54 s, so 61 s is 7 s into the fourth, where the first form must be back and
  // assembled.
  journey.run_until(61.0);
  if (machine.form != 0) {
    vantok::panic("assertion `left == right` failed: form after 61 s\n  left: {}\n right: 0", machine.form);
  }
  if (Result shown = check_creature_shown(demo, seams); !shown) return shown;

  demo.machine.pulse();
  if (seams.pulse) seams.pulse(demo.machine);
  journey.run_until(61.5);
  // The parts must first be thrown well away from the poses, or the recovery check below would
  // pass without a pulse having done anything.
  if (const float d = distance_from_form(machine); !(d > 1.0f)) {
    vantok::panic("the magnetic pulse moved the parts {} from the poses on average after 0.5 s (more than 1)", d);
  }
  // This is 11 s into the cycle, ahead of the undocking mark at 14.5, so the parts have 4 s to
  // return with no release mixed in.
  journey.run_until(65.0);
  const auto& parts = machine.parts;
  // One NaN or infinite coordinate makes the length non-finite, so a broken part is reported as
  // such before the mean distance is judged.
  if (!std::all_of(parts.begin(), parts.end(), [](const Part& p) { return std::isfinite(p.pose.center.length()); })) {
    vantok::panic("assertion failed: demo.machine.parts.iter().all(|p| p.pose.center.length().is_finite())");
  }
  if (const float d = distance_from_form(machine); !(d < 0.3f)) {
    vantok::panic("magnetic docking failed to recover after the pulse: the parts are {} from the poses on average", d);
  }
  fmt::print(
      "Headless journey passed: three assemblies, three releases, cycle wrap, magnetic pulse and reassembly.\n");
  std::fflush(stdout);
  return {};
}

namespace {

Result benchmark() {
  constexpr int kFrames = 70;
  constexpr int kWarmUp = 10;
  for (std::size_t form = 0; form < kFormCount; ++form) {
    ClockworkDemo demo;
    // Switches cycling off, so all timed frames show the same form, which the 7 s advance below
    // has had time to assemble.
    demo.select_form(form);
    demo.machine.advance(7.0);
    render::Buffer buffer(kSnapshotWidth, kSnapshotHeight);
    std::vector<double> samples;
    samples.reserve(kFrames - kWarmUp);
    for (int frame = 0; frame < kFrames; ++frame) {
      const render::Instant start = render::SystemClock().now();
      // The step is fixed at the interactive rate of 30 frames a second, so a slow frame does not
      // make the next one simulate more.
      if (!demo.paused) demo.machine.advance(1.0 / 30.0);
      buffer.swap_frames();
      render::Chunk chunk(buffer);
      if (auto drawn = demo.draw(chunk); !drawn) return std::unexpected(Error(drawn.error()));
      const std::chrono::duration<double, std::milli> elapsed = render::SystemClock().now() - start;
      // The first 10 frames run but are not counted, which leaves 60 samples per form.
      if (frame >= kWarmUp) samples.push_back(elapsed.count());
    }
    std::sort(samples.begin(), samples.end());
    double sum = 0.0;
    for (const double s : samples) sum += s;
    const double mean = sum / static_cast<double>(samples.size());
    // Relies on the sort above. For 60 samples the index is 57, the 58th smallest time.
    const double p95 = samples[samples.size() * 95 / 100];
    fmt::print("{:<18} mean {:6.2f} ms  p95 {:6.2f} ms\n", form_name(form), mean, p95);
  }
  fmt::print("144x44 Half-block; simulation + drawing + Canvas encoding, excluding terminal I/O.\n");
  std::fflush(stdout);
  return {};
}

}  // namespace

// Draws the demo as it stands without advancing it, so repeated calls show the same moment. The
// demo is not const because drawing refills its raster and canvas.
render::RenderResult<render::Buffer> render_frame(ClockworkDemo& demo, std::uint16_t width, std::uint16_t height) {
  render::Buffer buffer(width, height);
  render::Chunk chunk(buffer);
  if (auto drawn = demo.draw(chunk); !drawn) return std::unexpected(drawn.error());
  return buffer;
}

// Cells are read row by row, and each is placed by its own column and row: column 10 of row 2
// starts at x = 90, y = 36.
std::string snapshot_svg(const render::Buffer& buffer) {
  const int w = buffer.width();
  const int h = buffer.height();
  std::string out = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}">)"
      R"(<rect width="100%" height="100%" fill="#000"/>)"
      R"(<g font-family="DejaVu Sans Mono,monospace" font-size="14" xml:space="preserve">)",
      kCellWidth * w, kCellHeight * h);
  const auto cells = buffer.cells();
  for (int row = 0; row < h; ++row) {
    for (int column = 0; column < w; ++column) {
      const render::Cell& cell = cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(w) + column];
      // A skipped cell shifts nothing, because positions come from the loop counters and not from
      // a running offset.
      if (cell.is_occupied) continue;
      append_svg_cell(out, cell, kCellWidth * column, kCellHeight * row, kSvgCells);
    }
  }
  out += "</g></svg>\n";
  return out;
}

Result run_export(const std::vector<std::string>& args) {
  const bool single = args.size() == 1;
  if (single && (args[0] == "-h" || args[0] == "--help")) return print_help();
  if (single && args[0] == "--headless") return headless_journey();
  if (single && args[0] == "--benchmark") return benchmark();
  // The lower limit guarantees that the path save_snapshot reads exists. The upper one allows the
  // flag, the path and the three optional values.
  if (args.size() >= 2 && args.size() <= 5 && args[0] == "--snapshot") return save_snapshot(args);
  return std::unexpected(Error::invalid_input("unknown or incomplete arguments; use --help"));
}

}  // namespace vantok::playground::clockwork
