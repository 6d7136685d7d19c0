// The launcher: the start screen shown when no subcommand is given.

#include "launcher/entry.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "doctor/probe.hpp"
#include "launcher/child_process.hpp"
#include "launcher/launcher_app.hpp"
#include "common/terminal.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/event_loop.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::playground::launcher {
namespace {

// Upper bound on the height asked of the builder; a 50-row terminal gives 26, a 10-row one gives
// 10.
constexpr std::uint16_t kMaxInlineRows = 26;
// Height the viewport starts with, capped apart from the builder's: the same 50-row terminal
// starts at 24.
constexpr std::uint16_t kFirstViewportRows = 24;

// Flushes as well as writes: the child shares this terminal, and bytes left in stdio's buffer
// would come out after its output. The error is taken right after the failing call, before another
// call can replace it.
Result write_out(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    return std::unexpected(Error(IoError::last_os_error()));
  }
  return {};
}

// Erases the viewport bottom-up and leaves the cursor at its top-left cell.
std::string erase_viewport(std::uint16_t rows) {
  std::string bytes;
  {
    render::TerminalWriter out(bytes);
    render::command::sgr_reset(out);
    render::command::carriage_return(out);
    render::command::move_to_column(out, 0);
    // The cursor has to be on the viewport's last row. Moving up before each row but the first
    // makes 3 rows take two moves, which ends on the top row; 0 rows erase nothing.
    for (std::uint16_t i = 0; i < rows; ++i) {
      if (i > 0) render::command::previous_line(out, 1);
      render::command::erase_line(out);
    }
    render::command::move_to_column(out, 0);
  }
  return bytes;
}

// Keeps the value within the 0 to 3 that LauncherApp documents. The cast relies on the order of
// RasterStatus, so reordering that enum changes what the app believes about the terminal.
std::uint8_t support_value(doctor::RasterStatus status) {
  return std::min<std::uint8_t>(static_cast<std::uint8_t>(status), 3);
}

}  // namespace

Result run_launcher() {
  if (Result guard = require_interactive_terminal(); !guard) return guard;
  auto size = render::Terminal::standard().window_size();
  if (!size) return std::unexpected(Error(std::move(size.error())));
  const std::uint16_t rows = size->rows;

  render::RenderBuilder builder;
  // exit_key is empty and quit_keys uses is_quit_key, the predicate handle_key also asks, so loop
  // and app agree on which keys end the launcher. A terminal reporting 0 rows is treated as having
  // 1.
  builder.size(size->columns, rows == 0 ? 1 : std::min(rows, kMaxInlineRows))
      .pos(0, 0)
      .inline_mode(true)
      .inline_height(kMaxInlineRows)
      .alt_screen(false)
      .clear(false)
      .fps(30)
      .max_events(256)
      .exit_key(std::nullopt)
      .raw_mode(true)
      .mouse_capture(true)
      .keyboard_enhancement(true)
      .hide_cursor(true)
      .quit_keys({.exit_key = std::nullopt, .application = is_quit_key});
  // The header's probe asks the loop's start questions along: one round trip.
  const doctor::TerminalProfile profile =
      doctor::probe_graphics_support(std::chrono::milliseconds(120), builder.start_queries());

  LauncherApp app(support_value(profile.raster_status), ScenePreviews::create());
  auto loop = builder.build_event_loop(std::move(app));
  loop.set_viewport_lines(rows == 0 ? 1 : std::min(rows, kFirstViewportRows));
  std::vector<std::string> args;
  std::uint16_t erase = 0;
  {
    auto ran = std::move(loop).run();
    if (!ran) return std::unexpected(Error(std::move(ran.error())));
    // The app (and its preview world) is gone before a child starts.
    const LauncherApp finished = std::move(*ran);
    // Also taken when the loop ends with the request still pending; a child starts only from a
    // Launch that carries a plan.
    if (finished.request.kind != LaunchRequest::Kind::Launch || !finished.request.plan) {
      // The last frame stays above the new prompt.
      return write_out(std::string(render::command::SGR_RESET) + "\r\n");
    }
    args = finished.request.plan->args;
    erase = finished.viewport_rows;
  }
  // The window may have shrunk since the last frame: 24 drawn rows in a window now 10 high erase
  // 10. If the size can't be read, the drawn height stands.
  if (auto now = render::Terminal::standard().window_size()) erase = std::min(erase, now->rows);
  if (Result erased = write_out(erase_viewport(erase)); !erased) return erased;
  // Comes back only for status 0 or an error; any other status of the child ends the process
  // inside this call.
  return run_experience_child(args);
}

}  // namespace vantok::playground::launcher
