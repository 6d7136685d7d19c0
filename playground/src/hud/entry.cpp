// The `hud` subcommand: the HUD over the user's shell, or its headless check.

#include "hud/entry.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "hud/headless.hpp"
#include "hud/overlay.hpp"
#include "common/terminal.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/overlay/pty.hpp"

namespace vantok::playground::hud {
namespace {

std::expected<std::string, IoError> current_directory() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  if (error) return std::unexpected(IoError::from_os(error.value()));
  return path.string();
}

// The program the session runs; cd lines are quoted for it.
std::string session_program(const Options& options) {
  return options.command.empty() ? overlay::default_shell() : options.command.front();
}

Result run_live(Options options) {
  if (auto guard = require_interactive_terminal(); !guard) return guard;
  std::expected<std::string, IoError> root = current_directory();
  if (!root) return std::unexpected(Error(std::move(root.error())));
  auto [injection, injected] = render::make_channel<std::string>();
  HudOverlay hud(build_hud_runtime(HudState(std::move(*root), options.tab, std::move(options.todo)),
                                   std::move(injection), session_program(options), std::nullopt),
                 options.anchor);

  overlay::OverlayOptions session = overlay::OverlayOptions::defaults();
  session.learn_cluster_widths = true;
  session.learn_settings = true;
  session.alt_screen = options.alt_screen;
  session.restore = !options.no_restore;
  session.mouse_capture = true;
  // The session's frames and the box's steps read one clock.
  session.clock = hud.runtime().core().clock();
  const bool given_command = !options.command.empty();
  if (given_command) session = std::move(session).with_command(std::move(options.command));

  std::expected<std::uint32_t, IoError> code = overlay::OverlaySession::run(std::move(session), hud, std::move(injected));
  if (!code) return std::unexpected(Error(std::move(code.error())));
  // The session has put the terminal back; a failed command fails the program.
  if (given_command && *code != 0) {
    std::fflush(nullptr);
    std::exit(static_cast<int>(*code));
  }
  return {};
}

}  // namespace

Result run_hud(Options options) {
  if (!options.headless) return run_live(std::move(options));
  std::expected<std::string, IoError> root = current_directory();
  if (!root) return std::unexpected(Error(std::move(root.error())));
  return run_headless(options, std::move(*root), session_program(options));
}

}  // namespace vantok::playground::hud
