#pragma once
// The program's command line: the definition of `vantok` with a subcommand
// for each experience of the table, and the parsed result main dispatches on.

#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "program/parser.hpp"
#include "hud/options.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "wavelorn_pet/options.hpp"

namespace vantok::playground {

inline constexpr std::string_view kVersion = "0.1.9";

struct Experience;

// The experience a parse chose, with what its subcommand was given; none
// when no subcommand was.
struct Args {
  const Experience* experience = nullptr;
  std::shared_ptr<const cli::Matches> matches;
};

cli::Command build_command();
cli::Command declare_subcommands(cli::Command command);

// The value parser of the pet's `--backend`: exact, case-sensitive.
std::expected<render::RasterBackend, std::string> parse_backend(std::string_view text);

// Reads a successful parse of `build_command` into `Args`.
Args read_args(const cli::Matches& matches);

// What the subcommands take: every argument unparsed, or the options of
// the HUD, the pet and the video player.
void pass_through_arguments(cli::Command& command);
void hud_arguments(cli::Command& command);
void pet_arguments(cli::Command& command);
void watch_arguments(cli::Command& command);

struct PetCommand {
  wavelorn_pet::PetCharacter character;
  wavelorn_pet::Options options;
};

// The parsed options of the `hud` and `pet` subcommands.
hud::Options read_hud(const cli::Matches& matches);
PetCommand read_pet(const cli::Matches& matches);

}  // namespace vantok::playground
