/*
 * Renders the aquarium without a terminal, into PPM files or through a set of picture checks.
 * render_jellyfish_frame draws an app at its current `time` into a buffer of fixed size, and
 * frame_to_ppm turns the buffer's cells into pixels. The exports write that text to disk, while
 * headless_check reads it back through SeaPicture. Callers set `time` themselves instead of
 * calling update, so a frame depends on the chosen second and not on the clock. Render and file
 * errors are returned; a picture that fails a check panics.
 */
#include "jellyfish/export.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "common/number_arg.hpp"
#include "common/saturate.hpp"
#include "common/output_file.hpp"
#include "common/outside_text.hpp"
#include "vantok/render/clock.hpp"
#include "vantok/render/panic.hpp"

namespace vantok::playground::jellyfish {
namespace {

// The water's mean blue is about 25 in every frame.
constexpr double kMinWaterBlue = 10.0;

Result print_help() {
  fmt::print(
      "JELLYFISH / a quiet deep-sea aquarium\n"
      "\n"
      "Run without arguments for automatic inline playback (up to 28 rows).\n"
      "q / Esc / Ctrl+C: exit\n"
      "\n"
      "--headless\n"
      "--snapshot FILE.ppm [SECONDS]\n"
      "--frames DIRECTORY  (120 PPM frames at 10 FPS)\n");
  std::fflush(stdout);
  return {};
}

Result write_frame(JellyfishApp& app, const std::string& path) {
  auto buffer = render_jellyfish_frame(app);
  if (!buffer) return std::unexpected(Error(buffer.error()));
  return write_file_atomically(path, frame_to_ppm(*buffer));
}

// args[1] is the file and args[2], if given, the scene time; run_jellyfish_export lets only two or
// three arguments through, so args[1] exists.
Result save_snapshot(const std::vector<std::string>& args) {
  double seconds = 8.0;
  if (args.size() == 3) {
    auto parsed = parse_float_arg(args[2]);
    if (!parsed) return std::unexpected(parsed.error());
    seconds = *parsed;
    // The finite test is needed for NaN, which is neither below 0 nor above 86400 and would pass
    // both comparisons.
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 86400.0) {
      return std::unexpected(Error::invalid_input("SECONDS must be finite and between 0 and 86400"));
    }
  }
  JellyfishApp app;
  app.time = seconds;
  if (Result written = write_frame(app, args[1]); !written) return written;
  fmt::print("Saved terminal frame to {} at {}s\n", outside_text(args[1], kUnquoted), shortest_decimal(seconds));
  std::fflush(stdout);
  return {};
}

Result save_frames(const std::string& directory) {
  std::error_code error;
  // Creates missing parents as well; a directory that already exists is no error.
  std::filesystem::create_directories(directory, error);
  if (error) return std::unexpected(Error(file_error(directory, error.value())));
  JellyfishApp app;
  for (int i = 0; i < 120; ++i) {
    // Computed from the index instead of adding 0.1 each time, so rounding errors do not build up.
    // The last frame, 119, shows 11.9 s.
    app.time = i / 10.0;
    // Four digits keep the names in playing order when sorted, 0000.ppm to 0119.ppm.
    const std::string path = (std::filesystem::path(directory) / fmt::format("{:04}.ppm", i)).string();
    // The first failure ends the export; frames written before it stay in the directory.
    if (Result written = write_frame(app, path); !written) return written;
  }
  fmt::print("Saved 12 seconds at 10 FPS to {}\n", outside_text(directory, kUnquoted));
  std::fflush(stdout);
  return {};
}

// The colour a covered or uncovered half shows; anything but RGB is black.
void append_colour(std::string& out, const std::optional<render::Color>& colour) {
  render::Rgb rgb;
  if (colour && colour->is_rgb()) rgb = colour->rgb_value();
  out += static_cast<char>(rgb.r);
  out += static_cast<char>(rgb.g);
  out += static_cast<char>(rgb.b);
}

}  // namespace

namespace {

// The frame as the PPM export shows it: one RGB pixel per dot.
class SeaPicture {
 public:
  // The header's length is whatever the pixels do not use: for 80x56 pixels the text holds 13440
  // bytes of colour after a 13-byte header. Members are initialised in the order they are
  // declared, so header_ must stay last.
  explicit SeaPicture(const render::Buffer& buffer)
      : ppm_(frame_to_ppm(buffer)), width_(buffer.width()), height_(2 * std::size_t{buffer.height()}),
        header_(ppm_.size() - width_ * height_ * 3) {}

