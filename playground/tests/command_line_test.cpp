/*
 * Runs argument lists through the real command definition and checks what comes out: the chosen
 * experience with its options, or an exit with a status and text. The helpers follow the program's
 * own order, with cli::parse first, then read_args, then a reader such as read_hud or read_pet for
 * one subcommand. Some subcommands hand on their arguments untouched, others have typed options,
 * and the tests pin the difference. Exit status 2 marks a usage error, while help and version
 * leave with 0.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <variant>

#include "program/command_line.hpp"
#include "program/experience.hpp"

namespace vantok::playground {
namespace {

namespace pet = wavelorn_pet;

std::variant<Args, cli::Exit> parse_args(std::vector<std::string> argv) {
  auto outcome = cli::parse(build_command(), argv);
  // Help, version and usage errors end here, so read_args sees only a successful parse.
  if (auto* exit = std::get_if<cli::Exit>(&outcome)) return *exit;
  return read_args(std::get<cli::Matches>(outcome));
}

// What the subcommand of `argv` was given, which must be the experience `name`'s.
// Throws, failing the test, when `argv` chose no subcommand or another one.
std::shared_ptr<const cli::Matches> matches_of(std::string_view name, std::vector<std::string> argv) {
  // Passes a copy of argv, as the message below still needs its first word. The result must stay
  // in a local because args points into it.
  auto parsed = parse_args(argv);
  const Args* args = std::get_if<Args>(&parsed);
  // A null experience means that no subcommand was given and must be ruled out before its name is
  // read. The name compared is the main one, so "craft" has to resolve to "voxel".
  if (args == nullptr || args->experience == nullptr || args->experience->name != name) {
    throw std::runtime_error("not the " + std::string(name) + " subcommand: " + argv.front());
  }
  // Returns a shared pointer, so the matches outlive the local parse result.
  return args->matches;
}

std::vector<std::string> args_of(std::string_view name, std::vector<std::string> argv) {
  return matches_of(name, std::move(argv))->get_many("args");
}

cli::Exit exit_of(std::vector<std::string> argv) {
  auto parsed = parse_args(argv);
  // A failed expectation does not stop the helper, but the std::get after it then throws, so the
  // test ends instead of reading a wrong value.
  EXPECT_TRUE(std::holds_alternative<cli::Exit>(parsed));
  return std::get<cli::Exit>(parsed);
}

TEST(CommandLine, PassThroughListsKeepEveryArgument) {
  EXPECT_EQ(args_of("voxel", {"craft", "--night"}), std::vector<std::string>{"--night"});
  // Help and version flags after a pass-through subcommand belong to the experience and do not
  // make the parser print anything.
  EXPECT_EQ(args_of("voxel", {"voxel", "--help"}), std::vector<std::string>{"--help"});
  EXPECT_EQ(args_of("voxel", {"voxel"}), std::vector<std::string>{});
  EXPECT_EQ(args_of("desk", {"nimbra", "-h", "--page", "x"}), (std::vector<std::string>{"-h", "--page", "x"}));
  EXPECT_EQ(args_of("function-plotter", {"draw", "-V"}), std::vector<std::string>{"-V"});
  EXPECT_EQ(args_of("doctor", {"doctor", "--backend", "kitty"}), (std::vector<std::string>{"--backend", "kitty"}));
  // Even the "--" separator is handed on here, whereas hud and pet consume it.
  EXPECT_EQ(args_of("jellyfish", {"jellyfish", "--", "x"}), (std::vector<std::string>{"--", "x"}));
  // The byte 0xff never occurs in valid UTF-8, and a pass-through list refuses it.
  EXPECT_EQ(exit_of({"voxel", std::string("\xff")}).status, 2);
}

TEST(CommandLine, NoSubcommandAndStandardFlags) {
  auto parsed = parse_args({});
  ASSERT_TRUE(std::holds_alternative<Args>(parsed));
  // An empty command line is a valid parse without an experience, not an error.
  EXPECT_EQ(std::get<Args>(parsed).experience, nullptr);
  const auto version = exit_of({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.text, "vantok 0.1.9\n");
  EXPECT_FALSE(version.to_stderr);
  // A shortened name is refused, although "clock" could only mean clockwork.
  EXPECT_EQ(exit_of({"clock"}).status, 2);
}

TEST(CommandLine, HudOptions) {
  // The matches may be gone once this statement ends, so the options read from them must own their
  // values.
  const auto plain = read_hud(*matches_of("hud", {"hud"}));
  EXPECT_EQ(plain.tab, hud::HudTab::Files);
  EXPECT_EQ(plain.anchor, hud::HudAnchor::TopRight);
  EXPECT_TRUE(plain.todo.empty());
  EXPECT_FALSE(plain.alt_screen || plain.no_restore || plain.headless);
  EXPECT_TRUE(plain.command.empty());

  const auto full = read_hud(*matches_of("hud", {"hud", "--tab", "quick", "--anchor=bottom-left", "--todo", "a", "--todo",
                                                "b", "--headless", "--", "sh", "-c", "--tab"}));
  EXPECT_EQ(full.tab, hud::HudTab::Quick);
  EXPECT_EQ(full.anchor, hud::HudAnchor::BottomLeft);
  EXPECT_EQ(full.todo, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(full.headless);
  EXPECT_EQ(full.command, (std::vector<std::string>{"sh", "-c", "--tab"}));

  // Values are matched with their case, and the message must list the accepted names.
  const auto files = exit_of({"hud", "--tab", "Files"});
  EXPECT_EQ(files.status, 2);
  EXPECT_TRUE(files.to_stderr);
  EXPECT_NE(files.text.find("files, tasks, quick"), std::string::npos);
  EXPECT_EQ(exit_of({"hud", "sh"}).status, 2) << "COMMAND only after --";
  EXPECT_EQ(exit_of({"hud", "--tab"}).status, 2);
  EXPECT_EQ(exit_of({"hud", "--tab", "files", "--tab", "quick"}).status, 2);
  // A plain switch accepts no value, not even one that would agree with it.
  EXPECT_EQ(exit_of({"hud", "--headless=yes"}).status, 2);
}

TEST(CommandLine, PetOptions) {
  const auto plain = read_pet(*matches_of("pet", {"pet"}));
  EXPECT_EQ(plain.character, pet::PetCharacter::Wavelorn);
  EXPECT_EQ(plain.options.backend, render::RasterBackend::Auto);
  EXPECT_EQ(plain.options.lang, pet::Language::Auto);
  // Absent and empty are different: without the option there is no list at all, while a bare
  // --features gives an empty one, as checked below.
  EXPECT_FALSE(plain.options.features.has_value());
  EXPECT_FALSE(plain.options.no_restore || plain.options.alt_screen);
  EXPECT_FALSE(plain.options.commands.has_value());
  EXPECT_TRUE(plain.options.command.empty());

  EXPECT_EQ(read_pet(*matches_of("pet", {"pet", "--backend", "sixel"})).options.backend, render::RasterBackend::Sixel);
  EXPECT_EQ(read_pet(*matches_of("pet", {"pet", "--", "cmd", "/c", "dir"})).options.command,
            (std::vector<std::string>{"cmd", "/c", "dir"}));
  EXPECT_EQ(read_pet(*matches_of("pet", {"pet", "--features"})).options.features, std::vector<pet::PetFeature>{});
  // Commas and repeated options feed one list, kept in the order given.
  EXPECT_EQ(read_pet(*matches_of("pet", {"pet", "--features", "roam,bell", "--features", "mouse"})).options.features,
            (std::vector<pet::PetFeature>{pet::PetFeature::Roam, pet::PetFeature::Bell, pet::PetFeature::Mouse}));
  // The separator ends the optional value list, so "x" goes to the command and is not taken for a
  // feature name.
  EXPECT_EQ(read_pet(*matches_of("pet", {"pet", "--features", "--", "x"})).options.features, std::vector<pet::PetFeature>{});
  const auto rest = read_pet(*matches_of("pet", {"pet", "wavelorn", "--lang", "zh", "--no-restore", "--alt-screen",
                                                 "--commands", "replies.yaml", "--", "--lang"}));
  EXPECT_EQ(rest.options.lang, pet::Language::Zh);
  EXPECT_TRUE(rest.options.no_restore && rest.options.alt_screen);
  EXPECT_EQ(rest.options.commands, "replies.yaml");
  EXPECT_EQ(rest.options.command, std::vector<std::string>{"--lang"});

  const auto kitty = exit_of({"pet", "--backend", "Kitty"});
  EXPECT_EQ(kitty.status, 2);
  EXPECT_NE(kitty.text.find("expected auto, kitty or sixel"), std::string::npos);
  // The bare word is read as a character name, so a command without "--" before it is refused.
  EXPECT_EQ(exit_of({"pet", "cmd"}).status, 2);
  EXPECT_EQ(exit_of({"pet", "--lang", "EN"}).status, 2);
  // The version flag exists only at the top level, not on this subcommand.
  EXPECT_EQ(exit_of({"pet", "--version"}).status, 2);
}

TEST(CommandLine, Watch) {
  // A source may be a file name with arbitrary bytes, so the 0xff that voxel rejects must pass
  // through unchanged.
  EXPECT_EQ(matches_of("watch", {"watch", std::string("clip\xff.mp4")})->get_one("source"), std::string("clip\xff.mp4"));
  EXPECT_EQ(exit_of({"watch"}).status, 2);
  // Here -h is the parser's own, unlike after a pass-through subcommand.
  const auto help = exit_of({"watch", "-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.text.find("Type exit or press Ctrl+] to leave. YouTube playback also requires yt-dlp on PATH.\n"),
            std::string::npos);
}

TEST(ParseBackend, ExactNames) {
  EXPECT_EQ(parse_backend("kitty"), render::RasterBackend::Kitty);
  EXPECT_EQ(parse_backend("sixel"), render::RasterBackend::Sixel);
  EXPECT_EQ(parse_backend("auto"), render::RasterBackend::Auto);
  // No trimming, no case folding and no default for an empty name; each of these gives the same
  // error text.
  for (std::string_view bad : {"Kitty", " kitty", "kitty ", "", "AUTO"}) {
    EXPECT_EQ(parse_backend(bad), std::unexpected(std::string("expected auto, kitty or sixel"))) << bad;
  }
}

TEST(Help, SubcommandsInOrderWithAliases) {
  const std::string help = cli::render_help(build_command(), "vantok", false);
  std::size_t at = 0;
  // The space closing each entry makes the whole name match, so a longer name with the same
  // beginning would not do.
  for (std::string_view entry : {"voxel, craft ", "clockwork ", "desk, nimbra ", "hud ", "pet ", "watch ",
                                 "function-plotter, draw ", "jellyfish ", "doctor ", "help "}) {
    // The line break and two blanks tie the match to the start of a help line, so a name mentioned
    // inside a description does not count.
    const std::size_t found = help.find(std::string("\n  ") + std::string(entry), at);
    ASSERT_NE(found, std::string::npos) << entry;
    // Each search begins after the previous hit, so entries that are present but out of order
    // fail.
    at = found + 1;
  }
}

}  // namespace
}  // namespace vantok::playground
