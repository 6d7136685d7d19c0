// The `jellyfish` subcommand: inline playback below the prompt, and every
// argument list handed to the exports.

#include "jellyfish/entry.hpp"

#include <algorithm>
#include <cstdio>

#include "jellyfish/app.hpp"
#include "jellyfish/export.hpp"
#include "common/terminal.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/event_loop.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::playground::jellyfish {

// Any argument selects the exports, which need no terminal. Without arguments the aquarium plays
// until a quit key, and a failed terminal check, size query or run is returned as the error.
Result run_jellyfish(const std::vector<std::string>& args) {
  if (!args.empty()) return run_jellyfish_export(args);
  if (Result guard = require_interactive_terminal(); !guard) return guard;
  auto size = render::Terminal::standard().window_size();
  if (!size) return std::unexpected(Error(std::move(size.error())));
  constexpr std::uint16_t kMaxRows = 28;
  render::RenderBuilder builder;
  // A terminal lower than kMaxRows limits the height to its own rows; the width is the terminal's.
  builder.size(size->columns, std::min(size->rows, kMaxRows))
      .inline_mode(true)
      .inline_height(kMaxRows)
      .clear(false)
      .alt_screen(false)
      .fps(30)
      .max_events(256)
      .raw_mode(true)
      .hide_cursor(true)
      .mouse_capture(false)
      .quit_keys({.exit_key = std::nullopt, .application = is_quit_key});
  JellyfishApp app;
  // Set before the app is moved into the event loop, after which this variable no longer holds the
  // running one.
  app.monochrome = !render::colors_enabled();
  auto ran = builder.build_event_loop(std::move(app)).run();
  if (!ran) return std::unexpected(Error(std::move(ran.error())));
  // The prompt comes back on a fresh line.
  std::fputs("\n", stdout);
  // Pushes the newline out before control returns to the caller.
  std::fflush(stdout);
  return {};
}

}  // namespace vantok::playground::jellyfish
