#pragma once
// The test overlay app (support/overlay_app.cpp) as the tmux tests run it:
// its path and the box it draws in the top-right corner.

#include <cstddef>
#include <string>

namespace vantok::overlay::testing {

inline const std::string kApp = VANTOK_OVERLAY_APP;
// The box's middle row, its width and its rows.
inline constexpr const char* kBox = "| ov |";
inline constexpr std::size_t kBoxWidth = 6;
inline constexpr std::size_t kBoxRows = 3;

}  // namespace vantok::overlay::testing
