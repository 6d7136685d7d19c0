#pragma once
// The entry of the voxel sandbox: success or the error main reports.

#include <string>
#include <vector>

#include "common/error.hpp"

namespace vantok::playground::voxel {

Result run_voxel(const std::vector<std::string>& args);

}  // namespace vantok::playground::voxel
