/*
 * Turns a card and variant into the child's arguments, taken from the card's launch function or,
 * without one, just the experience's name. The display line is built from those same arguments, so
 * the two can't drift apart.
 */
#include "launcher/launch_plan.hpp"

#include "launcher/catalog.hpp"

namespace vantok::playground::launcher {

std::string command_line(const std::vector<std::string>& args) {
  std::string line = "vantok";
  for (const std::string& arg : args) {
    line += ' ';
    // For example, the arguments "run" and "a b" become: vantok run 'a b'.
    if (arg.find_first_of(" ;(*") != std::string::npos) {
      line += '\'';
      line += arg;
      line += '\'';
    } else {
      line += arg;
    }
  }
  return line;
}

LaunchPlan launch_plan(std::uint8_t kind, std::uint64_t variant) {
  const Card& card = catalog_entry(kind);
  std::vector<std::string> args = card.launch ? card.launch(card, card.variant_of(variant)) : std::vector{std::string(card_experience(kind).name)};
  LaunchPlan plan{std::move(args), {}, static_cast<std::uint8_t>(kind % kKindCount)};
  plan.command_line = command_line(plan.args);
  return plan;
}

}  // namespace vantok::playground::launcher
