#pragma once
// The desk's whole state, the page table and the demo content it starts
// with. Everything lives in memory for the length of the run.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desk/desktop.hpp"

namespace vantok::playground::desk {

enum class DeskModal : std::uint8_t { Commands, NewFlow };

struct Flow {
  std::string id;
  std::string name;
  std::string trigger;
  std::uint32_t runs = 0;
  friend bool operator==(const Flow&, const Flow&) = default;
};

struct ActivityEntry {
  std::string text;
  std::uint8_t tone = 2;
  friend bool operator==(const ActivityEntry&, const ActivityEntry&) = default;
};

struct Toast {
  std::uint64_t id = 0;
  std::string text;
  friend bool operator==(const Toast&, const Toast&) = default;
};

struct Viewport {
  std::uint16_t width = 120;
  std::uint16_t height = 44;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

struct Page {
  std::string_view id;
  std::string_view title;
};

// In the order the "next" command walks them.
inline constexpr auto kPages = std::to_array<Page>({
    {"overview", "Overview"},
    {"flows", "Flows"},
    {"motion", "Motion lab"},
    {"notes", "Notebook"},
    {"desk", "Spatial desk"},
});

// The position of `id` in the page table, if it is a page.
std::optional<std::size_t> page_position(std::string_view id);

struct DeskApp {
  std::string page = "overview";
  std::optional<DeskModal> modal;
  bool quiet = false;
  bool expanded = false;
  std::uint64_t theme = 0;  // only theme % kThemeCount picks the palette
  Viewport viewport;

  std::vector<Flow> flows;  // never empty; only appended to
  std::string filter;
  bool sort_desc = false;
  std::string selected = "orbit";
  std::string new_flow_name;
  std::optional<std::string> running;
  double progress = 0;
  std::uint32_t completed = 0;
  // One sequence for created flows and notifications.
  std::uint64_t next_id = 0;

  std::string notes;
  std::uint64_t notes_version = 0;
  std::string saved_notes;
  std::uint64_t saved_version = 0;

  std::vector<ActivityEntry> activity;  // oldest first, at most 40
  std::optional<Toast> toast;

  // Seconds of desk time, advanced by the tick.
  double clock = 0;   // stands still while quiet
  double uptime = 0;  // runs until kMomentumSeconds, and on while in motion
  std::uint64_t motion_tab = 0;
  double motion_time = 0;  // stands still while quiet
  double ripple_age = 10.0;
  std::optional<std::pair<double, double>> orbit_pointer;

  Desktop desk;

  friend bool operator==(const DeskApp&, const DeskApp&) = default;
};

// The overview's momentum count eases in over this much uptime.
inline constexpr double kMomentumSeconds = 1.4;

// The notebook's starting text: wide characters, a combining accent and an
// emoji joined by U+200D, so the editor has graphemes to keep intact.
extern const std::string_view kDemoNotes;

DeskApp desk_demo_data();

}  // namespace vantok::playground::desk
