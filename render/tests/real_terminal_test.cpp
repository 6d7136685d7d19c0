// A real terminal on the other side: xterm in its VT340 mode on a virtual X
// display answers our probe, and the Sixel tiles our presenter makes appear
// on its screen (read back with xwd). Skipped when xvfb-run, xterm or xwd
// are missing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "raster_fixtures.hpp"
#include "vantok/render/raster_presenter.hpp"

namespace vantok::render {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kHelperVariable = "VANTOK_XTERM_HELPER";
constexpr std::uint16_t kImageColumns = 8, kImageRows = 2;

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::uint32_t big_endian(const std::string& data, std::size_t at) {
  return (std::uint32_t(std::uint8_t(data[at])) << 24) | (std::uint32_t(std::uint8_t(data[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(data[at + 2])) << 8) | std::uint8_t(data[at + 3]);
}

// Red pixels of a 24-bit TrueColor XWD screenshot.
std::size_t red_pixels(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 100) return 0;
  const auto field = [&](int i) { return big_endian(data, std::size_t(i) * 4); };
  const std::uint32_t header = field(0), width = field(4), height = field(5), little = field(7) == 0;
  const std::uint32_t bits = field(11), line = field(12), colors = field(19);
  if (bits != 32) return 0;
  const std::size_t start = header + std::size_t{colors} * 12;
  std::size_t red = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = start + std::size_t{y} * line + std::size_t{x} * 4;
      if (at + 4 > data.size()) return red;
      std::uint32_t px = little ? (std::uint32_t(std::uint8_t(data[at])) | (std::uint32_t(std::uint8_t(data[at + 1])) << 8) |
                                   (std::uint32_t(std::uint8_t(data[at + 2])) << 16))
                                : big_endian(data, at);
      const unsigned r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
      if (r > 200 && g < 60 && b < 60) ++red;
    }
  }
  return red;
}

// Inside xterm: probe, draw a red image through the Sixel presenter at the
// top-left corner, and photograph the screen.
int run_helper(const fs::path& dir) {
  auto found = RasterCapabilities::probe(RasterBackend::Auto, std::nullopt, 1s);
  if (!found) {
    write_file(dir / "probe.txt", "error " + found.error().message());
    return 0;
  }
  const CellPixels cell = found->cell_pixels;
  write_file(dir / "probe.txt", fmt::format("{} {}x{}", found->kind == RasterSupport::Kind::Sixel ? "sixel" : "kitty",
                                            cell.width, cell.height));
  RasterPresenter presenter = RasterPresenter::from_request(RasterRequest::fullscreen_session(*found), true);
  Buffer buffer(20, 6);
  testing::place(buffer, *Raster::create(16, 4, {255, 0, 0}), 0, 0, kImageColumns, kImageRows);
  auto plan = presenter.prepare(buffer, 0, 0, false, 1, false, false);
  if (!plan) {
    write_file(dir / "probe.txt", "error " + plan.error().message());
    return 0;
  }
  std::string out = "\x1b[?25l\x1b[2J";
  for (const SixelTile& tile : plan->sixel_tiles()) {
    out += fmt::format("\x1b[{};{}H", tile.row + 1, tile.column + 1);
    out.append(tile.bytes->begin(), tile.bytes->end());
  }
  (void)!::write(1, out.data(), out.size());
  // xterm draws when it gets round to it: photograph until the image is
  // complete or a few seconds passed.
  const fs::path screen = dir / "screen.xwd";
  const std::string shot = "xwd -root -silent -out '" + screen.string() + "'";
  const std::size_t area = std::size_t{kImageColumns} * cell.width * kImageRows * cell.height;
  for (int attempt = 0; attempt < 50; ++attempt) {
    std::this_thread::sleep_for(100ms);
    if (std::system(shot.c_str()) != 0) return 1;
    if (red_pixels(screen) >= area) break;
  }
  return 0;
}

// The helper runs in place of the tests when xterm starts this binary.
const bool kHelperRan = [] {
  if (const char* dir = std::getenv(kHelperVariable)) std::_Exit(run_helper(dir));
  return false;
}();

bool have(const char* program) { return std::system(fmt::format("command -v {} >/dev/null 2>&1", program).c_str()) == 0; }

std::string run_in_xterm(const fs::path& dir, const std::string& resources) {
  const std::string command =
      fmt::format("{}='{}' timeout 60 xvfb-run -a xterm -ti vt340 {} -e '{}' >/dev/null 2>&1", kHelperVariable,
                  dir.string(), resources, fs::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dir / "probe.txt");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RealTerminal, XtermAnswersTheProbeAndShowsOurSixels) {
  if (!have("xvfb-run") || !have("xterm") || !have("xwd")) GTEST_SKIP() << "xvfb-run, xterm or xwd missing";
  const fs::path dir = fs::temp_directory_path() / fmt::format("vantok-xterm-{}", getpid());
  fs::create_directories(dir);

  // With window reports allowed, xterm tells its cell size through `CSI 16 t`
  // (its window pixels include a border, so they do not divide evenly).
  const std::string probe = run_in_xterm(dir, "-xrm 'XTerm*allowWindowOps: true'");
  ASSERT_TRUE(probe.starts_with("sixel ")) << probe;
  unsigned w = 0, h = 0;
  ASSERT_EQ(std::sscanf(probe.c_str(), "sixel %ux%u", &w, &h), 2) << probe;
  const std::size_t area = std::size_t{kImageColumns} * w * kImageRows * h;
  EXPECT_GE(red_pixels(dir / "screen.xwd"), area * 9 / 10);

  // Without them the cell size cannot be measured, and the probe says so.
  const std::string refused = run_in_xterm(dir, "");
  EXPECT_TRUE(refused.starts_with("error automatic cell pixels are unavailable: OS metrics: OS window pixels are "
                                  "not an integral multiple of columns and rows; CSI 16 t query: timed out"))
      << refused;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantok::render
