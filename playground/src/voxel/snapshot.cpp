#include "voxel/snapshot.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>

#include <vantok/render/text.hpp>

#include "voxel/app.hpp"

namespace vantok::playground::voxel {
namespace {

constexpr std::string_view kDefaultBackground = "#1c1e1a";
constexpr std::string_view kDefaultForeground = "#ececdb";
constexpr std::uint16_t kSnapshotWidth = 144;
constexpr std::uint16_t kSnapshotHeight = 44;

std::string hex(const std::optional<render::Color>& color, std::string_view unset) {
  if (!color) return std::string(unset);
  if (!color->is_rgb()) return std::string(kDefaultForeground);
  const render::Rgb c = color->rgb_value();
  return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

bool xml_allowed(char32_t c) {
  return (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Escaped for XML text; characters XML forbids (and line breaks, which
// would split the one-line file) become U+FFFD.
void append_text(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = render::text::decode(text);
    text.remove_prefix(length);
    switch (c) {
      case U'&': out += "&amp;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      default: render::text::append_utf8(out, xml_allowed(c) ? c : U'\uFFFD');
    }
  }
}

void append_cell(std::string& out, const render::Cell& cell, std::size_t x, std::size_t y) {
  const render::Style& style = cell.content.style;
  const std::string bg = hex(style.background(), kDefaultBackground);
  const std::string fg = hex(style.foreground(), kDefaultForeground);
  fmt::format_to(std::back_inserter(out), R"(<rect x="{}" y="{}" width="10" height="20" fill="{}"/>)", x, y, bg);
  const std::string symbol = cell.content.symbol_text();
  if (symbol == "▀" || symbol == "▄" || symbol == "█") {
    const std::string& top = symbol == "▄" ? bg : fg;
    const std::string& bottom = symbol == "▀" ? bg : fg;
    fmt::format_to(std::back_inserter(out), R"(<rect x="{}" y="{}" width="10" height="10" fill="{}"/>)", x, y, top);
    fmt::format_to(std::back_inserter(out), R"(<rect x="{}" y="{}" width="10" height="10" fill="{}"/>)", x, y + 10,
                   bottom);
    return;
  }
  fmt::format_to(std::back_inserter(out), R"(<text x="{}" y="{}" fill="{}" xml:space="preserve">)", x, y + 16, fg);
  append_text(out, symbol);
  out += "</text>";
}

Result io_failure() { return std::unexpected(Error(IoError::last_os_error())); }

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string frame_svg(const render::Buffer& frame) {
  const std::size_t w = frame.width();
  const std::size_t px = w * 10;
  const std::size_t py = std::size_t{frame.height()} * 20;
  std::string out = fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" width="{0}" height="{1}" viewBox="0 0 {0} {1}" shape-rendering="crispEdges">)"
      R"(<rect width="100%" height="100%" fill="#1c1e1a"/><g font-family="Menlo,monospace" font-size="14">)",
      px, py);
  const auto cells = frame.cells();
  for (std::size_t i = 0; i < cells.size(); ++i) append_cell(out, cells[i], i % w * 10, i / w * 20);
  out += "</g></svg>";
  return out;
}

Result write_file_atomically(const std::string& path, std::string_view text) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return io_failure();
  // Readable as a freshly created file would be (mkstemp makes it 0600).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::fchmod(fd, 0666 & ~mask);
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  const int saved = errno;
  if (::close(fd) != 0 || !written) {
    const IoError error = IoError::from_os(written ? errno : saved);
    ::unlink(temp.c_str());
    return std::unexpected(Error(error));
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const IoError error = IoError::last_os_error();
    ::unlink(temp.c_str());
    return std::unexpected(Error(error));
  }
  return {};
}

Result save_snapshot(const std::string& path, bool night) {
  World world = World::generate();
  world.night = night;
  const tui::ManualClock clock;
  VoxelRuntime runtime = headless_voxel(std::move(world), clock, kSnapshotWidth, kSnapshotHeight);
  if (auto outcome = runtime.step(); !outcome) return std::unexpected(Error(outcome.error()));
  if (Result written = write_file_atomically(path, frame_svg(runtime.frame())); !written) return written;
  fmt::print("Saved actual vantok terminal frame to {}\n", path);
  std::fflush(stdout);
  return {};
}

Result benchmark_voxel() {
  constexpr int kIterations = 100;
  constexpr int kWarmUp = 10;
  const tui::ManualClock clock;
  VoxelRuntime runtime = headless_voxel(World::generate(), clock, kSnapshotWidth, kSnapshotHeight);
  std::vector<double> samples;
  samples.reserve(kIterations - kWarmUp);
  for (int i = 0; i < kIterations; ++i) {
    clock.advance(kFrameTick);
    const auto start = std::chrono::steady_clock::now();
    if (auto outcome = runtime.step(); !outcome) return std::unexpected(Error(outcome.error()));
    const auto end = std::chrono::steady_clock::now();
    if (i >= kWarmUp) samples.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  double sum = 0.0;
  for (const double s : samples) sum += s;
  std::sort(samples.begin(), samples.end());
  fmt::print("144x44, CPU update + render, excluding terminal I/O: mean {:.2f} ms / p95 {:.2f} ms\n",
             sum / static_cast<double>(samples.size()), samples[85]);
  std::fflush(stdout);
  return {};
}

}  // namespace vantok::playground::voxel
