#pragma once
// The program's command line: the definition of `vantok` with its nine
// subcommands, and the parsed result main dispatches on.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "program/parser.hpp"
#include "hud/options.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "wavelorn_pet/options.hpp"

namespace vantok::playground {

inline constexpr std::string_view kVersion = "0.1.9";

struct ExperienceCommand {
  // The pass-through subcommands carry every argument after their name.
  struct Voxel { std::vector<std::string> args; };
  struct Clockwork { std::vector<std::string> args; };
  struct Desk { std::vector<std::string> args; };
  struct Hud { hud::Options options; };
  struct Pet {
    wavelorn_pet::PetCharacter character;
    wavelorn_pet::Options options;
  };
  struct Watch { std::string source; };
  struct FunctionPlotter { std::vector<std::string> args; };
  struct Jellyfish { std::vector<std::string> args; };
  struct Doctor { std::vector<std::string> args; };

  std::variant<Voxel, Clockwork, Desk, Hud, Pet, Watch, FunctionPlotter, Jellyfish, Doctor> value;
};

struct Args {
  std::optional<ExperienceCommand> command;
};

cli::Command build_command();
cli::Command declare_subcommands(cli::Command command);

// The value parser of the pet's `--backend`: exact, case-sensitive.
std::expected<render::RasterBackend, std::string> parse_backend(std::string_view text);

// Reads a successful parse of `build_command` into `Args`.
Args read_args(const cli::Matches& matches);

}  // namespace vantok::playground
