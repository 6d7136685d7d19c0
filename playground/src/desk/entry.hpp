#pragma once
// The entry of the desk: success or the error main reports.

#include <string>
#include <vector>

#include "common/error.hpp"

namespace vantok::playground::desk {

Result run_desk(const std::vector<std::string>& args);

}  // namespace vantok::playground::desk