  std::size_t width() const { return width_; }
  std::size_t height() const { return height_; }
  // Red, green and blue of pixel (x, y).
  std::array<int, 3> at(std::size_t x, std::size_t y) const {
    const std::size_t i = header_ + (y * width_ + x) * 3;
    // Through unsigned char, because plain char may be signed and a byte of 200 would then read as
    // -56.
    return {static_cast<unsigned char>(ppm_[i]), static_cast<unsigned char>(ppm_[i + 1]),
            static_cast<unsigned char>(ppm_[i + 2])};
  }

 private:
  std::string ppm_;
  std::size_t width_;
  std::size_t height_;
  std::size_t header_;
};

// The plain sum of the channels, 0 to 765; it is only compared with other sums of this kind.
int pixel_brightness(const std::array<int, 3>& rgb) { return rgb[0] + rgb[1] + rgb[2]; }

// The water shows: the whole picture is not black.
void check_water(const SeaPicture& picture, double t) {
  long long sum = 0;
  for (std::size_t y = 0; y < picture.height(); ++y) {
    for (std::size_t x = 0; x < picture.width(); ++x) sum += picture.at(x, y)[2];
  }
  const double mean_blue = static_cast<double>(sum) / static_cast<double>(picture.width() * picture.height());
  // Written as a negated >= so that a NaN mean fails too.
  if (!(mean_blue >= kMinWaterBlue)) {
    vantok::panic("assertion failed: the sea at {}s has a mean blue of {:.1f} (at least {})", t, mean_blue, kMinWaterBlue);
  }
}

// Each jellyfish shows: the middle of its bell, where the sea says it is,
// is at least 2.1 times as bright as the picture on average (2.4 times or
// more in every frame; where no jellyfish is drawn, 1.8 at most).
void check_jellyfish(const SeaPicture& picture, const SeaRaster& sea, double t) {
  long long sum = 0;
  for (std::size_t y = 0; y < picture.height(); ++y) {
    for (std::size_t x = 0; x < picture.width(); ++x) sum += pixel_brightness(picture.at(x, y));
  }
  const double water = static_cast<double>(sum) / static_cast<double>(picture.width() * picture.height());
  // The sea's width in scene units, the measure in which jellyfish_motion places things; `scale`
  // is the number of sea pixels per unit.
  const float extent = static_cast<float>(sea.width) / sea.scale;
  // Sea pixels per picture pixel, across and down.
  const double fx = static_cast<double>(sea.width) / static_cast<double>(picture.width());
  const double fy = static_cast<double>(sea.height) / static_cast<double>(picture.height());
  // The scene's unit height is centred in the sea: with 112 rows and a scale of 100 it starts 6
  // pixels down. This is negative when the scale exceeds the height.
  const double dy = (static_cast<double>(sea.height) - sea.scale) / 2.0;
  for (std::size_t which = 0; which < 2; ++which) {
    const JellyMotion m = jellyfish_motion(which, static_cast<float>(t), extent);
    const double x = sea.scale * m.centre_x / fx;
    // From scene units to sea pixels, then by fy to picture pixels. y grows downwards, so half the
    // height is subtracted to get from centre_y up into the bell.
    const double y = (sea.scale * (m.centre_y - 0.5 * m.height) + dy) / fy;
    // The last column and row are the limit, so a position past the edge still reads an existing
    // pixel.
    const std::size_t px = std::min(saturate_cast<std::size_t>(x), picture.width() - 1);
    const std::size_t py = std::min(saturate_cast<std::size_t>(y), picture.height() - 1);
    const int bell = pixel_brightness(picture.at(px, py));
    // Relative to this picture's own average: with a mean of 100 the bell must reach 210.
    if (!(bell >= 2.1 * water)) {
      vantok::panic("assertion failed: jellyfish {} at {}s shows at pixel ({}, {}) with brightness {} (water {:.1f})",
                    which + 1, t, px, py, bell, water);
    }
  }
}


// Tentacles show: in a band below the bell's rim, past where the oral arms
// end, the jellyfish's colour stands out from the water of each row (its
// median). The strongest excess, or nothing while the other jellyfish is
// near enough to cover the band.
std::optional<double> tentacle_excess(const SeaPicture& picture, const SeaRaster& sea, std::size_t which, double t) {
  const float extent = static_cast<float>(sea.width) / sea.scale;
  const JellyMotion m = jellyfish_motion(which, static_cast<float>(t), extent);
  // There are two jellyfish, so 1 - which is the other one.
  const JellyMotion other = jellyfish_motion(1 - which, static_cast<float>(t), extent);
  const JellyLook look = jellyfish_look(which);
  // The distance is measured in this jellyfish's own size: at size 0.2 the centres must be 0.7
  // apart.
  if (std::abs(other.centre_x - m.centre_x) < 3.5f * look.size) return std::nullopt;
  const double fx = static_cast<double>(sea.width) / static_cast<double>(picture.width());
  const double fy = static_cast<double>(sea.height) / static_cast<double>(picture.height());
  const double dy = (static_cast<double>(sea.height) - sea.scale) / 2.0;
  // Depth counts in jellyfish sizes below centre_y; the band read below runs from 1.5 to 1.75.
  const auto picture_y = [&](double depth) { return (sea.scale * (m.centre_y + depth * look.size) + dy) / fy; };
  // The picture's width itself is allowed, because `right` is an exclusive end.
  const auto picture_x = [&](double x) { return std::clamp(sea.scale * x / fx, 0.0, static_cast<double>(picture.width())); };
  const std::size_t top = saturate_cast<std::size_t>(picture_y(1.5));
  const std::size_t bottom = std::min(saturate_cast<std::size_t>(picture_y(1.75)), picture.height());
  const std::size_t left = saturate_cast<std::size_t>(picture_x(m.centre_x - m.radius - look.size));
  const std::size_t right = saturate_cast<std::size_t>(picture_x(m.centre_x + m.radius + look.size));
  // Starting at 0 means a band with no excess, or one wholly below the picture, returns 0 and
  // still counts as a readable frame. Only nearness of the other jellyfish returns nothing.
  double strongest = 0.0;
  std::vector<int> channel(picture.width());
  for (std::size_t y = top; y < bottom; ++y) {
    std::array<int, 3> water{};
    for (std::size_t c = 0; c < 3; ++c) {
      for (std::size_t x = 0; x < picture.width(); ++x) channel[x] = picture.at(x, y)[c];
      // Puts the median in the middle without a full sort. It reorders `channel`, which is filled
      // anew for each colour and row. Thin tentacles cover few pixels of a row, so the median
      // stays that of the water.
      std::nth_element(channel.begin(), channel.begin() + channel.size() / 2, channel.end());
      water[c] = channel[channel.size() / 2];
    }
    for (std::size_t x = left; x < right; ++x) {
      const std::array<int, 3> rgb = picture.at(x, y);
      double excess = 0.0;
      // Weighted by the jellyfish's colour, so light of another hue counts less: differences of
      // 10, 20 and 5 with weights 0.5, 1 and 0 give 25. Channels darker than the water subtract.
      for (std::size_t c = 0; c < 3; ++c) excess += (rgb[c] - water[c]) * look.colour[c];
      strongest = std::max(strongest, excess);
    }
  }
  return strongest;
}

// Over the frames `tentacle_excess` could read, a jellyfish's tentacles
// stand out by 40 on average (65 and more drawn, 20 at most without them).
class TentacleTally {
 public:
  void add(const SeaPicture& picture, const SeaRaster& sea, double t) {
    for (std::size_t which = 0; which < 2; ++which) {
      // A frame that could not be read adds to neither sum nor count, so it does not pull the mean
      // down.
      if (const std::optional<double> excess = tentacle_excess(picture, sea, which, t)) {
        sum_[which] += *excess;
        ++frames_[which];
      }
    }
  }
  void check() const {
    for (std::size_t which = 0; which < 2; ++which) {
      // With no readable frame the mean is 0, which avoids a division by zero and fails the check
      // below.
      const double mean = frames_[which] == 0 ? 0.0 : sum_[which] / frames_[which];
      if (!(mean >= 40.0)) {
        vantok::panic("assertion failed: the tentacles of jellyfish {} stand out by {:.1f} over {} frames (at least 40)",
                      which + 1, mean, frames_[which]);
      }
    }
  }

