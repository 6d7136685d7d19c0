/*
 * Writes the preset plots to PPM files, either as a new directory of frames covering one turn or
 * as a single still at angle zero. build_export_scene parses the presets and fixes their bounds
 * once; render_export_frame then composes the panels for a given angle without changing the scene.
 * encode_ppm turns each picture into bytes for write_new_file. The first failing step ends the
 * export with its error, and frames already written stay on disk.
 */
#include "function_plotter/export.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <numbers>

#include <fmt/format.h>

#include "function_plotter/plot/pixel_image.hpp"
#include "common/output_file.hpp"
#include "common/outside_text.hpp"
#include "vantok/tui/widgets/raster_canvas.hpp"

namespace vantok::playground::function_plotter {
namespace {

// Two panels each way with gaps of 12 pixels: 12 + 480 + 12 + 480 + 12 = 996 and 12 + 240 + 12 +
// 240 + 12 = 516. The offsets in render_export_frame repeat these sums, so change them together.
constexpr std::uint32_t kFrameWidth = 996;
constexpr std::uint32_t kFrameHeight = 516;
constexpr std::uint32_t kPanelWidth = 480;
constexpr std::uint32_t kPanelHeight = 240;

Result message(std::string text) { return std::unexpected(Error::message(std::move(text))); }
// The OS error met on the file or directory the user named.
Result target_error(std::string_view path, int code) { return std::unexpected(Error(file_error(path, code))); }

Result raster_error(render::RasterError e) {
  return message(fmt::format("graph allocation failed: {}", tui::raster_error_text(e)));
}

// The path without trailing separators, so "out/" names the directory out.
std::string without_trailing_separators(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

Result write_frames(const ExportScene& scene, const std::string& typed) {
  // Untrimmed, "out/" would have "out" as its parent; create_directories would make it, and the
  // mkdir below would then fail with EEXIST.
  const std::filesystem::path dir(without_trailing_separators(typed));
  std::filesystem::path parent = dir.parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) return target_error(typed, ec.value());
  // Unlike create_directories, mkdir fails on an existing directory, so new frames cannot mix with
  // older files.
  if (::mkdir(dir.c_str(), 0777) != 0) return target_error(typed, errno);
  for (int i = 0; i < kExportFrames; ++i) {
    // Dividing by the full count leaves the last frame one step short of a whole turn, so a loop
    // shows no frame twice. With 90 frames the step is 4 degrees and the last angle 356.
    const double angle = (static_cast<double>(i) * (2 * std::numbers::pi)) / kExportFrames;
    auto frame = render_export_frame(scene, angle);
    if (!frame) return raster_error(frame.error());
    // Zero padding keeps the names in frame order when sorted as text: 0002.ppm comes before
    // 0010.ppm.
    const std::string name = (dir / fmt::format("{:04}.ppm", i)).string();
    if (Result written = write_new_file(name, encode_ppm(*frame)); !written) return written;
  }
  fmt::print("Saved {} frames (6 seconds at 15 FPS) to {}\n", kExportFrames, outside_text(typed, kUnquoted));
  std::fflush(stdout);
  return {};
}

// The picture is rendered only for a name that is free, and published
// under it only when complete; an existing file is never replaced.
Result write_snapshot(const ExportScene& scene, const std::string& path) {
  struct stat existing {};
  // lstat does not follow links, so even a dangling symbolic link counts as taken.
  if (::lstat(path.c_str(), &existing) == 0) return target_error(path, EEXIST);
  auto frame = render_export_frame(scene, 0.0);
  if (!frame) return raster_error(frame.error());
  if (Result written = write_new_file(path, encode_ppm(*frame)); !written) return written;
  fmt::print("Saved preview to {}\n", outside_text(path, kUnquoted));
  std::fflush(stdout);
  return {};
}

}  // namespace

std::expected<ExportScene, std::string> build_export_scene() {
  ExportScene scene;
  for (std::size_t i = 0; i < EXPORT_PRESETS.size(); ++i) {
    auto plot = Plot::parse(EXPORT_PRESETS[i]);
    if (!plot) return std::unexpected(std::move(plot.error()));
    scene.plots[i] = std::move(*plot);
  }
  // Every plot was set by the loop above, so the dereference is valid. Bounds fixed here keep the
  // scale the same from frame to frame.
  for (std::size_t i = 0; i < EXPORT_PRESETS.size(); ++i) scene.bounds[i] = scene.plots[i]->bounds(-10.0, 10.0);
  return scene;
}

std::expected<render::Raster, render::RasterError> render_export_frame(const ExportScene& scene, double angle) {
  auto frame = PixelImage::create(kFrameWidth, kFrameHeight, kBackground);
  if (!frame) return std::unexpected(frame.error());
  for (std::size_t p = 0; p < scene.plots.size(); ++p) {
    auto panel = scene.plots[p]->render(scene.bounds[p], kPanelWidth, kPanelHeight, angle);
    if (!panel) return std::unexpected(panel.error());
    // Panels fill left to right, then down: p = 3 gives left 504 and top 12 + 252 * 1 = 264.
    const std::uint32_t left = p % 2 == 0 ? 12 : 504;
    const std::uint32_t top = 12 + 252 * static_cast<std::uint32_t>(p / 2);
    const auto& pixels = panel->pixels();
    for (std::uint32_t y = 0; y < panel->height(); ++y) {
      for (std::uint32_t x = 0; x < panel->width(); ++x) {
        frame->set_pixel(static_cast<std::int32_t>(left + x), static_cast<std::int32_t>(top + y),
                         pixels[std::size_t{y} * panel->width() + x]);
      }
    }
  }
  return std::move(*frame).into_raster();
}

std::string encode_ppm(const render::Raster& raster) {
  std::string bytes = fmt::format("P6\n{} {}\n255\n", raster.width(), raster.height());
  // Three bytes per pixel follow the header, which makes 1,541,808 for a frame of 996 by 516.
  bytes.reserve(bytes.size() + 3 * raster.pixels().size());
  for (const render::Rgb& p : raster.pixels()) {
    bytes.push_back(static_cast<char>(p.r));
    bytes.push_back(static_cast<char>(p.g));
    bytes.push_back(static_cast<char>(p.b));
  }
  return bytes;
}

Result export_plot(const std::vector<std::string>& args) {
  // `args` still includes the option itself, so two entries mean exactly one path.
  if (args.size() != 2) return message("Usage: --frames DIRECTORY | --snapshot FILE.ppm");
  auto scene = build_export_scene();
  if (!scene) return message(std::move(scene.error()));
  if (args[0] == "--frames") return write_frames(*scene, args[1]);
  if (args[0] == "--snapshot") return write_snapshot(*scene, args[1]);
  return message("Unknown export option");
}

}  // namespace vantok::playground::function_plotter
