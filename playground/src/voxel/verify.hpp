#pragma once
// The sandbox's headless verification: two runtimes driven through a fixed
// script of events and clock steps, checked after each stage.

#include "error.hpp"

namespace vantok::playground::voxel {

// Prints the verdict line on success; a failed check stops the program.
Result verify_voxel();

}  // namespace vantok::playground::voxel