 private:
  std::array<double, 2> sum_{};
  std::array<int, 2> frames_{};
};

}  // namespace

// Draws 90 frames and checks each one's cells, sea values, water and bells; the tentacles are
// judged at the end. The seams' frame hook, if set, sees each buffer before its checks.
Result headless_check(const SeaCheckSeams& seams) {
  constexpr int kFrames = 90;
  JellyfishApp app;
  TentacleTally tentacles;
  render::Duration drawing{};
  for (int i = 0; i < kFrames; ++i) {
    // Steps of 0.75 s spread the 90 frames over the scene up to 66.75 s.
    app.time = 0.75 * i;
    const render::Instant start = render::SystemClock().now();
    auto buffer = render_jellyfish_frame(app);
    // Only the rendering is timed; the PPM conversion and the checks fall outside the measured
    // span.
    drawing += render::SystemClock().now() - start;
    if (!buffer) return std::unexpected(Error(buffer.error()));
    if (seams.frame) seams.frame(*buffer);
    const auto cells = buffer->cells();
    if (!std::all_of(cells.begin(), cells.end(), [](const render::Cell& c) { return !c.content.symbol.is_empty(); })) {
      vantok::panic("assertion failed: buffer.content().iter().all(|cell| !cell.content.is_empty())");
    }
    const auto& pixels = app.sea.pixels;
    // Tested on the raw sea, because the conversion to bytes turns NaN into 0 and infinity into 0
    // or 255, which would hide them in the picture.
    if (!std::all_of(pixels.begin(), pixels.end(), [](const ColorF& p) {
          return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
        })) {
      vantok::panic("assertion failed: aquarium.sea.pixels.iter().flatten().all(|v| v.is_finite())");
    }
    const SeaPicture picture(*buffer);
    check_water(picture, app.time);
    // app.sea still holds the raster this picture was drawn from, so its size and scale match. It
    // must be read before the next frame is rendered.
    check_jellyfish(picture, app.sea, app.time);
    tentacles.add(picture, app.sea, app.time);
  }
  // After the loop, as the limit applies to the mean over all frames; single frames may fall below
  // it.
  tentacles.check();
  const std::chrono::duration<double> elapsed = drawing;
  fmt::print("90 frames passed at {}x{}; mean {:.2f} ms/frame (drawing + encoding; no terminal I/O)\n", kFrameColumns,
             kFrameRows, elapsed.count() * 1000.0 / kFrames);
  std::fflush(stdout);
  return {};
}

