#pragma once
// The `doctor` subcommand: usage, headless self-check, plain report, and the
// interactive calibration lab.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "vantok/render/terminal_probe.hpp"

namespace vantok::playground::doctor {

struct DoctorArgs {
  bool help = false;
  bool plain = false;
  bool headless = false;
  render::RasterBackend backend = render::RasterBackend::Auto;
};

std::expected<DoctorArgs, Error> parse_doctor_args(const std::vector<std::string>& args);

std::string doctor_usage();

// What to erase after the lab's viewport when switching protocols: move
// `below` lines down, then erase `lines` lines upward.
struct ClearPlan {
  std::uint32_t below = 0;
  std::uint32_t lines = 0;
  friend bool operator==(const ClearPlan&, const ClearPlan&) = default;
};
ClearPlan plan_clearing(std::uint16_t rows, std::uint16_t last_height, std::optional<std::uint16_t> sixel_cell_height);

Result run_doctor(const std::vector<std::string>& args);

}  // namespace vantok::playground::doctor
