// The overlay's whole-screen repaints in tmux, beside the same child in tmux
// alone: after a new size and after a stop and continue, the screen and the
// child's modes are what the terminal had, and the child's next bytes land
// where they would have. The stop is a SIGSTOP: nothing puts the terminal
// back before it, so the repaint meets every mode the child left on (the
// screen model's test covers a terminal put back).

#include <signal.h>

#include <array>
#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/render/text.hpp"
#include "vantok/test_support/tmux_server.hpp"

namespace vantok::overlay {
namespace {

using test_support::lines_of;
using test_support::TmuxServer;

const std::string kApp = VANTOK_OVERLAY_APP;
constexpr const char* kBox = "| ov |";
constexpr std::size_t kBoxWidth = 6;
constexpr std::size_t kBoxRows = 3;

enum class Repaint { Resize, Resume };

struct RepaintCase {
  const char* name;
  // As printf reads them: the child's modes and text, then what it writes
  // once the repaint is done.
  const char* setup;
  const char* more;
  Repaint repaint;
};

void PrintTo(const RepaintCase& c, std::ostream* os) { *os << c.name; }

std::string script(const RepaintCase& c) {
  return "stty -echo; printf '" + std::string(c.setup) + "READY'; read x; printf '" + c.more + "DONE'; sleep 60";
}

// DEC line drawing for '`' to '~'.
constexpr std::array<char32_t, 31> kLineDrawing = {
    0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1, 0x2424, 0x240B, 0x2518,
    0x2510, 0x250C, 0x2514, 0x253C, 0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524,
    0x2534, 0x252C, 0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7,
};

constexpr std::string_view kBlankCell = "   39 49";

// A screen captured with renditions as rows of cells "text rendition", so
// that a line-drawing character shifted in and the same glyph written as
// UTF-8 compare equal, and so do the ways of writing one rendition. The
// capture's renditions and shift carry over from row to row.
std::vector<std::vector<std::string>> cells_of(std::string_view capture) {
  std::vector<std::vector<std::string>> rows(1);
  std::array<std::string, 10> attributes{};  // 1 to 9 by number
  std::string fg = "39", bg = "49";
  bool shifted = false;
  for (std::size_t i = 0; i < capture.size();) {
    const auto byte = static_cast<unsigned char>(capture[i]);
    if (byte == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (byte == 0x0e || byte == 0x0f) {
      shifted = byte == 0x0e;
      ++i;
      continue;
    }
    if (byte == 0x1b && i + 1 < capture.size() && capture[i + 1] == '[') {
      const std::size_t end = capture.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", i + 2);
      if (end == std::string_view::npos) break;
      std::vector<std::string> params;
      for (std::string_view rest = capture.substr(i + 2, end - i - 2);;) {
        const std::size_t semi = rest.find(';');
        params.emplace_back(rest.substr(0, semi));
        if (semi == std::string_view::npos) break;
        rest.remove_prefix(semi + 1);
      }
      for (std::size_t k = 0; capture[end] == 'm' && k < params.size(); ++k) {
        const int n = params[k].empty() ? 0 : std::stoi(params[k]);
        if (n == 0) {
          attributes = {};
          fg = "39";
          bg = "49";
        } else if (n < 10) {
          attributes[n] = "+" + std::to_string(n);
        } else if (n == 22) {
          attributes[1] = attributes[2] = "";
        } else if (n > 22 && n < 30) {
          attributes[n - 20] = "";
        } else if (n == 38 || n == 48) {
          std::string colour = std::to_string(n);
          const std::size_t count = k + 1 < params.size() && params[k + 1] == "5" ? 2 : 4;
          for (std::size_t m = 0; m < count && k + 1 < params.size(); ++m) colour += ";" + params[++k];
          (n == 38 ? fg : bg) = colour;
        } else {
          ((n >= 40 && n < 50) || n >= 100 ? bg : fg) = std::to_string(n);
        }
      }
      i = end + 1;
      continue;
    }
    if (byte == 0x1b) {
      i += 2;
      continue;
    }
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    std::string text(capture.substr(i, length));
    if (shifted && length == 1 && byte >= 0x60 && byte <= 0x7e) {
      text.clear();
      vantok::render::text::append_utf8(text, kLineDrawing[byte - 0x60]);
    }
    std::string rendition;
    for (const auto& a : attributes) rendition += a;
    rows.back().push_back(text + " " + rendition + " " + fg + " " + bg);
    i += length;
  }
  for (auto& cells : rows) {
    while (!cells.empty() && cells.back() == kBlankCell) cells.pop_back();
  }
  return rows;
}

// The pane's modes and cursor.
std::string modes(const TmuxServer& tmux) {
  return tmux.display(
      "cursor #{cursor_x},#{cursor_y} insert #{insert_flag} origin #{origin_flag} region "
      "#{scroll_region_upper},#{scroll_region_lower}");
}

class RepaintTmux : public ::testing::TestWithParam<RepaintCase> {
 protected:
  void SetUp() override {
    if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(RepaintTmux, ShowsWhatTheTerminalHadAndKeepsTheChildsModes) {
  const RepaintCase& c = GetParam();
  TmuxServer alone;
  TmuxServer overlaid;
  alone.start("sh -c " + TmuxServer::quote(script(c)));
  overlaid.start("exec " + kApp + " sh -c " + TmuxServer::quote(script(c)));
  ASSERT_TRUE(alone.wait_for("READY")) << alone.screen();
  ASSERT_TRUE(overlaid.wait_for("READY") && overlaid.wait_for(kBox)) << overlaid.screen();

  std::size_t columns = 80;
  if (c.repaint == Repaint::Resize) {
    columns = 100;
    alone.resize(100, 30);
    overlaid.resize(100, 30);
    // The box moves to the new right edge once the screen is back.
    ASSERT_TRUE(overlaid.wait_until([](const std::string& s) {
      const auto lines = lines_of(s);
      return lines.size() > 1 && lines[1].size() >= 100 && lines[1].substr(94, kBoxWidth) == kBox;
    })) << overlaid.screen();
  } else {
    const int pid = std::stoi(overlaid.display("#{pane_pid}"));
    // tmux continues a stopped pane at once; the continue is sent here
    // again so that it is pending before the key below, whose echo the
    // session then reads after the resume.
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
  }
  const std::string repainted = overlaid.styled_screen();

  alone.keys("Enter");
  overlaid.keys("Enter");
  ASSERT_TRUE(alone.wait_for("DONE")) << alone.screen();
  ASSERT_TRUE(overlaid.wait_for("DONE")) << overlaid.screen();

  // Cell by cell, text and rendition; the box's rows without the box.
  const auto rows_alone = cells_of(alone.styled_screen());
  const auto rows_overlaid = cells_of(overlaid.styled_screen());
  ASSERT_EQ(rows_overlaid.size(), rows_alone.size());
  for (std::size_t y = 0; y < rows_alone.size(); ++y) {
    auto theirs = rows_alone[y];
    auto ours = rows_overlaid[y];
    if (y < kBoxRows) {
      ours.resize(std::min(ours.size(), columns - kBoxWidth));
      theirs.resize(std::min(theirs.size(), columns - kBoxWidth));
      while (!ours.empty() && ours.back() == kBlankCell) ours.pop_back();
    }
    EXPECT_EQ(ours, theirs) << "row " << y << "\nrepainted:\n" << repainted;
  }
  EXPECT_EQ(modes(overlaid), modes(alone));
}

// The scrolled-back view is drawn in plain placement over a child that left
// the line-drawing set in G0, and the child has it again back on the live
// screen.
TEST(RepaintTmuxView, TheScrolledBackViewIsDrawnInPlainPlacement) {
  if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxServer tmux;
  const std::string child =
      "stty -echo; for i in $(seq 1 60); do echo line$i; done; printf '\\033(0READY'; read x; printf 'lqkDONE'; "
      "sleep 60";
  tmux.start("exec " + kApp + " --mouse sh -c " + TmuxServer::quote(child));
  ASSERT_TRUE(tmux.wait_for("READY") && tmux.wait_for(kBox)) << tmux.screen();
  for (int i = 0; i < 3; ++i) tmux.keys(test_support::sgr_mouse(64, 10, 10, 'M'));
  ASSERT_TRUE(tmux.wait_for("line30")) << tmux.screen();
  // tmux shows a line-drawing cell shifted in.
  EXPECT_EQ(tmux.styled_screen().find('\x0e'), std::string::npos) << tmux.styled_screen();
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for("DONE")) << tmux.screen();
  const auto rows = cells_of(tmux.styled_screen());
  bool drawn = false;
  for (const auto& row : rows) {
    for (std::size_t x = 0; x + 3 < row.size(); ++x) {
      drawn = drawn || (row[x].starts_with("\u250C") && row[x + 3] == "D  39 49");
    }
  }
  EXPECT_TRUE(drawn) << tmux.styled_screen();
}

constexpr const char* kOrigin = "\\033[6;1Htop\\033[5;10r\\033[?6h\\033[3;4H";
constexpr const char* kOriginMore = "\\033[4;1HFIRST\\033[20;3H";
constexpr const char* kG0 = "\\033[4;1Hplain text\\033[5;1H\\033(0lqqk";
constexpr const char* kG1 = "\\033[4;1Hplain text\\033[5;1H\\033)0\\016lqqk";
constexpr const char* kInsert = "\\033[5;1Habcdef\\033[5;3H\\033[4h";

INSTANTIATE_TEST_SUITE_P(
    Modes, RepaintTmux,
    ::testing::Values(RepaintCase{"origin_mode_in_a_region_resized", kOrigin, kOriginMore, Repaint::Resize},
                      RepaintCase{"origin_mode_in_a_region_resumed", kOrigin, kOriginMore, Repaint::Resume},
                      RepaintCase{"line_drawing_in_g0_resized", kG0, "\\r\\nxAx", Repaint::Resize},
                      RepaintCase{"line_drawing_in_g0_resumed", kG0, "\\r\\nxAx", Repaint::Resume},
                      RepaintCase{"line_drawing_shifted_in_from_g1_resized", kG1, "\\r\\nxBx\\017xCx", Repaint::Resize},
                      RepaintCase{"line_drawing_shifted_in_from_g1_resumed", kG1, "\\r\\nxBx\\017xCx", Repaint::Resume},
                      RepaintCase{"insert_mode_resized", kInsert, "XY", Repaint::Resize},
                      RepaintCase{"insert_mode_resumed", kInsert, "XY", Repaint::Resume}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::overlay
