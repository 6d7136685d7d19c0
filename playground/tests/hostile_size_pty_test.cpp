// Every experience started on a pseudo terminal of a size no real terminal
// has: 65535 x 65535 cells, and no cells at all. Each either runs clamped
// to the largest window it draws and quits on its key, or refuses with a
// clear error; none addresses a cell past that window or grows past a few
// tens of megabytes, and the terminal's modes are restored either way.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "every_experience.hpp"
#include "vantok/render/terminal.hpp"
#include "vantok/test_support/pty_program.hpp"

namespace vantok::playground {
namespace {

using test_support::PtyProgram;

// A terminal that answers every probe the experiences send: Kitty graphics,
// the device attributes, the cell size and the cursor position.
class AnsweringTerminal : public PtyProgram {
 public:
  AnsweringTerminal(std::vector<std::string> argv, winsize size)
      : PtyProgram(std::move(argv), size, {"VANTOK_TEST_PROBE_TIMEOUT_MS=60000", "SHELL=/bin/sh"}) {}

  bool wait_for(std::string_view text) {
    return pump_until([&] { return output().find(text) != std::string::npos; });
  }

 private:
  void on_output(std::string_view) override {
    const std::string& out = output();
    while (true) {
      const std::size_t kitty = out.find("\x1b_Ga=q,i=", scanned_);
      const std::size_t comma = kitty == std::string::npos ? kitty : out.find(',', kitty + 9);
      const std::size_t attributes = out.find("\x1b[c", scanned_);
      const std::size_t cell = out.find("\x1b[16t", scanned_);
      const std::size_t cursor = out.find("\x1b[6n", scanned_);
      const std::size_t first = std::min({comma, attributes, cell, cursor});
      if (first == std::string::npos) break;
      if (first == comma) {
        send("\x1b_Gi=" + out.substr(kitty + 9, comma - kitty - 9) + ";OK\x1b\\");
      } else if (first == attributes) {
        send("\x1b[?62;4;22c");
      } else if (first == cell) {
        send("\x1b[6;16;8t");
      } else {
        send("\x1b[1;1R");
      }
      scanned_ = first + 1;
    }
    // Keep the scan linear: what cannot start a query is never looked at again.
    if (out.size() > scanned_ + 16) scanned_ = out.size() - 16;
  }

  std::size_t scanned_ = 0;
};

struct SizedRun {
  const char* name;
  std::vector<std::string> args;
  std::string_view drawn;  // shows once the experience runs
  std::string_view quit;
  // The overlays over the shell keep the real size: the shell's lines are laid out in it.
  bool real_size = false;
};

constexpr std::vector<SizedRun> sized_runs() {
  return {
    {"launcher", {}, "NEXT", "q"},
    {"voxel", {"voxel"}, "V O X E L", "q"},
    {"clockwork", {"clockwork"}, "STRIDER", "q"},
    {"desk", {"desk"}, "Esc exit", "\x03"},
    // Without cells the overlays have nothing to draw and only pass the
    // shell through: their session has begun once it tracks the mouse.
    {"hud", {"hud"}, "\x1b[?1003h", "\x1d", true},
    {"pet", {"pet"}, "\x1b[?1003h", "\x1d", true},
    {"notebook", {"draw", "--backend", "kitty", "--cell-pixels", "8x16"}, "In[1]", "\x1b"},
    {"jellyfish", {"jellyfish"}, "\x1b[38;2;", "q"},
    {"doctor", {"doctor"}, "VANTOK DOCTOR", "q"},
  };
}
// Left out: watch plays a video through mpv.
static_assert(every_experience::Covered<every_experience::first_missing(sized_runs(), {"watch"})>::value);
const std::vector<SizedRun> kSizedRuns = sized_runs();

constexpr long kMemoryBoundKiB = 40 * 1024;

// The farthest row and column (1-based) any cursor position `CSI row ; column H`
// in `out` names.
render::Size farthest_cursor_position(std::string_view out) {
  render::Size farthest;
  for (std::size_t at = out.find("\x1b["); at != std::string_view::npos; at = out.find("\x1b[", at + 2)) {
    std::uint16_t row = 0, column = 0;
    const char* p = out.data() + at + 2;
    const char* end = out.data() + out.size();
    auto r = std::from_chars(p, end, row);
    if (r.ec != std::errc() || r.ptr == end || *r.ptr != ';') continue;
    auto c = std::from_chars(r.ptr + 1, end, column);
    if (c.ec != std::errc() || c.ptr == end || *c.ptr != 'H') continue;
    farthest = {std::max(farthest.width, column), std::max(farthest.height, row)};
  }
  return farthest;
}

TEST(HostileSizeOnPty, EveryExperienceRunsClampedOrRefusesAndRestoresTheTerminal) {
  const struct {
    const char* name;
    winsize size;
  } sizes[] = {{"65535x65535", {65535, 65535, 0, 0}}, {"0x0", {0, 0, 0, 0}}};
  for (const auto& size : sizes) {
    for (const SizedRun& e : kSizedRuns) {
      SCOPED_TRACE(std::string(e.name) + " at " + size.name);
      std::vector<std::string> argv = {VANTOK_EXECUTABLE};
      argv.insert(argv.end(), e.args.begin(), e.args.end());
      AnsweringTerminal term(argv, size.size);
      ASSERT_TRUE(term.started());
      // Either it draws, or it ends with an error before drawing anything.
      const bool drawn = term.wait_for(e.drawn) || term.wait_for("Error: ");
      ASSERT_TRUE(drawn) << term.output().substr(0, 400);
      if (term.output().find("Error: ") == std::string::npos) term.send(e.quit);
      const auto status = term.wait_exit();
      ASSERT_TRUE(status.has_value()) << "still running after its quit key";
      if (*status != 0) {
        EXPECT_EQ(*status, 1);
        EXPECT_NE(term.output().find("Error: "), std::string::npos) << "a failure without a message";
      }
      ASSERT_TRUE(term.peak_kib().has_value());
#ifndef __SANITIZE_ADDRESS__
      // The address sanitizer's shadow and quarantine say nothing of the program's own needs.
      EXPECT_LT(*term.peak_kib(), kMemoryBoundKiB);
#endif
      EXPECT_TRUE(term.modes_restored());
      if (!e.real_size) {
        const render::Size farthest = farthest_cursor_position(term.output());
        EXPECT_LE(farthest.width, render::kMaxTerminalSize.width);
        EXPECT_LE(farthest.height, render::kMaxTerminalSize.height);
      }
    }
  }
}

}  // namespace
}  // namespace vantok::playground
