/*
 * Holds the colour themes in one table and answers lookups by number. Name, palette and log inks
 * come from the same row, so the same number gives a matching set. desk_theme turns the app's
 * current row into the toolkit's theme; log inks are not part of that and have to be fetched with
 * desk_log_inks.
 */
#include "desk/ui/palette.hpp"

#include <array>
#include <chrono>

#include "desk/state.hpp"

namespace vantok::playground::desk {
namespace {

using tui::TuiColor;

// The log's dark-page hues, deepened to read on Paper's light panels.
const tui::LogInks kPaperLogInks{TuiColor::rgb(0x1d, 0x4e, 0xd8), TuiColor::rgb(0x1e, 0x29, 0x3b),
                                 TuiColor::rgb(0x85, 0x4d, 0x0e), TuiColor::rgb(0xb9, 0x1c, 0x1c),
                                 TuiColor::rgb(0x47, 0x55, 0x69)};

// The table below fills this by position. Empty braces for log_inks leave the toolkit's defaults,
// which Moon and Dusk use; Paper is light and brings its own.
struct ThemeRow {
  std::string_view name;
  DeskPalette palette;
  tui::LogInks log_inks;
};

// Paper's accent (38, 114, 91) is the colour nearest the first pick that marks
// the current page readably (4.5:1) on raised.
const std::array kThemes{
    ThemeRow{"Moon",
             {TuiColor::rgb(15, 22, 29), TuiColor::rgb(21, 31, 40), TuiColor::rgb(31, 45, 55),
              TuiColor::rgb(226, 235, 235), TuiColor::rgb(135, 157, 166), TuiColor::rgb(62, 83, 96),
              TuiColor::rgb(151, 220, 190), TuiColor::rgb(177, 166, 227), TuiColor::rgb(229, 185, 150)},
             {}},
    ThemeRow{"Dusk",
             {TuiColor::rgb(24, 21, 34), TuiColor::rgb(33, 29, 45), TuiColor::rgb(46, 40, 61),
              TuiColor::rgb(235, 228, 245), TuiColor::rgb(164, 151, 183), TuiColor::rgb(66, 54, 83),
              TuiColor::rgb(180, 204, 164), TuiColor::rgb(191, 165, 238), TuiColor::rgb(236, 177, 156)},
             {}},
    ThemeRow{"Paper",
             {TuiColor::rgb(238, 237, 230), TuiColor::rgb(249, 248, 242), TuiColor::rgb(225, 229, 217),
              TuiColor::rgb(40, 55, 53), TuiColor::rgb(98, 110, 104), TuiColor::rgb(192, 201, 188),
              TuiColor::rgb(38, 114, 91), TuiColor::rgb(116, 87, 159), TuiColor::rgb(171, 92, 56)},
             kPaperLogInks},
};
// The modulo lookup relies on this. A count above the number of rows would index past the table,
// and a smaller one would leave the last rows out of reach.
static_assert(std::tuple_size_v<decltype(kThemes)> == kThemeCount, "kThemeCount counts the rows of kThemes");

// Looked up modulo the count, so no value indexes past the table.
const ThemeRow& theme_row(std::uint64_t theme) { return kThemes[theme % kThemeCount]; }

}  // namespace

// The number may simply keep counting up: with three rows, 3 gives Moon again and 4 gives Dusk.
DeskPalette desk_palette(std::uint64_t theme) { return theme_row(theme).palette; }

std::string_view palette_name(std::uint64_t theme) { return theme_row(theme).name; }

tui::LogInks desk_log_inks(std::uint64_t theme) { return theme_row(theme).log_inks; }

tui::Theme desk_theme(const DeskApp& app) {
  const DeskPalette p = desk_palette(app.theme);
  // The colours are handed over by position, so this order must follow the members of
  // PaletteColors. Two swapped entries would still compile.
  tui::Theme theme = tui::Theme::from_palette(
      tui::PaletteColors{p.background, p.surface, p.raised, p.ink, p.muted, p.border, p.accent, p.calm, p.curious});
  // Reduced motion sets this one duration to zero. The other motion entries stay as from_palette
  // made them.
  theme.motion[0].duration = app.quiet ? tui::Duration{0} : tui::Duration{std::chrono::milliseconds{160}};
  return theme;
}

}  // namespace vantok::playground::desk
