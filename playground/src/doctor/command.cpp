/*
 * Carries the doctor subcommand from arguments to output. Parsing comes first, so help and the
 * headless check return before the terminal is detected; otherwise one probed profile feeds either
 * the plain report or the lab. The lab loop moves a DoctorLab into an event loop and takes it back
 * afterwards. A protocol switch is a quit with a flag set: the old viewport is erased and a new
 * loop is built for the other raster, while pattern and clock live on in the lab.
 */
#include "doctor/command.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "doctor/headless.hpp"
#include "doctor/lab.hpp"
#include "doctor/patterns.hpp"
#include "doctor/probe.hpp"
#include "doctor/report.hpp"
#include "common/terminal.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/event_loop.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::playground::doctor {
namespace {

// Matching is exact and case-sensitive, so "Kitty" and the empty value of `--backend=` are both
// errors.
std::expected<render::RasterBackend, Error> backend_value(std::string_view value) {
  if (value == "auto") return render::RasterBackend::Auto;
  if (value == "kitty") return render::RasterBackend::Kitty;
  if (value == "sixel") return render::RasterBackend::Sixel;
  return std::unexpected(
      Error::message(fmt::format("Invalid --backend value '{}' (expected auto, kitty, or sixel)", value)));
}

Result print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  return {};
}

using render::RasterSupport;

bool is_kind(const std::optional<RasterSupport>& r, RasterSupport::Kind kind) { return r && r->kind == kind; }

// The raster the `--backend` argument asks for; an error before the terminal
// is touched when that protocol was not found.
std::expected<std::optional<RasterSupport>, Error> select_raster(const TerminalProfile& p, render::RasterBackend backend) {
  using Kind = RasterSupport::Kind;
  // Auto takes Kitty when both were found. The result may be empty, and the lab then shows help
  // text in its raster panel.
  if (backend == render::RasterBackend::Auto) return p.kitty_raster ? p.kitty_raster : p.sixel_raster;
  const bool kitty = backend == render::RasterBackend::Kitty;
  const auto& found = kitty ? p.kitty_raster : p.sixel_raster;
  if (found) return found;
  // The protocol can be missing from its own field and still be the preferred raster, which is
  // accepted too.
  if (is_kind(p.preferred_raster, kitty ? Kind::Kitty : Kind::Sixel)) return p.preferred_raster;
  return std::unexpected(Error::message(fmt::format(
      "Requested {} backend is not available on this terminal (detected: {}). Run `vantok doctor --plain` for details.",
      kitty ? "Kitty" : "Sixel", display_name(p.raster_status))));
}

// The protocol `b` switches to.
std::optional<RasterSupport> other_raster(const DoctorLab& lab) {
  const auto& p = lab.profile();
  if (is_kind(lab.selected(), RasterSupport::Kind::Kitty)) return p.sixel_raster;
  if (is_kind(lab.selected(), RasterSupport::Kind::Sixel)) return p.kitty_raster;
  if (p.kitty_raster) return p.kitty_raster;
  if (p.sixel_raster) return p.sixel_raster;
  return p.preferred_raster;
}

// Erases what the last viewport left on screen.
Result clear_after_switch(const DoctorLab& lab, std::uint16_t rows, const render::Terminal& terminal) {
  // The window may have been resized while the loop ran, so the size is asked again; the caller's
  // older value serves when that fails.
  if (auto size = terminal.size()) rows = size->height;
  std::optional<std::uint16_t> sixel_cell_height;
  if (is_kind(lab.selected(), RasterSupport::Kind::Sixel)) sixel_cell_height = lab.selected()->cell_pixels.height;
  const ClearPlan plan = plan_clearing(rows, lab.last_height(), sixel_cell_height);
  if (plan.lines == 0) return {};
  std::string bytes;
  {
    render::TerminalWriter out(bytes);
    // Many terminals erase with the current background colour, so attributes are reset before the
    // first erase.
    render::command::sgr_reset(out);
    // The plan stays within the terminal's rows.
    if (plan.below > 0) render::command::next_line(out, static_cast<std::uint16_t>(plan.below));
    render::command::move_to_column(out, 0);
    // Works from the bottom up and skips the last move, so the cursor ends on the topmost erased
    // row: 3 lines mean 3 erases and 2 moves.
    for (std::uint32_t i = 0; i < plan.lines; ++i) {
      render::command::erase_line(out);
      if (i + 1 < plan.lines) render::command::previous_line(out, 1);
    }
  }
  std::fflush(stdout);
  if (auto written = terminal.write(bytes); !written) return std::unexpected(std::move(written.error()));
  return {};
}

// Shared by the lab loop and the start questions in run_doctor, so both rest on the same settings.
// The row count is kept between 1 and 28: 0 becomes 1, 20 stays, 50 becomes 28. Without a raster
// the request carries empty capabilities.
render::RenderBuilder lab_builder(std::uint16_t columns, std::uint16_t rows, const std::optional<RasterSupport>& raster) {
  render::RenderBuilder b;
  b.inline_mode(true)
      .pos(0, 0)
      .size(columns, rows == 0 ? 1 : std::min<std::uint16_t>(rows, 28))
      .inline_height(28)
      .fps(DoctorLab::FPS)
      .max_events(256)
      .exit_key(render::KeyCombination{render::KeyCode::Kind::Esc, {}})
      .raw_mode(true)
      .alt_screen(false)
      .mouse_capture(false)
      .hide_cursor(true)
      .focus_events(false)
      .keyboard_enhancement(false)
      .quit_keys({.exit_key = std::nullopt, .application = is_lab_quit_key})
      .clear(false)
      .raster_request(raster ? render::RasterRequest::inline_session(*raster)
                             : render::RasterRequest::explicit_output(render::RasterCapabilities{}));
  return b;
}

