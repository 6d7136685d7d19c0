#pragma once
// The stored scroll position of the read-only content views.

#include <cstdint>
#include <string_view>

namespace vantok::tui {

struct ContentViewerState {
  static constexpr std::string_view type_name = "vantok_tui::widgets::display::content::ContentViewerState";
  std::uint64_t offset = 0;  // first visible line or entry
};

}  // namespace vantok::tui
