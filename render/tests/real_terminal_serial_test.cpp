// Real terminals on the other side: xterm in its VT340 mode and kitty, on a
// virtual X display, answer our probe, and the images our presenters make
// appear on their screens (read back with xwd). Skipped when a program is
// missing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "vantok/test_support/real_terminal.hpp"
#include "raster_fixtures.hpp"
#include "vantok/render/cluster_widths.hpp"
#include "vantok/render/raster_presenter.hpp"
#include "vantok/render/raw_mode.hpp"

namespace vantok::render {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kHelperVariable = "VANTOK_TERMINAL_HELPER";
constexpr std::uint16_t kImageColumns = 8, kImageRows = 2;

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::uint32_t big_endian(const std::string& data, std::size_t at) {
  return (std::uint32_t(std::uint8_t(data[at])) << 24) | (std::uint32_t(std::uint8_t(data[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(data[at + 2])) << 8) | std::uint8_t(data[at + 3]);
}

// Red pixels of a TrueColor XWD screenshot (24 or 32 bits per pixel).
std::size_t red_pixels(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.size() < 100) return 0;
  const auto field = [&](int i) { return big_endian(data, std::size_t(i) * 4); };
  const std::uint32_t header = field(0), width = field(4), height = field(5), little = field(7) == 0;
  const std::uint32_t bytes = field(11) / 8, line = field(12), colors = field(19);
  if (bytes != 3 && bytes != 4) return 0;
  const std::size_t start = header + std::size_t{colors} * 12;
  std::size_t red = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t at = start + std::size_t{y} * line + std::size_t{x} * bytes;
      if (at + bytes > data.size()) return red;
      std::uint32_t px = 0;
      for (std::uint32_t k = 0; k < bytes; ++k) {
        const std::uint32_t byte = std::uint8_t(data[at + k]);
        px |= little ? byte << (8 * k) : byte << (8 * (bytes - 1 - k));
      }
      const unsigned r = (px >> 16) & 255, g = (px >> 8) & 255, b = px & 255;
      if (r > 200 && g < 60 && b < 60) ++red;
    }
  }
  return red;
}

// Asks the terminal on `out` for its device attributes and reads `in` up to
// the answer's end, for at most `bound`; false when none came.
bool answered_after(int in, int out, std::chrono::milliseconds bound) {
  auto raw = RawMode::enable(in);
  if (!raw) return false;
  (void)!::write(out, "\x1b[c", 3);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  std::string reply;
  while (!reply.ends_with('c')) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{in, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) return false;
    char c = 0;
    if (::read(in, &c, 1) != 1) return false;
    reply += c;
  }
  return true;
}

// Inside the terminal: probe, ask whether double-width lines are drawn, draw
// a red image through the presenter the probe chose at the top-left corner,
// and photograph the screen.
int run_helper(const fs::path& dir) {
  // Generous: a loaded machine may be slow to answer; only the refusing case waits it out.
  auto found = RasterCapabilities::probe(RasterBackend::Auto, std::nullopt, 3s);
  if (!found) {
    write_file(dir / "probe.txt", "error " + found.error().message());
    return 0;
  }
  const CellPixels cell = found->cell_pixels;
  write_file(dir / "probe.txt", fmt::format("{} {}x{}", found->kind == RasterSupport::Kind::Sixel ? "sixel" : "kitty",
                                            cell.width, cell.height));
  // Whether the terminal draws double-width lines, asked as a session does.
  const auto widths = ClusterWidths::probe(3s);
  write_file(dir / "double_size.txt", !widths || !widths->double_size_lines ? "unmeasured"
                                      : *widths->double_size_lines         ? "drawn"
                                                                           : "single width");
  RasterPresenter presenter = RasterPresenter::from_request(RasterRequest::fullscreen_session(*found), true);
  Buffer buffer(20, 6);
  const Raster image = *Raster::create(16, 4, {255, 0, 0});
  // One frame as the renderer writes it: raster output, then the commit.
  const auto frame = [&](std::uint16_t x) -> std::expected<std::string, IoError> {
    testing::place(buffer, image, x, 0, kImageColumns, kImageRows);
    auto plan = presenter.prepare(buffer, 0, 0, false, 1, false, false);
    if (!plan) return std::unexpected(plan.error());
    std::string out = plan->erase() ? "\x1b[2J" : "";
    for (const SixelTile& tile : plan->sixel_tiles()) {
      out += fmt::format("\x1b[{};{}H", tile.row + 1, tile.column + 1);
      out.append(tile.bytes->begin(), tile.bytes->end());
    }
    out.append(plan->kitty_output().begin(), plan->kitty_output().end());
    presenter.begin_write(*plan);
    presenter.commit(std::move(*plan));
    buffer.swap_frames();
    return out;
  };
  // The image is drawn, then moved one cell to the right.
  auto first = frame(0);
  auto moved = first ? frame(1) : first;
  if (!moved) {
    write_file(dir / "probe.txt", "error " + moved.error().message());
    return 0;
  }
  write_file(dir / "output.bin", *first + *moved);
  // The terminal draws when it gets round to it: photograph until the image
  // is there or a few seconds passed.
  const fs::path screen = dir / "screen.xwd";
  const std::string shot = "xwd -root -silent -out '" + screen.string() + "'";
  const std::size_t area = std::size_t{kImageColumns} * cell.width * kImageRows * cell.height;
  const auto show = [&](const std::string& bytes) {
    (void)!::write(1, bytes.data(), bytes.size());
    for (int attempt = 0; attempt < 50; ++attempt) {
      std::this_thread::sleep_for(100ms);
      if (std::system(shot.c_str()) != 0 || red_pixels(screen) >= area) return;
    }
  };
  show("\x1b[?25l\x1b[2J" + *first);
  // The move, then a question: a terminal answers in order, so its answer
  // says it has taken the move, and whatever the move deletes with it.
  (void)!::write(1, moved->data(), moved->size());
  if (!answered_after(0, 1, 10s)) {
    write_file(dir / "probe.txt", "error the terminal did not answer after the move");
    return 0;
  }
  show("");
  return 0;
}

