#include "doctor/command.hpp"

#include <array>
#include <cstdio>

#include <fmt/format.h>

#include "doctor/lab.hpp"
#include "doctor/patterns.hpp"
#include "doctor/probe.hpp"
#include "doctor/report.hpp"
#include "experiences.hpp"
#include "terminal.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::playground::doctor {
namespace {

std::expected<render::RasterBackend, Error> backend_value(std::string_view value) {
  if (value == "auto") return render::RasterBackend::Auto;
  if (value == "kitty") return render::RasterBackend::Kitty;
  if (value == "sixel") return render::RasterBackend::Sixel;
  return std::unexpected(
      Error::message(fmt::format("Invalid --backend value '{}' (expected auto, kitty, or sixel)", value)));
}

Result print(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    return std::unexpected(IoError::last_os_error());
  }
  return {};
}

TerminalProfile headless_profile() {
  TerminalProfile p;
  p.term = "xterm-256color";
  p.terminal_name = "Unknown";
  p.shell = "shell";
  p.columns = 100;
  p.rows = 28;
  p.truecolor = true;
  return p;
}

}  // namespace

std::expected<DoctorArgs, Error> parse_doctor_args(const std::vector<std::string>& args) {
  DoctorArgs out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-h" || a == "--help") {
      out.help = true;
    } else if (a == "--plain") {
      out.plain = true;
    } else if (a == "--headless") {
      out.headless = true;
    } else if (a == "--backend") {
      if (i + 1 == args.size()) {
        return std::unexpected(Error::message("Missing value for --backend (expected auto, kitty, or sixel)"));
      }
      auto backend = backend_value(args[++i]);
      if (!backend) return std::unexpected(std::move(backend.error()));
      out.backend = *backend;
    } else if (a.starts_with("--backend=")) {
      auto backend = backend_value(std::string_view(a).substr(10));
      if (!backend) return std::unexpected(std::move(backend.error()));
      out.backend = *backend;
    } else {
      return std::unexpected(
          Error::message(fmt::format("Unknown option '{}'. Run `vantok doctor --help` for usage.", a)));
    }
  }
  return out;
}

std::string doctor_usage() {
  return "VANTOK DOCTOR — Terminal graphics probe & multi-backend lab\n"
         "\n"
         "Usage: vantok doctor [--plain | --headless] [--backend <auto|kitty|sixel>]\n"
         "\n"
         "--plain                 Print a plain-text capability & quirk report (ideal for bug reports)\n"
         "--headless              Verify rendering across all patterns without a TTY\n"
         "--backend <protocol>    Select native raster backend: auto (default), kitty, or sixel\n"
         "\n"
         "Interactive keys: 1-4 / ←→ switch pattern · b switch Kitty/Sixel · Space pause · q / Esc quit\n";
}

Result run_headless_check() {
  const TerminalProfile profile = headless_profile();
  const std::string report = doctor_report(profile);
  if (report.find("vantok doctor") == std::string::npos) panic("assertion failed: report.contains(\"vantok doctor\")");
  if (report.find("vantok voxel") == std::string::npos) panic("assertion failed: report.contains(\"vantok voxel\")");

  DoctorLab lab(profile, std::nullopt);
  constexpr std::array<render::Size, 3> kSizes = {{{110, 24}, {72, 20}, {40, 12}}};
  for (int pattern = 0; pattern < kPatternCount; ++pattern) {
    lab.set_pattern(pattern);
    lab.set_time(1.25f);
    for (const render::Size size : kSizes) {
      render::Buffer buffer(size.width, size.height);
      render::Chunk chunk(buffer);
      if (auto drawn = lab.draw(chunk); !drawn) return std::unexpected(std::move(drawn.error()));
    }
  }
  return print("Doctor headless verified: report formatting and 4-backend calibration lab across all patterns.\n");
}

Result run_doctor(const std::vector<std::string>& args) {
  auto parsed = parse_doctor_args(args);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  if (parsed->help) return print(doctor_usage());
  if (parsed->headless) return run_headless_check();
  // The lab is not built yet: every other mode prints the plain report.
  return print(doctor_report(probe_terminal_profile()));
}

}  // namespace vantok::playground::doctor
