#pragma once
// The desk's three palettes of nine colour roles. The view and the theme
// provider take every colour from here, in this order.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <vantok/tui/drawing.hpp>
#include <vantok/tui/theme.hpp>

namespace vantok::playground::desk {

struct DeskPalette {
  tui::TuiColor background;
  tui::TuiColor surface;
  tui::TuiColor raised;
  tui::TuiColor ink;
  tui::TuiColor muted;
  tui::TuiColor border;
  tui::TuiColor accent;
  tui::TuiColor calm;
  tui::TuiColor curious;
  friend bool operator==(const DeskPalette&, const DeskPalette&) = default;
};

// Moon, Dusk and Paper, in the order F2 walks them; the table of themes
// beside desk_palette has a row for each.
inline constexpr std::size_t kThemeCount = 3;

// The theme after `theme`, back to the first after the last.
constexpr std::uint64_t next_theme(std::uint64_t theme) { return (theme + 1) % kThemeCount; }

// Moon, Dusk or Paper by `theme` modulo kThemeCount.
DeskPalette desk_palette(std::uint64_t theme);
std::string_view palette_name(std::uint64_t theme);

// The activity log's inks: the log's own on the dark pages, darker ones of
// the same hues on Paper's light page.
tui::LogInks desk_log_inks(std::uint64_t theme);

struct DeskApp;
// The runtime theme from the state's palette; its first motion token takes
// 160 ms, none while quiet.
tui::Theme desk_theme(const DeskApp& app);

}  // namespace vantok::playground::desk
