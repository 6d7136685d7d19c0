#pragma once
// One experience of the program: its subcommand, its entry and, when it is
// on the launcher, its card. The table of them is experience_table.hpp.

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

struct Experience {
  std::string_view name;   // the subcommand
  std::string_view alias = {};  // another name of it; empty for none
  std::string_view about;  // its line in `vantok --help`
  // Declares the subcommand's arguments.
  Required<void(cli::Command& command)> arguments;
  // Reads the subcommand's arguments and runs the experience.
  Required<Outcome(const cli::Matches& matches)> entry;
  std::optional<launcher::Card> card = std::nullopt;  // none keeps it off the launcher

  constexpr bool complete() const {
    return !name.empty() && !about.empty() && (!card || card->complete());
  }
};

// The entry of an experience that takes its arguments unparsed.
template <auto run>
Outcome pass_through_entry(const cli::Matches& matches) {
  return status_of(run(matches.get_many("args")));
}

}  // namespace vantok::playground