// The helper runs in place of the tests when a terminal starts this binary.
const bool kHelperRan = [] {
  if (const char* dir = std::getenv(kHelperVariable)) {
    const int status = run_helper(dir);
    write_file(fs::path(dir) / "done", "");
    std::_Exit(status);
  }
  return false;
}();

// Removes `dir` while the virtual display's own helpers, ended a moment ago,
// may still be removing their files in it: a file that vanishes under the
// walk only means another pass.
void remove_tree(const fs::path& dir) {
  std::error_code error;
  for (int pass = 0; pass < 100 && fs::exists(dir, error); ++pass) fs::remove_all(dir, error);
  EXPECT_FALSE(fs::exists(dir, error)) << dir << ": " << error.message();
}

// Runs `terminal` with this binary as its program on a virtual display, until
// the helper says it is done. Some terminals linger after their program has
// exited, so the whole process group is ended then rather than awaited.
std::string run_in(const fs::path& dir, const std::string& terminal) {
  remove_tree(dir);  // nothing left from an earlier run
  fs::create_directories(dir / "tmp");
  const std::string command =
      // Display numbers are searched from one of our own: two servers that
      // start at once from the same number may both take it. xvfb-run's own
      // folder goes into ours, which is removed even when xvfb-run is ended.
      fmt::format("{}='{}' TMPDIR='{}' exec xvfb-run -a -n {} -s '-screen 0 800x600x24' {} '{}' >/dev/null 2>&1",
                  kHelperVariable, dir.string(), (dir / "tmp").string(), 100 + getpid() % 800, terminal,
                  fs::read_symlink("/proc/self/exe").string());
  test_support::TerminalGroup group(command);
  group.wait_until([&] { return fs::exists(dir / "done"); }, 60s, 50ms);
  group.end();
  EXPECT_TRUE(fs::exists(dir / "done")) << terminal << " did not run the helper to its end";
  return test_support::read_text_file(dir / "probe.txt");
}

class RealTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test_support::have_program("xvfb-run") || !test_support::have_program("xwd")) GTEST_SKIP() << "xvfb-run or xwd missing";
    fs::create_directories(dir_);
  }
  void TearDown() override { remove_tree(dir_); }

  // The probe's answer and, when it found a protocol, that the whole image
  // reached the screen.
  std::string probe_and_draw(const std::string& terminal, std::string_view protocol) {
    const std::string probe = run_in(dir_, terminal);
    unsigned w = 0, h = 0;
    const std::string format = std::string(protocol) + " %ux%u";
    if (std::sscanf(probe.c_str(), format.c_str(), &w, &h) == 2) {
      EXPECT_GE(red_pixels(dir_ / "screen.xwd"), std::size_t{kImageColumns} * w * kImageRows * h * 9 / 10);
    }
    return probe;
  }

  const fs::path dir_ = fs::temp_directory_path() / fmt::format("vantok-terminal-{}", getpid());
};

TEST_F(RealTerminal, XtermAnswersTheProbeAndShowsOurSixels) {
  if (!test_support::have_program("xterm")) GTEST_SKIP() << "xterm missing";
  // With window reports allowed, xterm tells its cell size through `CSI 16 t`
  // (its window pixels include a border, so they do not divide evenly). A
  // TrueType font, as most users have: xterm draws text through another
  // path with it, one that a wide character on a double-size line crashes.
  const std::string xterm = "xterm -ti vt340 -fa 'DejaVu Sans Mono' -fs 10 ";
  const std::string probe = probe_and_draw(xterm + "-xrm 'XTerm*allowWindowOps: true' -e", "sixel");
  EXPECT_TRUE(probe.starts_with("sixel ")) << probe;
  EXPECT_EQ(test_support::read_text_file(dir_ / "double_size.txt"), "drawn");

  // With its defaults it answers no window report: the cell comes from the
  // window's pixels, the border rounded away, and is the same.
  EXPECT_EQ(probe_and_draw(xterm + "-e", "sixel"), probe);
}

TEST_F(RealTerminal, KittyAnswersTheProbeAndShowsOurImages) {
  if (!test_support::have_program("kitty")) GTEST_SKIP() << "kitty missing";
  const std::string probe = probe_and_draw("kitty -o allow_remote_control=no", "kitty");
  EXPECT_TRUE(probe.starts_with("kitty ")) << probe;
  EXPECT_EQ(test_support::read_text_file(dir_ / "double_size.txt"), "single width");
}

}  // namespace
}  // namespace vantok::render