render::RenderResult<render::Buffer> render_jellyfish_frame(JellyfishApp& app) {
  // A new buffer per call, so no cell carries over from an earlier frame. The app is taken by
  // reference and keeps the sea raster for the caller to inspect.
  render::Buffer buffer(kFrameColumns, kFrameRows);
  auto chunk = render::Chunk(buffer).from_area({0, 0, kFrameColumns, kFrameRows});
  if (!chunk) return std::unexpected(chunk.error());
  if (auto drawn = app.draw(*chunk); !drawn) return std::unexpected(drawn.error());
  return buffer;
}

std::string frame_to_ppm(const render::Buffer& buffer) {
  const std::size_t width = buffer.width();
  // Each cell gives two pixels, one above the other, since half blocks colour its halves
  // separately.
  const std::size_t rows = 2 * std::size_t{buffer.height()};
  std::string out = fmt::format("P6\n{} {}\n255\n", width, rows);
  out.reserve(out.size() + width * rows * 3);
  const auto cells = buffer.cells();
  for (std::size_t y = 0; y < rows; ++y) {
    const bool upper = y % 2 == 0;
    for (std::size_t x = 0; x < width; ++x) {
      // Pixel rows 0 and 1 share cell row 0: with a width of 80, pixel (5, 3) reads cell 85.
      const render::Cell& cell = cells[y / 2 * width + x];
      const render::Symbol& symbol = cell.content.symbol;
      // A symbol that is not a single scalar counts as 0, matches no block and shows its
      // background.
      const char32_t c = symbol.is_scalar() ? symbol.as_scalar() : 0;
      // A half the glyph covers shows the foreground, the other the background: for '▀' the upper
      // pixel is foreground and the lower background, and '█' covers both.
      const bool covered = c == U'█' || (upper ? c == U'▀' : c == U'▄');
      const render::Style& style = cell.content.style;
      append_colour(out, covered ? style.foreground() : style.background());
    }
  }
  return out;
}

// Matches the option together with the exact number of arguments, so the functions called may
// index what they need. An extra or missing argument ends in the error at the bottom.
Result run_jellyfish_export(const std::vector<std::string>& args) {
  const std::size_t n = args.size();
  if (n == 1 && (args[0] == "-h" || args[0] == "--help")) return print_help();
  if (n == 1 && args[0] == "--headless") return headless_check();
  if ((n == 2 || n == 3) && args[0] == "--snapshot") return save_snapshot(args);
  if (n == 2 && args[0] == "--frames") return save_frames(args[1]);
  return std::unexpected(Error::invalid_input("Unknown or incomplete arguments; use --help"));
}

}  // namespace vantok::playground::jellyfish
