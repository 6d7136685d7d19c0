/*
 * Defines the compile-time array of experiences and checks it with two static assertions. On a
 * run, declare_subcommands walks the array to build the parser, experience_named finds the chosen
 * row again by name, and dispatch calls that row's entry with the matches. Rows either hand their
 * arguments on unparsed or name a declaring function together with an entry that reads the same
 * ids. A card's launch function goes the other way, turning a variant number into the words of a
 * command line, which must therefore agree with the names and arguments declared for the row.
 */
#pragma once
// The experiences, in the order of `vantok --help` and of the launcher's
// cards: each one's subcommand, entry, readiness and card. The command line,
// main's dispatch, the doctor and the launcher read them from here, and a row
// that misses a piece does not compile.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "clockwork/entry.hpp"
#include "desk/entry.hpp"
#include "doctor/command.hpp"
#include "function_plotter/entry.hpp"
#include "hud/entry.hpp"
#include "jellyfish/entry.hpp"
#include "launcher/card.hpp"
#include "launcher/entry.hpp"
#include "launcher/idle_lines.hpp"
#include "launcher/scenes/scene_frame.hpp"
#include "program/command_line.hpp"
#include "program/entry.hpp"
#include "program/experience.hpp"
#include "voxel/entry.hpp"

namespace vantok::playground {

// `arguments` and `entry` have to be changed as a pair: pass_through_entry reads the id "args"
// that pass_through_arguments declares, while hud, pet and watch use their own functions for both.
// The initializers must follow the order of the members in Experience and Card, as designated
// initializers require. The array's size is deduced, so a new row needs no count. A row may leave
// out readiness and card together, as watch does, but a card without readiness fails the assertion
// below. The pet, jellyfish and doctor cards give no launch function and keep the Card's default
// for it.
inline constexpr std::array kExperiences{
    Experience{
        .name = "voxel",
        .alias = "craft",
        .about = "First-person 3D voxel sandbox in terminal cells (works in any True Color terminal)",
        .arguments = pass_through_arguments,
        .entry = pass_through_entry<voxel::run_voxel>,
        .readiness = Readiness{.needs = Graphics::Cells, .drawn_with = "HalfBlock 3D", .suggested = true},
        .card = launcher::Card{
            .icon = "▣",
            .title = "Voxel Sandbox",
            .short_name = "Voxel",
            .description = "First-person 3D block world",
            .badge = "HalfBlock 3D",
            .hint = "Space: flyover jump & sky",
            .accents = {launcher::pack_rgb(116, 226, 134), launcher::pack_rgb(94, 206, 248)},
            .variant_names = {"Daylight Meadow", "Starry Night", "High Orbit"},
            .pulse_lines = {"✦ Creative flight · 8 block types", "✦ Starlight mode · mine & build", "✦ High-altitude flyover"},
            .launch = [](const launcher::Card&, std::uint64_t v) -> std::vector<std::string> {
                // Variants count from zero in the order of variant_names, so 1 is "Starry Night",
                // the one voxel variant that has a flag of its own.
                if (v == 1) return {"voxel", "--night"};
                // Variants 0 and 2 both come here: "Daylight Meadow" and "High Orbit" start the
                // same plain command.
                return {"voxel"};
            },
            .preview = [](launcher::ScenePreviews& p, const launcher::SceneFrame& f) { launcher::render_voxel_scene(p, f); },
        },
    },
    Experience{
        .name = "clockwork",
        .about = "132 mechanical parts assembling into animated 3D creatures",
        .arguments = pass_through_arguments,
        .entry = pass_through_entry<clockwork::run_clockwork>,
        .readiness = Readiness{.needs = Graphics::Cells, .drawn_with = "HalfBlock/Braille 3D", .suggested = true},
        .card = launcher::Card{
            .icon = "◈",
            .title = "Clockwork",
            .short_name = "Clock",
            .description = "132-part kinetic creatures",
            .badge = "3D Spring",
            .hint = "Space: magnetic pulse & form",
            .accents = {launcher::pack_rgb(242, 186, 98), launcher::pack_rgb(236, 118, 86)},
            .variant_names = {"Strider Walker", "Ornithopter", "Clockwork Iris"},
            .pulse_lines = {"✦ Magnetic pulse → 132-part Strider", "✦ Magnetic pulse → Ornithopter", "✦ Magnetic pulse → Clockwork Iris"},
            .launch = [](const launcher::Card&, std::uint64_t v) -> std::vector<std::string> {
                // Variant 0, "Strider Walker", passes no form and leaves the choice to the
                // experience's own default.
                if (v == 0) return {"clockwork"};
                // The form numbers run one ahead of the variants: variant 1, "Ornithopter",
                // becomes `clockwork --form 2`, and variant 2, "Clockwork Iris", becomes
                // `clockwork --form 3`. Any number above 2 would also give form 3, so a fourth
                // variant needs its own case.
                return {"clockwork", "--form", v == 1 ? "2" : "3"};
            },
            .preview = [](launcher::ScenePreviews& p, const launcher::SceneFrame& f) { launcher::render_clockwork_scene(p, f); },
        },
    },
    Experience{
        .name = "desk",
        .alias = "nimbra",
        .about = "Desktop-style TUI workspace with draggable floating windows, effects & themes",
        .arguments = pass_through_arguments,
        .entry = pass_through_entry<desk::run_desk>,
        .readiness = Readiness{.needs = Graphics::Cells, .drawn_with = "Floating TUI + FX", .suggested = true},
        .card = launcher::Card{
            .icon = "⊞",
            .title = "Nimbra Desk",
            .short_name = "Desk",
            .description = "Floating windows & TUI FX",
            .badge = "Desktop TUI",
            .hint = "Space: light sweep & theme",
            .accents = {launcher::pack_rgb(176, 146, 255), launcher::pack_rgb(108, 232, 214)},
            .variant_names = {"Spatial Desk · Moon", "Motion Lab · Dusk", "Overview · Paper"},
            .pulse_lines = {"✦ Spatial desk · drag & dock", "✦ Highlight sweep · Dusk palette", "✦ Paper studio · floating windows"},
            .launch = [](const launcher::Card&, std::uint64_t v) -> std::vector<std::string> {
                // The first word is the row's name, which the parser knows as a subcommand; the
                // desk's default page serves variant 0.
                if (v == 0) return {"desk"};
                // Variant 1, "Motion Lab · Dusk", gives `desk --page motion`; variant 2, and
                // anything above it, gives `desk --page overview`. The page is the only thing
                // passed, so the palette named in the variant's title is not part of the command
                // line.
                return {"desk", "--page", v == 1 ? "motion" : "overview"};
            },
            .preview = [](launcher::ScenePreviews&, const launcher::SceneFrame& f) { launcher::render_desk_scene(f); },
        },
    },
    Experience{
        .name = "hud",
        .about = "Floating live shell HUD with directory tree, task checklist, command timer & macros",
        .arguments = hud_arguments,
        .entry = run_hud_command,
        .readiness = Readiness{.needs = Graphics::Cells, .drawn_with = "Live Shell Overlay", .suggested = true},
        .card = launcher::Card{
            .icon = "▤",
            .title = "Shell HUD",
            .short_name = "HUD",
            .description = "Files, tasks & live timer",
            .badge = "POSIX pty",
            .hint = "Space: run command & tab",
            .accents = {launcher::pack_rgb(96, 224, 198), launcher::pack_rgb(128, 172, 255)},
            .variant_names = {"Files & cd here", "Task Checklist", "Quick Macros"},
            .pulse_lines = {"✦ cd ~/projects/vantok · 0.1s ✔", "✦ Checked off task · 2/3 done", "✦ Injected » yes, continue"},
            .idle_line = launcher::hud_idle_line,
            .launch = [](const launcher::Card&, std::uint64_t v) -> std::vector<std::string> {
                // No tab is passed for variant 0, "Files & cd here", because hud_arguments already
                // defaults `--tab` to "files". Changing that default would also change what this
                // variant opens.
                if (v == 0) return {"hud"};
                // Variant 1 gives `hud --tab tasks` and variant 2 gives `hud --tab quick`. Unlike
                // the pass-through rows, this command line is checked by the program's own parser,
                // so both words must be names in hud::kHudTabs or the launch ends in a usage
                // error.
                return {"hud", "--tab", v == 1 ? "tasks" : "quick"};
            },
            .preview = [](launcher::ScenePreviews&, const launcher::SceneFrame& f) { launcher::render_hud_scene(f); },
        },
    },
    Experience{
        .name = "pet",
        .about = "Start a live shell terminal pet session (Kitty / Sixel)",
        .arguments = pet_arguments,
        .entry = run_pet_command,
        .readiness = Readiness{.needs = Graphics::KittyOrSixel, .drawn_with = "Live Shell Pet", .suggested = true},
        .card = launcher::Card{
            .icon = "◆",
            .title = "Wavelorn Pet",
            .short_name = "Pet",
            .description = "Interactive shell whale pet",
            .badge = "Kitty/Sixel",
            .hint = "Space: splash hop & pet whale",
            .accents = {launcher::pack_rgb(86, 178, 255), launcher::pack_rgb(108, 242, 232)},
            .variant_names = {"Ocean Patrol", "Playful Hop", "Cozy Nap"},
            .pulse_lines = {"~ Splash! Happy whale!", "~ *bubble bubble* ♪", "~ Ready to swim in your shell!"},
            .pulse_by_count = true,
            .idle_line = launcher::pet_idle_line,
            .preview = [](launcher::ScenePreviews&, const launcher::SceneFrame& f) { launcher::render_pet_scene(f); },
        },
    },
    Experience{
        .name = "watch",
        .about = "Play a local video or YouTube link over your shell (Kitty graphics, mpv)",
        .arguments = watch_arguments,
        .entry = run_watch_command,
    },
    Experience{
        .name = "function-plotter",
        .alias = "draw",
        .about = "Plot 2D & rotating 3D math functions inline (Kitty / Sixel)",
        .arguments = pass_through_arguments,
        .entry = pass_through_entry<function_plotter::run_function_plotter>,
        .readiness = Readiness{.needs = Graphics::KittyOrSixel, .drawn_with = "2D/3D Math REPL", .suggested = true},
        .card = launcher::Card{
            .icon = "ƒ",
            .title = "Function Plotter",
            .short_name = "Plot",
            .description = "3D surfaces, curves & REPL",
            .badge = "Kitty/Sixel",
            .hint = "Space: spin boost & next plot",
            .accents = {launcher::pack_rgb(130, 198, 255), launcher::pack_rgb(255, 184, 96)},
            .variant_names = {"sin(x)·cos(y) 3D", "Saddle (x²-y²)/3", "Trefoil Knot 3D", "Polar Rose + Cardioid"},
            .pulse_lines = {"✦ Orbit boost · 3D shaded", "✦ Orbit boost · 3D shaded", "✦ Orbit boost · 3D shaded", "✦ Polar harmonic sweep"},
            .plots = {{
                {"surface(sin(x)*cos(y), -pi, pi, -pi, pi)"},
                {"surface((x^2-y^2)/3, -2, 2, -2, 2)"},
                {"param3((2+cos(3*t))*cos(2*t), (2+cos(3*t))*sin(2*t), sin(3*t), 0, 2*pi)", true},
                {"polar(1+cos(theta), 0, 2*pi); polar(sin(3*theta), 0, 2*pi)"},
            }},
            .launch = [](const launcher::Card& card, std::uint64_t v) -> std::vector<std::string> {
                // Variant names and plots are matched by position, so reordering one list means
                // reordering the other. Variant 1, "Saddle (x²-y²)/3", gives `draw --expr` with
                // `surface((x^2-y^2)/3, -2, 2, -2, 2)` as a single argument, its spaces kept.
                // There is no fallback case here: `v` must be the index of an expression listed
                // above, 0 to 3. The first word is the row's alias, so renaming the alias means
                // changing it here too.
                return {"draw", "--expr", std::string(card.plots[v].expression)};
            },
            .preview = [](launcher::ScenePreviews& p, const launcher::SceneFrame& f) { launcher::render_plotter_scene(p, f); },
        },
    },
    Experience{
        .name = "jellyfish",
        .about = "Watch bioluminescent jellyfish drift in a deep-sea aquarium",
        .arguments = pass_through_arguments,
        .entry = pass_through_entry<jellyfish::run_jellyfish>,
        .readiness = Readiness{.needs = Graphics::Cells, .drawn_with = "HalfBlock Aquarium"},
        .card = launcher::Card{
            .icon = "◎",
            .title = "Jellyfish",
            .short_name = "Jelly",
            .description = "Bioluminescent deep-sea drift",
            .badge = "HalfBlock",
            .hint = "Space: biolum pulse & palette",
            .accents = {launcher::pack_rgb(72, 224, 255), launcher::pack_rgb(255, 108, 152)},
            .variant_names = {"Abyssal Cyan", "Biolum Violet", "Emerald Deep"},
            .pulse_lines = {"✦ Bioluminescent surge", "✦ Deep current shift", "✦ Abyssal ripple"},
            .pulse_by_count = true,
            .preview = [](launcher::ScenePreviews& p, const launcher::SceneFrame& f) { launcher::render_jellyfish_scene(p, f); },
        },
    },
    Experience{
        .name = "doctor",
        .about = "Probe terminal capabilities (Kitty, Sixel, cell pixels) & compare all rendering backends",
        .arguments = pass_through_arguments,
        .entry = pass_through_entry<doctor::run_doctor>,
        .readiness = Readiness{.needs = Graphics::CellsAndImages, .drawn_with = "Diagnostics & 4-Backend Lab"},
        .card = launcher::Card{
            .icon = "✦",
            .title = "Terminal Doctor",
            .short_name = "Doctor",
            .description = "Probe Kitty, Sixel & backends",
            .badge = "Diagnostics",
            .hint = "Space: scan pulse & pattern",
            .accents = {launcher::pack_rgb(255, 148, 196), launcher::pack_rgb(108, 232, 255)},
            .variant_names = {"Spectrum Orb", "Precision Lines", "Neon Torus", "Chroma Swatches"},
            .pulse_lines = {"✦ Spectrum orb · 4-way compare", "✦ Precision grid calibration", "✦ Neon torus · 4 pipelines", "✦ TrueColor chroma test"},
            .preview = [](launcher::ScenePreviews&, const launcher::SceneFrame& f) { launcher::render_doctor_scene(f); },
        },
    },
};

// Runs complete() on every row while compiling, so an empty name, an empty help line, a readiness
// that doesn't say what it draws, or a card lacking readiness stops the build. The function
// doesn't look at `arguments` and `entry`, whose type is Required. One message serves for all rows
// and doesn't say which one failed.
static_assert(std::ranges::all_of(kExperiences, [](const Experience& e) { return e.complete(); }),
              "every experience needs its name, help line, arguments and entry, every card a readiness, its "
              "texts, variants, pulse lines and preview");

// Looks for a word claimed by two different rows, as a name, as an alias, or as one of each. It is
// constexpr so that the assertion below can evaluate it; the quadratic search over a handful of
// rows costs nothing at run time.
constexpr bool names_unique() {
  for (std::size_t i = 0; i < kExperiences.size(); ++i) {
    // Starts from 0 and not from i + 1 because the test below is not symmetric: each pair of rows
    // has to be seen in both orders.
    for (std::size_t j = 0; j < kExperiences.size(); ++j) {
      const Experience& a = kExperiences[i];
      const Experience& b = kExperiences[j];
      // Compares a's alias with b's name, but not a's name with b's alias; that case is caught
      // when the two rows change places. If "desk" took the alias "voxel", the pair (voxel, desk)
      // would pass and the pair (desk, voxel) would fail. The test for an empty alias is needed
      // because several rows have none, and "clockwork" and "hud" would otherwise clash over the
      // empty string.
      if (i != j && (a.name == b.name || (!a.alias.empty() && (a.alias == b.name || a.alias == b.alias)))) return false;
    }
  }
  return true;
}
// Uniqueness matters because experience_named returns the first row whose name matches: a second
// row with the same name could never be reached. A shared alias would likewise declare one word
// for two subcommands.
static_assert(names_unique(), "every subcommand name and alias is taken once");

}  // namespace vantok::playground
