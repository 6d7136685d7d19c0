#pragma once
// The `doctor` subcommand: usage, headless self-check, plain report, and the
// interactive calibration lab.

#include <expected>
#include <string>
#include <vector>

#include "error.hpp"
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

// Draws the lab at every pattern and size without a terminal; a failed check
// stops the program with the condition that failed.
Result run_headless_check();

Result run_doctor(const std::vector<std::string>& args);

}  // namespace vantok::playground::doctor
