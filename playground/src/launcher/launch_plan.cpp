#include "launcher/launch_plan.hpp"

#include "launcher/card_state.hpp"
#include "launcher/scenes/scene_previews.hpp"

namespace vantok::playground::launcher {
namespace {

std::vector<std::string> arguments(std::uint8_t kind, std::uint64_t variant) {
  const std::uint64_t v = variant % 3;
  switch (static_cast<ExperienceKind>(kind % kKindCount)) {
    case ExperienceKind::Voxel: return v == 1 ? std::vector<std::string>{"voxel", "--night"} : std::vector<std::string>{"voxel"};
    case ExperienceKind::Clockwork:
      if (v == 0) return {"clockwork"};
      return {"clockwork", "--form", v == 1 ? "2" : "3"};
    case ExperienceKind::Desk:
      if (v == 0) return {"desk"};
      return {"desk", "--page", v == 1 ? "motion" : "overview"};
    case ExperienceKind::Hud:
      if (v == 0) return {"hud"};
      return {"hud", "--tab", v == 1 ? "tasks" : "quick"};
    case ExperienceKind::Pet: return {"pet"};
    case ExperienceKind::Plotter:
      return {"draw", "--expr", std::string(LAUNCHER_PLOT_PRESETS[variant % LAUNCHER_PLOT_PRESETS.size()])};
    case ExperienceKind::Jellyfish: return {"jellyfish"};
    case ExperienceKind::Doctor: return {"doctor"};
  }
  return {};
}

}  // namespace

std::string command_line(const std::vector<std::string>& args) {
  std::string line = "vantok";
  for (const std::string& arg : args) {
    line += ' ';
    if (arg.find_first_of(" ;(*") != std::string::npos) {
      line += '\'';
      line += arg;
      line += '\'';
    } else {
      line += arg;
    }
  }
  return line;
}

LaunchPlan launch_plan(std::uint8_t kind, std::uint64_t variant) {
  LaunchPlan plan{arguments(kind, variant), {}, static_cast<std::uint8_t>(kind % kKindCount)};
  plan.command_line = command_line(plan.args);
  return plan;
}

}  // namespace vantok::playground::launcher
