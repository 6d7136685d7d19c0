#pragma once
// The entry of the function plotter: success or the error main reports.

#include <string>
#include <vector>

#include "common/error.hpp"

namespace vantok::playground::function_plotter {

Result run_function_plotter(std::vector<std::string> args);

}  // namespace vantok::playground::function_plotter
