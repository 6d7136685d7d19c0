// `hud` in a real kitty on a virtual display, the window made narrower or
// lower and then as before: kitty pushes rows into its scrollback before the
// session hears of the new size, and none of them may carry the box. The text
// is read through kitty's own remote control. Skipped when kitty or xvfb-run
// is missing.

#include <filesystem>
#include <fstream>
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

struct KittySize {
  int columns;
  int rows;
};

struct KittyResizeCase {
  const char* name;
  std::vector<KittySize> sizes;
  // The child's lines the scrollback must hold whole, from L01 on.
  int whole_lines;
};

void PrintTo(const KittyResizeCase& c, std::ostream* os) { *os << c.name; }

// The child's line n: 90 columns, numbered.
std::string child_line(int n) { return fmt::format("L{:02} {:086}", n, n); }

class RealKittyResize : public ::testing::TestWithParam<KittyResizeCase> {
 protected:
  void SetUp() override {
    if (!test_support::have_program("xvfb-run") || !test_support::have_program("kitty")) {
      GTEST_SKIP() << "xvfb-run or kitty missing";
    }
    test_support::remove_run_directory(dir_);
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override {
    test_support::remove_run_directory(dir_);
  }

  std::string kitty(const std::string& command) const {
    const fs::path out = dir_ / "out.txt";
    if (std::system(fmt::format("kitty @ --to 'unix:{}' {} >'{}' 2>/dev/null", (dir_ / "kitty.sock").string(),
                                command, out.string())
                        .c_str()) != 0) {
      return {};
    }
    return test_support::read_text_file(out);
  }

  // The box stands drawn at the window's size: its top row ends with its
  // corner within `size.columns`, on a screen of `size.rows` rows.
  bool drawn_at(KittySize size) const {
    const std::string text = kitty("get-text --add-wrap-markers");
    std::vector<std::string> rows;
    for (const std::string& line : test_support::split_lines(text)) {
      for (const std::string& row : test_support::split_lines(line, '\r')) rows.push_back(row);
    }
    for (const std::string& row : rows) {
      if (row.find("vantok HUD") == std::string::npos) continue;
      const std::size_t end = row.find_last_not_of(' ');
      const std::string drawn = row.substr(0, end + 1);
      return drawn.ends_with("\u256e") && test_support::columns_of(drawn) <= static_cast<std::size_t>(size.columns) &&
             test_support::columns_of(drawn) > static_cast<std::size_t>(size.columns) - 10 &&
             rows.size() >= static_cast<std::size_t>(size.rows) - 1;
    }
    return false;
  }

  const fs::path dir_ = fs::temp_directory_path() / fmt::format("vantok-kitty-resize-{}", getpid());
};

TEST_P(RealKittyResize, TheScrollbackHoldsTheChildsLinesWithoutTheBox) {
  const KittyResizeCase& c = GetParam();
  const fs::path script = dir_ / "run.sh";
  std::ofstream(script) << fmt::format(
      "'{}' hud -- sh -c \"i=1; while [ \\$i -le 40 ]; do printf 'L%02d %086d\\r\\n' \\$i \\$i; i=\\$((i+1)); "
      "done; printf 'prompt$ '; sleep 120\"\n",
      VANTOK_EXECUTABLE);
  const std::string command = fmt::format(
      "TMPDIR='{}' exec xvfb-run -a -n {} -s '-screen 0 1920x1200x24' kitty --config NONE -o allow_remote_control=yes "
      "--listen-on 'unix:{}' -o remember_window_size=no -o initial_window_width=100c -o initial_window_height=30c "
      "-o font_size=11 sh '{}' >/dev/null 2>&1",
      (dir_ / "tmp").string(), 100 + getpid() % 800, (dir_ / "kitty.sock").string(), script.string());
  test_support::TerminalGroup terminal(command);
  // Generous: a loaded machine may be slow to start a terminal.
  bool drawn = terminal.wait_until([&] { return drawn_at({100, 30}); }, 90s, 200ms);
  for (const KittySize& size : c.sizes) {
    if (!drawn) break;
    kitty(fmt::format("resize-os-window --unit cells --width {} --height {}", size.columns, size.rows));
    drawn = terminal.wait_until([&] { return drawn_at(size); }, 30s, 200ms);
  }
  const std::string all = kitty("get-text --extent all");
  terminal.end();
  ASSERT_TRUE(drawn) << all;

  const std::vector<std::string> lines = test_support::split_lines(all);
  std::size_t next = 1;
  for (const std::string& line : lines) {
    if (next > static_cast<std::size_t>(c.whole_lines)) break;
    EXPECT_FALSE(test_support::has_box(line)) << line;
    if (line.starts_with(fmt::format("L{:02} ", next))) {
      EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), child_line(static_cast<int>(next)));
      ++next;
    }
  }
  EXPECT_EQ(next, static_cast<std::size_t>(c.whole_lines) + 1) << all;
}

// At 100x30 the screen holds L12 to L40 and the prompt. Narrower, each line
// takes two rows and kitty alone lets L12 to L25 go whole; lower, L12 to L17.
INSTANTIATE_TEST_SUITE_P(Kitty, RealKittyResize,
                         ::testing::Values(KittyResizeCase{"narrower_and_back", {{70, 30}, {100, 30}}, 25},
                                           KittyResizeCase{"lower_and_back", {{100, 24}, {100, 30}}, 17}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground
