#pragma once
// The sandbox's headless verification: two runtimes driven through a fixed
// script of events and clock steps, checked after each stage.

#include <functional>

#include "common/error.hpp"
#include "vantok/render/buffer.hpp"
#include "voxel/app.hpp"

namespace vantok::playground::voxel {

// Where tests break the features the verification stands for; the defaults
// change nothing.
struct VerifySeams {
  UpdateSeam update;
  // Alters a copy of the frame before the frame checks read it.
  std::function<void(render::Buffer&)> frame;
};

// Prints the verdict line on success; a failed check stops the program.
Result verify_voxel(const VerifySeams& seams = {});

}  // namespace vantok::playground::voxel
