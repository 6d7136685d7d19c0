#pragma once
// The entries of the experiences. Each returns success or the error main
// reports; their table is experience_table.hpp.

#include <string>
#include <vector>

#include "common/error.hpp"
#include "hud/options.hpp"
#include "program/experience.hpp"

namespace vantok::playground {

namespace voxel { Result run_voxel(const std::vector<std::string>& args); }
namespace clockwork { Result run_clockwork(const std::vector<std::string>& args); }
namespace desk { Result run_desk(const std::vector<std::string>& args); }
namespace hud { Result run_hud(Options options); }
namespace function_plotter { Result run_function_plotter(std::vector<std::string> args); }
namespace jellyfish { Result run_jellyfish(const std::vector<std::string>& args); }
namespace doctor { Result run_doctor(const std::vector<std::string>& args); }
namespace launcher { Result run_launcher(); }

// The subcommands whose arguments the command line parses.
Outcome run_hud_command(const cli::Matches& matches);
Outcome run_pet_command(const cli::Matches& matches);
Outcome run_watch_command(const cli::Matches& matches);

}  // namespace vantok::playground
