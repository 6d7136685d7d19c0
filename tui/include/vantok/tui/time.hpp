#pragma once
// The framework's instants and durations are render's: one monotonic
// timeline in whole nanoseconds, named here for the many tui users.

#include "vantok/render/clock.hpp"

namespace vantok::tui {

using render::Duration;
using render::Instant;
using render::saturating_elapsed;

}  // namespace vantok::tui
