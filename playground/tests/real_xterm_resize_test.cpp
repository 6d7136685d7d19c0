// `hud` in a real xterm as users run it (its default resources: no window
// operations), the window resized by the X server as a window manager
// resizes it, then the HUD left: xterm's record of every page, its saved
// lines included (`CSI ? 11 i`), holds each of the child's lines once and no
// piece of the box. The screen is read while the HUD runs through xterm's
// print action, bound to a key. Skipped when a program is missing.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "vantok/test_support/real_terminal.hpp"

namespace vantok::playground {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct XtermSize {
  int columns;
  int rows;
};

struct XtermResizeCase {
  const char* name;
  XtermSize start;
  std::vector<XtermSize> sizes;
  int lines;
  // Columns of each child line: "L01 " and zeros.
  int width;
};

void PrintTo(const XtermResizeCase& c, std::ostream* os) { *os << c.name; }

// The font's cell and the window's border, in pixels, as xterm starts with
// `-fa 'DejaVu Sans Mono' -fs 10`.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 17;
constexpr int kBorder = 4;

class RealXtermResize : public ::testing::TestWithParam<XtermResizeCase> {
 protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "xterm", "xdotool"}) {
      if (!test_support::have_program(program)) GTEST_SKIP() << program << " missing";
    }
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code error;
    for (int pass = 0; pass < 100 && fs::exists(dir_, error); ++pass) fs::remove_all(dir_, error);
  }

  std::string xdotool(const std::string& arguments) const {
    const fs::path out = dir_ / "xdotool.txt";
    if (std::system(fmt::format("DISPLAY=:{} xdotool {} >'{}' 2>/dev/null", display_, arguments, out.string())
                        .c_str()) != 0) {
      return {};
    }
    return test_support::read_text_file(out);
  }

  // The screen as xterm prints it on the print key, one plain line a row.
  std::vector<std::string> printed_screen() {
    fs::remove(printed_);
    xdotool("mousemove 20 20 key ctrl+shift+F12");
    std::vector<std::string> lines;
    for (int wait = 0; wait < 20 && lines.empty(); ++wait) {
      std::this_thread::sleep_for(50ms);
      lines = test_support::xterm_printed_lines(test_support::read_text_file(printed_));
    }
    return lines;
  }

  // The box stands drawn at the window's size: its top right corner within
  // the last ten of `size.columns`, on a screen of `size.rows` rows.
  bool drawn_at(XtermSize size) {
    const std::vector<std::string> rows = printed_screen();
    last_screen_.clear();
    for (const std::string& row : rows) last_screen_ += row + "\n";
    if (rows.size() != static_cast<std::size_t>(size.rows)) return false;
    for (const std::string& row : rows) {
      if (row.find("vantok HUD") == std::string::npos) continue;
      const std::size_t corner = row.rfind("\u256e");
      if (corner == std::string::npos) return false;
      const std::size_t columns = test_support::columns_of(row.substr(0, corner)) + 1;
      return columns <= static_cast<std::size_t>(size.columns) && columns > static_cast<std::size_t>(size.columns) - 10;
    }
    return false;
  }

  void resize(XtermSize size) {
    xdotool(fmt::format("windowsize {} {} {}", window_, size.columns * kCellWidth + kBorder,
                        size.rows * kCellHeight + kBorder));
  }

  const fs::path dir_ = fs::temp_directory_path() / fmt::format("vantok-xterm-resize-{}", getpid());
  const fs::path printed_ = dir_ / "printed.txt";
  std::string display_;
  std::string window_;
  // What the last print of the screen showed.
  std::string last_screen_;
};

