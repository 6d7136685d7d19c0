// The `hud` subcommand: the HUD over the user's shell, or its headless check.

#include <filesystem>
#include <system_error>

#include "experiences.hpp"
#include "hud/headless.hpp"
#include "terminal.hpp"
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
  // Refused before the terminal is touched.
  if (session_program(options).empty()) {
    return std::unexpected(Error(IoError(IoError::Kind::InvalidInput, "empty program path")));
  }
  std::expected<std::string, IoError> root = current_directory();
  if (!root) return std::unexpected(Error(std::move(root.error())));
  return std::unexpected(Error::message("the hud experience is not built yet"));
}

}  // namespace

Result run_hud(Options options) {
  if (!options.headless) return run_live(std::move(options));
  std::expected<std::string, IoError> root = current_directory();
  if (!root) return std::unexpected(Error(std::move(root.error())));
  return run_headless(options, std::move(*root), session_program(options));
}

}  // namespace vantok::playground::hud
