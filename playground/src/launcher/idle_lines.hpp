#pragma once
// The lines some cards show under their preview while no pulse is recent.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantok::playground::launcher {

// One line per variant.
std::optional<std::string_view> hud_idle_line(double time, std::uint64_t variant);
// The whale's mood, by the time: it naps in the third variant.
std::optional<std::string_view> pet_idle_line(double time, std::uint64_t variant);

}  // namespace vantok::playground::launcher
