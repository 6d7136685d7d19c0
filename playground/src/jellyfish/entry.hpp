#pragma once
// The entry of the jellyfish: success or the error main reports.

#include <string>
#include <vector>

#include "common/error.hpp"

namespace vantok::playground::jellyfish {

Result run_jellyfish(const std::vector<std::string>& args);

}  // namespace vantok::playground::jellyfish
