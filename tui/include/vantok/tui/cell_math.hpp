#pragma once
// The widgets' cell arithmetic is render's: sums saturate at 65,535,
// differences stop at 0.

#include "vantok/render/cell_math.hpp"

namespace vantok::tui {
namespace cells = render::cells;
}  // namespace vantok::tui
