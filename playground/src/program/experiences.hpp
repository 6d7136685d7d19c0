#pragma once
// The entries of the experiences main dispatches to. Each returns success or
// the error main reports.

#include <string>
#include <vector>

#include "common/error.hpp"
#include "hud/options.hpp"

namespace vantok::playground {

namespace voxel { Result run_voxel(const std::vector<std::string>& args); }
namespace clockwork { Result run_clockwork(const std::vector<std::string>& args); }
namespace desk { Result run_desk(const std::vector<std::string>& args); }
namespace hud { Result run_hud(Options options); }
namespace function_plotter { Result run_function_plotter(std::vector<std::string> args); }
namespace jellyfish { Result run_jellyfish(const std::vector<std::string>& args); }
namespace doctor { Result run_doctor(const std::vector<std::string>& args); }
namespace launcher { Result run_launcher(); }

}  // namespace vantok::playground
