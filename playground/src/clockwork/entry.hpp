#pragma once
// The entry of the clockwork: success or the error main reports.

#include <string>
#include <vector>

#include "common/error.hpp"

namespace vantok::playground::clockwork {

Result run_clockwork(const std::vector<std::string>& args);

}  // namespace vantok::playground::clockwork
