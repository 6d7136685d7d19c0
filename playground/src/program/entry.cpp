#include "program/entry.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "hud/entry.hpp"
#include "launcher/entry.hpp"
#include "program/command_line.hpp"
#include "program/language.hpp"
#include "common/output_file.hpp"
#include "common/terminal.hpp"
#include "wavelorn_pet/commands/pack.hpp"
#include "wavelorn_pet/feature_set.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/render/posix_io.hpp"
#include "wavelorn_pet/pet_run.hpp"

namespace vantok::playground {
namespace {

namespace pet = wavelorn_pet;

// The pet path: checks, the pack, then the pet over the shell. A COMMAND's
// non-zero exit code becomes the process's.
Outcome run_pet(const pet::Options& options) {
  if (auto guard = require_interactive_terminal(); !guard) return std::unexpected(std::move(guard.error()));
  const bool chinese = resolve_language(options.lang);
  if (!options.command.empty() && options.command.front().empty()) {
    return std::unexpected(Error::invalid_input(chinese ? "程序路径为空" : "program path is empty"));
  }
  pet::FeatureSet features = pet::feature_set(options);
  const bool pack_needed = options.command.empty() && (features.contains(pet::PetFeature::Speech) ||
                                                       features.contains(pet::PetFeature::CommandReactions));
  pet::Pack pack;
  if (options.commands || pack_needed) {
    auto loaded = pet::Pack::load(chinese, options.commands);
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    pack = std::move(*loaded);
  }
  auto code = pet::run_pet_session(options, std::move(features), chinese, std::move(pack));
  if (!code) return std::unexpected(std::move(code.error()));
  return static_cast<int>(*code);
}

// The program's last message, on standard error. Nothing on the way out may
// throw: a full, closed or hung-up stderr loses the message, and the caller's
// status stays what it was (1 for an error).
void last_word(std::string_view text) noexcept { (void)render::write_best_effort(STDERR_FILENO, text); }

// What went to standard output through stdio must have arrived: a help or a
// "Saved" line lost to a full or closed output fails the program.
std::optional<IoError> standard_output_lost() {
  errno = 0;
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return std::nullopt;
  // A write that failed before (the experience's own flush) left no cause.
  if (errno == 0) return IoError(IoError::Kind::Other, "standard output could not be written");
  return file_error("standard output", errno);
}

Outcome run_no_command() {
  if (stdio_are_terminals()) return status_of(launcher::run_launcher());
  const std::string help = cli::render_help(build_command(), "vantok", false);
  if (std::fwrite(help.data(), 1, help.size(), stdout) != help.size() || std::fflush(stdout) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  return 0;
}

Outcome dispatch(const Args& args) {
  if (!args.experience) return run_no_command();
  return args.experience->entry(*args.matches);
}

}  // namespace

Outcome run_hud_command(const cli::Matches& matches) { return status_of(hud::run_hud(read_hud(matches))); }

Outcome run_pet_command(const cli::Matches& matches) { return run_pet(read_pet(matches).options); }

// The video player is not built; the subcommand stays so that its help and
// its refusal say so.
Outcome run_watch_command(const cli::Matches&) {
  if (auto guard = require_interactive_terminal(); !guard) return std::unexpected(std::move(guard.error()));
  return std::unexpected(IoError(IoError::Kind::Unsupported, "the watch prototype is not part of this build"));
}

int run_main(std::span<const std::string> args) {
  auto parsed = cli::parse(build_command(), args);
  if (auto* exit = std::get_if<cli::Exit>(&parsed)) {
    std::fflush(stdout);
    // Help that could not be written is a failure; a usage error stays one.
    const bool written = render::write_best_effort(exit->to_stderr ? STDERR_FILENO : STDOUT_FILENO, exit->text);
    return written || exit->status != 0 ? exit->status : 1;
  }
  Outcome outcome = dispatch(read_args(std::get<cli::Matches>(parsed)));
  if (auto lost = standard_output_lost(); lost && outcome) outcome = std::unexpected(Error(std::move(*lost)));
  if (!outcome) {
    last_word(fmt::format("Error: {}\n", outcome.error().debug()));
    return 1;
  }
  return *outcome;
}

int exit_status_of(const std::function<int()>& body) {
  try {
    return body();
  } catch (const vantok::Panic& stop) {
    // Whatever took over the terminal has restored it while unwinding.
    std::fflush(stdout);
    last_word(stop.what());
    last_word("\n");
    return 101;
  } catch (const std::bad_alloc&) {
    // As with a stop: the terminal was restored while unwinding.
    std::fflush(stdout);
    last_word("Error: \"out of memory\"\n");
    return 1;
  } catch (const std::system_error& failed) {
    // An experience's own line on standard output (fmt throws when the
    // output is full or gone), unwound like a stop.
    std::fflush(stdout);
    last_word(fmt::format("Error: {}\n", Error(IoError::from_os(failed.code().value())).debug()));
    return 1;
  }
}

}  // namespace vantok::playground
