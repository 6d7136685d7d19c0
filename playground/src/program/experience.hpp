#pragma once
// One experience of the program: its subcommand, its entry, what the doctor
// says of it and, when it is on the launcher, its card. The table of them is
// experience_table.hpp.

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>

#include "common/error.hpp"
#include "common/required.hpp"
#include "launcher/card.hpp"
#include "program/parser.hpp"

namespace vantok::playground {

// The exit status of a successful run, or the error main reports.
using Outcome = std::expected<int, Error>;

inline Outcome status_of(Result r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return 0;
}

// What an experience needs of the terminal, in the order the doctor lists
// them.
enum class Graphics : std::uint8_t {
  Cells,           // text cells: any True Color terminal
  KittyOrSixel,    // Kitty or Sixel images
  CellsAndImages,  // cells anywhere, and Kitty or Sixel images beside them where the terminal has them
};

// How the doctor reports an experience's readiness.
struct Readiness {
  Graphics needs = Graphics::Cells;
  std::string_view drawn_with;  // what it draws, in the report's line
  bool suggested = false;       // named in the lab's "try:" hint
};

struct Experience {
  std::string_view name;   // the subcommand
  std::string_view alias = {};  // another name of it; empty for none
  std::string_view about;  // its line in `vantok --help`
  // Declares the subcommand's arguments.
  Required<void(cli::Command& command)> arguments;
  // Reads the subcommand's arguments and runs the experience.
  Required<Outcome(const cli::Matches& matches)> entry;
  std::optional<Readiness> readiness = std::nullopt;  // none keeps it out of the doctor's lists
  std::optional<launcher::Card> card = std::nullopt;  // none keeps it off the launcher

  // The shorter of its names (the name on a tie): the one the doctor tells to type.
  constexpr std::string_view command() const {
    return !alias.empty() && alias.size() < name.size() ? alias : name;
  }
  constexpr bool needs_images() const { return readiness && readiness->needs == Graphics::KittyOrSixel; }
  // A card's warning about images comes from the readiness, so a card needs one.
  constexpr bool complete() const {
    return !name.empty() && !about.empty() && (!readiness || !readiness->drawn_with.empty()) &&
           (!card || (readiness && card->complete()));
  }
};

// The entry of an experience that takes its arguments unparsed.
template <auto run>
Outcome pass_through_entry(const cli::Matches& matches) {
  return status_of(run(matches.get_many("args")));
}

}  // namespace vantok::playground
