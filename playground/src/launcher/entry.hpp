#pragma once
// The entry of the launcher: success or the error main reports.

#include "common/error.hpp"

namespace vantok::playground::launcher {

Result run_launcher();

}  // namespace vantok::playground::launcher
