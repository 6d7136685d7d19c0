// The `clockwork` subcommand: the full-screen run, optionally starting on
// one form, and every other argument list handed to the exports.

#include "clockwork/entry.hpp"

#include <fmt/format.h>

#include "clockwork/demo.hpp"
#include "clockwork/export.hpp"
#include "common/number_arg.hpp"
#include "common/terminal.hpp"
#include "vantok/render/cell_output.hpp"
#include "vantok/render/event_loop.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::playground::clockwork {
namespace {

// Takes the demo by value and moves it into the event loop, which owns it for the whole run.
Result run_interactive(ClockworkDemo demo) {
  // Checked first, so that a run without an interactive terminal fails before any screen mode is
  // requested.
  if (Result guard = require_interactive_terminal(); !guard) return guard;
  demo.monochrome = !render::colors_enabled();
  auto size = render::Terminal::standard().window_size();
  if (!size) return std::unexpected(Error(std::move(size.error())));
  render::RenderBuilder builder;
  builder.size(size->columns, size->rows)
      .inline_mode(false)
      .clear(true)
      .alt_screen(true)
      .fps(30)
      .max_events(256)
      .raw_mode(true)
      .mouse_capture(true)
      .hide_cursor(true);
  auto ran = builder.build_event_loop(std::move(demo)).run();
  if (!ran) return std::unexpected(Error(std::move(ran.error())));
  return {};
}

}  // namespace

// No arguments start on the default, cycling demo, and "--form 2" starts on index 1 with cycling
// off. A "--form" with no value or with extra ones does not match here and is turned down by
// run_export as unknown arguments.
Result run_clockwork(const std::vector<std::string>& args) {
  if (args.empty()) return run_interactive(ClockworkDemo());
  if (args.size() == 2 && args[0] == "--form") {
    auto form = parse_unsigned_arg(args[1]);
    if (!form) return std::unexpected(Error::invalid_input("form must be 1, 2, or 3 (walker, ornithopter, flower)"));
    // The range is tested before 1 is subtracted, since a form of 0 has no index below it.
    if (*form < 1 || *form > 3) return std::unexpected(Error::invalid_input("form must be 1, 2, or 3"));
    ClockworkDemo demo;
    demo.select_form(*form - 1);
    return run_interactive(std::move(demo));
  }
  return run_export(args);
}

}  // namespace vantok::playground::clockwork
