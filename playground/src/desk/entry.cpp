// The `desk` subcommand: help, the headless check, the snapshot, and the
// interactive desk in the terminal, fullscreen or inline.

#include "desk/entry.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include <fmt/format.h>

#include "desk/app.hpp"
#include "desk/snapshot.hpp"
#include "desk/verify/verify.hpp"
#include "common/terminal.hpp"
#include "vantok/render/terminal.hpp"

namespace vantok::playground::desk {
namespace {

using Args = std::vector<std::string>;

// The key lines repeat what desk_builder binds, and the page names repeat the ids in kPages, so a
// change there needs one here.
constexpr std::string_view kHelp =
    "Nimbra Desk · an interactive vantok desktop workspace\n"
    "\n"
    "  --inline           render in the normal terminal\n"
    "  --reduced-motion   start with decorative motion disabled\n"
    "  --headless         verify real interactions without a TTY\n"
    "  --snapshot FILE    export a deterministic 120x44 SVG frame\n"
    "  --page PAGE        desk (default) / overview / flows / motion / notes\n"
    "\n"
    "F1 / Ctrl+K commands · F2 palette · F3 motion · F4 next page · F5 floating desk\n"
    "Window title: arrows move · Shift+arrows resize · Enter fold · Delete close\n"
    "Tab / Shift+Tab focus · Esc close / exit · Ctrl+C exit\n";

constexpr std::string_view kVerdict =
    "Nimbra desk verified: navigation, mouse, flows, modals, autosave, effects, floating windows, 3D scenes, themes "
    "and resize.";

// The desk's own options: never taken as the snapshot's file name.
constexpr std::array<std::string_view, 4> kOptions{"--page", "--inline", "--reduced-motion", "--snapshot"};

Result fail(std::string_view message) { return std::unexpected(Error::message(std::string(message))); }

bool has(const Args& args, std::string_view option) { return std::ranges::find(args, option) != args.end(); }

// The argument after the first `option`; none when the option is last. Only
// asked of options that are present.
std::optional<std::string> value_of(const Args& args, std::string_view option) {
  const auto it = std::ranges::find(args, option);
  // The end test must come first, since std::next on the end iterator is undefined. The following
  // argument is returned whatever it looks like, so callers check it themselves.
  if (it == args.end() || std::next(it) == args.end()) return std::nullopt;
  return *std::next(it);
}

// The page of the first "--page", or the error it earns.
std::expected<std::optional<std::string>, Error> page_option(const Args& args) {
  // Three outcomes share this return type: an error, a known page, or an empty optional when the
  // option is absent, which lets each caller choose its own default.
  if (!has(args, "--page")) return std::optional<std::string>();
  std::optional<std::string> page = value_of(args, "--page");
  if (!page) return std::unexpected(Error::message("--page needs a page name"));
  // This also catches a missing name followed by another option: "--page --inline" yields
  // "--inline", which is not a page.
  if (!page_position(*page)) {
    return std::unexpected(Error::message("Unknown page; use desk, overview, flows, motion or notes"));
  }
  return page;
}

Result snapshot(const Args& args, DeskApp app, const std::optional<std::string>& page) {
  if (page) {
    app.page = *page;
    // The viewport here is still the default 120 by 44, the same size save_desk_snapshot renders
    // at, so the windows are fitted to the frame that will be drawn.
    if (app.page == "desk") app.desk.enable(app.viewport.width, app.viewport.height);
  }
  const std::optional<std::string> path = value_of(args, "--snapshot");
  // Without the kOptions test, "--snapshot --inline" would write a file named "--inline".
  if (!path || std::ranges::find(kOptions, *path) != kOptions.end()) return fail("--snapshot needs a file path");
  return save_desk_snapshot(*path, std::move(app));
}

Result run_interactive(const Args& args, DeskApp app, const std::optional<std::string>& page) {
  // The guard comes before any other step, so redirected streams give an error before the runtime
  // is built.
  if (Result guard = require_interactive_terminal(); !guard) return guard;
  // If the size can't be read, the default viewport stands. Clamping here matters for the other
  // pages too, because enable below runs only for the desk page while the windows can float over
  // every page.
  if (const auto size = render::Terminal::standard().window_size()) {
    app.viewport = {size->columns, size->rows};
    app.desk.clamp_windows(size->columns, size->rows);
  }
  app.page = page.value_or("desk");
  if (app.page == "desk") app.desk.enable(app.viewport.width, app.viewport.height);
  // Inline mode has to be set on the builder, before build_desk consumes it.
  auto ran = build_desk(desk_builder(std::move(app)).inline_mode(has(args, "--inline"))).run();
  // The runtime reports its own error type, which is wrapped here into the one main expects.
  if (!ran) return std::unexpected(Error(std::move(ran.error())));
  return {};
}

}  // namespace

Result run_desk(const std::vector<std::string>& args) {
  // The order of the tests is the precedence: help wins over everything, then the headless check,
  // then the snapshot, then the interactive run. Help and the headless check return before --page
  // is looked at, so a bad page name doesn't stop them.
  if (has(args, "-h") || has(args, "--help")) {
    fmt::print("{}", kHelp);
    std::fflush(stdout);
    return {};
  }
  if (has(args, "--headless")) {
    if (Result verified = verify_desk_pages(); !verified) return verified;
    fmt::print("{}\n", kVerdict);
    std::fflush(stdout);
    return {};
  }
  DeskApp app = desk_demo_data();
  app.quiet = has(args, "--reduced-motion");
  // The page is checked ahead of both remaining modes, so a wrong name fails before a file is
  // written or the terminal is taken over.
  auto page = page_option(args);
  if (!page) return std::unexpected(std::move(page.error()));
  if (has(args, "--snapshot")) return snapshot(args, std::move(app), *page);
  return run_interactive(args, std::move(app), *page);
}

}  // namespace vantok::playground::desk
