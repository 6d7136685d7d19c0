#pragma once
// The runtime's only time source is render's clock, named here for the many
// tui users.

#include "vantok/render/clock.hpp"
#include "vantok/tui/time.hpp"

namespace vantok::tui {

using render::add_duration;
using render::Clock;
using render::ManualClock;
using render::SharedClock;
using render::SystemClock;

}  // namespace vantok::tui