TEST_P(RealXtermResize, SavedLinesHoldEachLineOnceAndNoBox) {
  const XtermResizeCase& c = GetParam();
  const fs::path display = dir_ / "display";
  test_support::TerminalGroup server(fmt::format(
      "exec Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1200x24 3>'{}' >/dev/null 2>&1", display.string()));
  ASSERT_TRUE(server.wait_until([&] { return test_support::read_text_file(display).ends_with("\n"); }, 30s, 50ms));
  display_ = test_support::read_text_file(display);
  display_.pop_back();

  const fs::path done = dir_ / "done";
  const fs::path script = dir_ / "run.sh";
  // After the HUD the script prints every page with the saved lines: the
  // mark before it tells that print from the ones taken while it ran.
  std::ofstream(script) << fmt::format(
      "'{}' hud -- sh -c \"i=1; while [ \\$i -le {} ]; do printf 'L%02d %0{}d\\r\\n' \\$i \\$i; i=\\$((i+1)); done; "
      "while [ ! -e '{}' ]; do sleep 0.1; done\"\n"
      "printf 'left\\r\\n\\033[?11i'\nsleep 60\n",
      VANTOK_EXECUTABLE, c.lines, c.width - 4, done.string());
  test_support::TerminalGroup terminal(fmt::format(
      "DISPLAY=:{} exec xterm -ti vt340 -geometry {}x{}+0+0 -xrm 'XTerm*decTerminalID: vt340' "
      "-fa 'DejaVu Sans Mono' -fs 10 -xrm 'XTerm*printerCommand: cat > {}' -xrm 'XTerm*printerAutoClose: true' "
      "-xrm 'XTerm*VT100.translations: #override Ctrl Shift<Key>F12: print()' -e sh '{}' >'{}' 2>&1",
      display_, c.start.columns, c.start.rows, printed_.string(), script.string(), (dir_ / "xterm.log").string()));
  ASSERT_TRUE(terminal.wait_until(
      [&] {
        window_ = xdotool("search --onlyvisible --class xterm");
        return !window_.empty();
      },
      60s, 100ms))
      << test_support::read_text_file(dir_ / "xterm.log");
  window_ = window_.substr(0, window_.find('\n'));

  // Generous: a loaded machine may be slow to start a terminal.
  bool drawn = terminal.wait_until([&] { return drawn_at(c.start); }, 60s, 200ms);
  for (const XtermSize& size : c.sizes) {
    if (!drawn) break;
    resize(size);
    drawn = terminal.wait_until([&] { return drawn_at(size); }, 30s, 200ms);
  }
  std::ofstream{done};
  std::vector<std::string> all;
  terminal.wait_until(
      [&] {
        all = test_support::xterm_printed_lines(test_support::read_text_file(printed_));
        return std::ranges::find(all, "left") != all.end();
      },
      30s, 100ms);
  terminal.end();
  server.end();
  ASSERT_TRUE(drawn) << "the box was never drawn at the new size; the screen:\n" << last_screen_;

  std::string record;
  for (const std::string& line : all) record += line + "\n";
  ASSERT_NE(std::ranges::find(all, "left"), all.end()) << record;
  std::map<int, int> seen;
  for (const std::string& line : all) {
    EXPECT_FALSE(test_support::has_box(line)) << line << "\n" << record;
    if (line.size() > 3 && line[0] == 'L' && line[3] == ' ') ++seen[std::stoi(line.substr(1, 2))];
  }
  for (int n = 1; n <= c.lines; ++n) EXPECT_EQ(seen[n], 1) << "line " << n << "\n" << record;
}

INSTANTIATE_TEST_SUITE_P(
    Xterm, RealXtermResize,
    ::testing::Values(XtermResizeCase{"narrower", {100, 30}, {{90, 30}}, 20, 8},
                      XtermResizeCase{"wider", {100, 30}, {{110, 30}}, 20, 8},
                      XtermResizeCase{"lower", {100, 30}, {{100, 24}}, 20, 8},
                      XtermResizeCase{"taller", {100, 30}, {{100, 36}}, 20, 8},
                      XtermResizeCase{"forty_wide_lines_narrower_and_back", {100, 30}, {{70, 30}, {100, 30}}, 40, 90}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground
