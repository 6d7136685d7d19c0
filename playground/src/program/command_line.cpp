/*
 * Turns the experience table into the parser's command definition, and a finished parse back into
 * typed options. The first half declares arguments on a Command; the second half reads the same
 * argument ids out of the Matches, so an id string must be spelled alike in both places. The
 * readers dereference parsed values without a test, relying on the checks and defaults declared
 * here, so they may run only on matches of the corresponding subcommand.
 */
#include "program/command_line.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "program/experience_table.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::playground {
namespace {

using cli::Arg;
using cli::Command;
namespace pet = wavelorn_pet;

constexpr std::string_view kCommandHelp = "Program and arguments to run in the PTY instead of an interactive shell";

// A value enumeration's names and help texts, as the parser lists them.
template <class E, std::size_t N>
std::vector<cli::PossibleValue> possible_values(const std::array<EnumValue<E>, N>& table) {
  // Copies each name and help text into owned strings and keeps the table's order.
  std::vector<cli::PossibleValue> out;
  for (const auto& v : table) out.push_back({std::string(v.name), std::string(v.help)});
  return out;
}

}  // namespace

// With the help flag off, `--help` after the subcommand is left among the trailing arguments for
// the experience to interpret. The id "args" is the one pass_through_entry reads.
void pass_through_arguments(Command& c) { c.arg(Arg::positional("args", "ARGS").trailing()).no_help_flag(); }

// The defaults must be names found in kHudTabs and kHudAnchors, because read_hud looks them up
// there and dereferences the result. COMMAND counts only after the separator, which keeps its own
// options apart from the HUD's.
void hud_arguments(Command& c) {
  c.arg(Arg::option("tab", "tab", "TAB", "Initial active tab in the floating HUD")
            .possible_values(possible_values(hud::kHudTabs))
            .default_value("files"))
      .arg(Arg::option("anchor", "anchor", "ANCHOR",
                       "Corner where the HUD floats initially (drag the title bar to move it)")
               .possible_values(possible_values(hud::kHudAnchors))
               .default_value("top-right"))
      .arg(Arg::option("todo", "todo", "TASK", "Custom checklist items for the Tasks tab (repeatable)").repeated())
      .arg(Arg::flag("alt_screen", "alt-screen", "Run on the terminal's alternate screen"))
      .arg(Arg::flag("no_restore", "no-restore", "Skip caching and restoring shell text covered by the HUD"))
      .arg(Arg::flag("headless", "headless", "Verify HUD layout, widgets, and shell hooks without a TTY"))
      .arg(Arg::positional("command", "COMMAND", std::string(kCommandHelp)).after_separator().raw())
      .after_help("Press Ctrl+] or end the shell (type exit) to leave; a COMMAND ends the HUD when it exits.");
}

void pet_arguments(Command& c) {
  c.arg(Arg::positional("character", "CHARACTER")
            .possible_values(possible_values(pet::kPetCharacters))
            .default_value("wavelorn"))
      .arg(Arg::positional("command", "COMMAND", std::string(kCommandHelp)).after_separator().raw())
      .arg(Arg::option("backend", "backend", "auto|kitty|sixel",
                       "Graphics backend. Auto prefers Kitty and falls back to advertised Sixel")
               .check([](std::string_view v) -> std::optional<std::string> {
                 // The check's result has the opposite sense to parse_backend's: an empty optional
                 // accepts the value, and a string is the reason for refusing it.
                 auto parsed = parse_backend(v);
                 if (parsed) return std::nullopt;
                 return parsed.error();
               })
               .default_value("auto"))
      .arg(Arg::option("lang", "lang", "auto|en|zh",
                       "Dialogue and menu language. Auto detects the terminal/system locale and falls back to English")
               .possible_values(possible_values(pet::kLanguages))
               .default_value("auto"))
      .arg(Arg::option("features", "features", "FEATURES",
                       "Enable only the listed behaviors (comma-separated). An empty list keeps the idle pet")
               .possible_values(possible_values(pet::kPetFeatures))
               .optional_value()
               .delimiter(',')
               .repeated())
      .arg(Arg::flag("no_restore", "no-restore", "Skip restoring shell text covered by the pet"))
      .arg(Arg::flag("alt_screen", "alt-screen", "Run the pet on the alternate screen"))
      .arg(Arg::option("commands", "commands", "FILE", "Load custom command replies from a YAML file").raw())
      .after_help("Press Ctrl+] or end the shell (type exit) to leave; a COMMAND ends the pet when it exits.");
}

void watch_arguments(Command& c) {
  c.arg(Arg::positional("source", "SOURCE", "Local file or quoted YouTube URL").required().raw())
      .after_help(
          "Left-click the picture to pause or resume. Right-click to rewind 10 seconds.\n"
          "Click or drag the timeline to seek. Release to jump to the selected time.\n"
          "Use \u2212 and + to resize, \u25B4 to collapse, and \u25B8 Watch to restore.\n"
          "Type exit or press Ctrl+] to leave. YouTube playback also requires yt-dlp on PATH.");
}

namespace {

// Needs an `id` declared with possible_values from this same `table` and with a default; otherwise
// one of the two dereferences has nothing to read.
template <class E, std::size_t N>
E read_enum(const std::array<EnumValue<E>, N>& table, const cli::Matches& m, std::string_view id) {
  // The parser checked the value and supplied the default.
  return *parse_enum(table, *m.get_one(id));
}

}  // namespace

hud::Options read_hud(const cli::Matches& m) {
  hud::Options o;
  o.tab = read_enum(hud::kHudTabs, m, "tab");
  o.anchor = read_enum(hud::kHudAnchors, m, "anchor");
  o.todo = m.get_many("todo");
  o.alt_screen = m.get_flag("alt_screen");
  o.no_restore = m.get_flag("no_restore");
  o.headless = m.get_flag("headless");
  o.command = m.get_many("command");
  return o;
}

PetCommand read_pet(const cli::Matches& m) {
  pet::Options o;
  o.command = m.get_many("command");
  // Parses the text a second time; the option's check already accepted it through the same
  // function, so the result holds a value.
  o.backend = *parse_backend(*m.get_one("backend"));
  o.lang = read_enum(pet::kLanguages, m, "lang");
  // Tells an absent option from an empty list: absent keeps the default of pet::Options, while a
  // list without names is stored as an empty vector.
  if (m.contains("features")) {
    std::vector<pet::PetFeature> features;
    // The delimiter has already split the text, so each `f` is a single name that possible_values
    // admitted.
    for (const std::string& f : m.get_many("features")) features.push_back(*parse_enum(pet::kPetFeatures, f));
    o.features = std::move(features);
  }
  o.no_restore = m.get_flag("no_restore");
  o.alt_screen = m.get_flag("alt_screen");
  // This option has no default, so the result may be empty; run_pet then loads a pack only if the
  // enabled features need one.
  o.commands = m.get_one("commands");
  return {read_enum(pet::kPetCharacters, m, "character"), std::move(o)};
}

// The accepted words also appear in the error text and in the option's value name, so a new
// backend has to be added in all three.
std::expected<render::RasterBackend, std::string> parse_backend(std::string_view text) {
  if (text == "kitty") return render::RasterBackend::Kitty;
  if (text == "sixel") return render::RasterBackend::Sixel;
  if (text == "auto") return render::RasterBackend::Auto;
  return std::unexpected("expected auto, kitty or sixel");
}

Command declare_subcommands(Command command) {
  for (const Experience& e : kExperiences) {
    Command sub{std::string(e.name)};
    // The row's own function fills in the arguments, so this loop needs no knowledge of any
    // particular experience.
    e.arguments(sub);
    sub.about(std::string(e.about));
    if (!e.alias.empty()) sub.alias(std::string(e.alias));
    command.subcommand(std::move(sub));
  }
  return command;
}

Command build_command() {
  Command command = declare_subcommands(Command("vantok"));
  command.version(std::string(kVersion)).about("Explore the vantok terminal UI, graphics & live shell overlay playground");
  return command;
}

namespace {

// The parser gives only the names of declared subcommands.
const Experience& experience_named(std::string_view name) {
  // Compares names, not aliases: for `vantok craft` the parser has to report "voxel", or the
  // search falls through to the panic.
  for (const Experience& e : kExperiences) {
    if (e.name == name) return e;
  }
  vantok::panic("no experience is named {}", name);
}

}  // namespace

Args read_args(const cli::Matches& matches) {
  const auto& sub = matches.subcommand();
  // A null experience makes dispatch open the launcher, or print the help when stdio is not a
  // terminal.
  if (!sub) return {};
  // The pointer stays valid because the table has static storage.
  return {&experience_named(sub->first), sub->second};
}

}  // namespace vantok::playground
