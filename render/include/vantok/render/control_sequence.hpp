#pragma once
// The control sequence introducer, for sequences put together from
// parameters, and read back, where no command of their own fits.

#include <string_view>

namespace vantok::render {

inline constexpr std::string_view CSI = "\x1b[";

}  // namespace vantok::render