Result run_lab(const TerminalProfile& profile, render::RasterBackend backend) {
  auto selected = select_raster(profile, backend);
  if (!selected) return std::unexpected(std::move(selected.error()));
  DoctorLab lab(profile, *selected);
  const render::Terminal terminal = render::Terminal::standard();
  while (true) {
    auto size = terminal.size();
    if (!size) return std::unexpected(std::move(size.error()));
    const std::uint16_t rows = size->height;
    // The lab is moved into the loop and must not be used until it is assigned back below; on an
    // error the function returns without it.
    auto loop = lab_builder(size->width, rows, lab.selected()).build_event_loop(std::move(lab));
    loop.set_viewport_lines(rows == 0 ? 1 : std::min(rows, DoctorLab::VIEWPORT_ROWS));
    auto ran = std::move(loop).run();
    if (!ran) return std::unexpected(std::move(ran.error()));
    lab = std::move(*ran);
    if (!lab.switch_requested()) return print("\n");
    // Erasing must come before restart_with: it depends on the raster that was on screen, and
    // restart_with replaces that selection.
    if (auto cleared = clear_after_switch(lab, rows, terminal); !cleared) return cleared;
    lab.restart_with(other_raster(lab));
  }
}

}  // namespace

// Counts the rows to erase from the lab's last height plus the rows a Sixel image may spill into.
// With no rows, or a last height of 0, the plan is empty.
ClearPlan plan_clearing(std::uint16_t rows, std::uint16_t last_height, std::optional<std::uint16_t> sixel_cell_height) {
  if (rows == 0 || last_height == 0) return {};
  // A Sixel image covers whole six-pixel bands, so it may reach into the
  // rows below a cell height that is not a multiple of six.
  std::uint32_t extra = 0;
  if (sixel_cell_height) {
    const std::uint32_t c = *sixel_cell_height;
    const std::uint32_t step = std::max<std::uint32_t>(c, 1);
    // Overhang in rows, rounded up. A cell height of 20 gives (6 - 2) % 6 = 4 pixels, and (4 + 19)
    // / 20 is 1 row; a height of 18 gives 0. `step` keeps a height of 0 from dividing by zero.
    extra = ((6 - c % 6) % 6 + step - 1) / step;
  }
  // Leaves `extra` rows free where possible but keeps at least one line. With 24 rows, height 24
  // and extra 1, n is 23 and below 1, so 24 lines are erased; with one row, n is 1 and below 0. As
  // n is at most `rows`, the subtraction cannot wrap.
  const std::uint32_t n = std::min<std::uint32_t>(last_height, std::max<std::uint32_t>(1, rows > extra ? rows - extra : 0));
  const std::uint32_t below = std::min<std::uint32_t>(extra, rows - n);
  return {below, std::min<std::uint32_t>(rows, n + below)};
}

// When --backend is repeated the last one wins. Parsing goes on after --help, so a bad option
// later in the list is still an error.
std::expected<DoctorArgs, Error> parse_doctor_args(const std::vector<std::string>& args) {
  DoctorArgs out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      out.help = true;
    } else if (a == "--plain") {
      out.plain = true;
    } else if (a == "--headless") {
      out.headless = true;
    } else if (a == "--backend") {
      if (i + 1 == args.size()) {
        return std::unexpected(Error::message("Missing value for --backend (expected auto, kitty, or sixel)"));
      }
      // Takes the next argument whatever it looks like, so `--backend --plain` fails as an invalid
      // value.
      auto backend = backend_value(args[++i]);
      if (!backend) return std::unexpected(std::move(backend.error()));
      out.backend = *backend;
    } else if (a.starts_with("--backend=")) {
      auto backend = backend_value(std::string_view(a).substr(10));
      if (!backend) return std::unexpected(std::move(backend.error()));
      out.backend = *backend;
    } else {
      return std::unexpected(
          Error::message(fmt::format("Unknown option '{}'. Run `vantok doctor --help` for usage.", a)));
    }
  }
  return out;
}

std::string doctor_usage() {
  return "VANTOK DOCTOR — Terminal graphics probe & multi-backend lab\n"
         "\n"
         "Usage: vantok doctor [--plain | --headless] [--backend <auto|kitty|sixel>]\n"
         "\n"
         "--plain                 Print a plain-text capability & quirk report (ideal for bug reports)\n"
         "--headless              Verify rendering across all patterns without a TTY\n"
         "--backend <protocol>    Select native raster backend: auto (default), kitty, or sixel\n"
         "\n"
         "Interactive keys: 1-4 / ←→ switch pattern · b switch Kitty/Sixel · Space pause · q / Esc quit\n";
}

Result run_doctor(const std::vector<std::string>& args) {
  auto parsed = parse_doctor_args(args);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  // Help wins over --headless, and --headless over --plain; the first two return before any
  // terminal detection here.
  if (parsed->help) return print(doctor_usage());
  if (parsed->headless) return run_headless_check();
  TerminalProfile detected = TerminalProfile::detect();
  // Without terminals on both sides there is nothing to draw the lab on, and
  // a dumb terminal cannot show it either: both get the plain report.
  const bool interactive = is_interactive_terminal(detected.term);
  // The lab's start questions go with the probe.
  const render::StartQueries start =
      parsed->plain || !interactive ? render::StartQueries{} : lab_builder(1, 1, std::nullopt).start_queries();
  const TerminalProfile profile =
      probe_terminal_profile(std::move(detected), interactive, GraphicsProbes::system(start));
  if (parsed->plain || !interactive) return print(doctor_report(profile));
  return run_lab(profile, parsed->backend);
}

}  // namespace vantok::playground::doctor
