// `hud` in a real kitty on a virtual display, the window made narrower or
// lower and then as before: kitty pushes rows into its scrollback before the
// session hears of the new size, and none of them may carry the box. The text
// is read through kitty's own remote control. Skipped when kitty or xvfb-run
// is missing.

#include <algorithm>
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

// kitty on a virtual display of its own, read through its remote control.
class RealKitty : public ::testing::Test {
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

  std::string kitty(const std::string& command) const { return test_support::kitty_remote(dir_, command); }

  // kitty at 100x30 running `script` under sh, in a process group of its own.
  test_support::TerminalGroup start(const std::string& script) const {
    const fs::path file = dir_ / "run.sh";
    std::ofstream(file) << script;
    return test_support::TerminalGroup(fmt::format(
        "TMPDIR='{}' exec xvfb-run -a -n {} -s '-screen 0 1920x1200x24' kitty --config NONE "
        "-o allow_remote_control=yes --listen-on 'unix:{}' -o remember_window_size=no -o initial_window_width=100c "
        "-o initial_window_height=30c -o font_size=11 sh '{}' >/dev/null 2>&1",
        (dir_ / "tmp").string(), 100 + getpid() % 800, (dir_ / "kitty.sock").string(), file.string()));
  }

  void resize(KittySize size) const {
    kitty(fmt::format("resize-os-window --unit cells --width {} --height {}", size.columns, size.rows));
  }

  const fs::path dir_ = fs::temp_directory_path() / fmt::format("vantok-kitty-resize-{}", getpid());
};

class RealKittyResize : public RealKitty, public ::testing::WithParamInterface<KittyResizeCase> {
 protected:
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
};

TEST_P(RealKittyResize, TheScrollbackHoldsTheChildsLinesWithoutTheBox) {
  const KittyResizeCase& c = GetParam();
  test_support::TerminalGroup terminal = start(fmt::format(
      "'{}' hud -- sh -c \"i=1; while [ \\$i -le 40 ]; do printf 'L%02d %086d\\r\\n' \\$i \\$i; i=\\$((i+1)); "
      "done; printf 'prompt$ '; sleep infinity\"\n",
      VANTOK_EXECUTABLE));
  // Generous: a loaded machine may be slow to start a terminal.
  bool drawn = terminal.wait_until([&] { return drawn_at({100, 30}); }, 90s, 200ms);
  for (const KittySize& size : c.sizes) {
    if (!drawn) break;
    resize(size);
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

// An inline experience in kitty after five shell lines and its command
// line, the window resized while it runs, then left with q.
struct KittyInlineCase {
  const char* name;
  const char* arguments;
};

void PrintTo(const KittyInlineCase& c, std::ostream* os) { *os << c.name; }

class RealKittyInline : public RealKitty {
 protected:
  // The frame stands drawn at the window's size: one of its rows reaches
  // into the last ten of `size.columns`, on a screen of `size.rows` rows.
  bool frame_at(KittySize size) const {
    const std::vector<std::string> rows = test_support::split_lines(kitty("get-text"));
    if (rows.size() < static_cast<std::size_t>(size.rows)) return false;
    std::size_t widest = 0;
    for (const std::string& row : rows) {
      widest = std::max(widest, test_support::columns_of(row.substr(0, row.find_last_not_of(' ') + 1)));
    }
    return widest <= static_cast<std::size_t>(size.columns) && widest > static_cast<std::size_t>(size.columns) - 10;
  }
};

class RealKittyInlineResize : public RealKittyInline, public ::testing::WithParamInterface<KittyInlineCase> {};

TEST_P(RealKittyInlineResize, KeepsTheShellLinesAndNoOldFrame) {
  const KittyInlineCase& c = GetParam();
  test_support::TerminalGroup terminal = start(fmt::format(
      "i=1; while [ $i -le 5 ]; do printf 'shell %02d\\n' $i; i=$((i+1)); done\n"
      "printf '$ vantok{0}\\n'\n'{1}'{0}\nprintf 'left\\n'\nsleep infinity\n",
      c.arguments, VANTOK_EXECUTABLE));
  bool drawn = terminal.wait_until([&] { return frame_at({100, 30}); }, 90s, 200ms);
  const std::vector<KittySize> sizes = {{70, 30}, {100, 30}, {100, 20}, {100, 34}};
  std::string stuck = drawn ? "" : "at 100x30";
  for (const KittySize& size : sizes) {
    if (!drawn) break;
    resize(size);
    // Generous: kitty draws in software here, beside a program drawing at
    // full speed, and CI may have two cores.
    drawn = terminal.wait_until([&] { return frame_at(size); }, 60s, 200ms);
    if (!drawn) stuck = fmt::format("at {}x{}:\n{}", size.columns, size.rows, kitty("get-text"));
  }
  kitty("send-text q");
  const bool left = terminal.wait_until([&] { return kitty("get-text").find("left\n") != std::string::npos; }, 30s, 200ms);
  const std::string all = kitty("get-text --extent all");
  terminal.end();
  ASSERT_TRUE(drawn) << stuck;
  ASSERT_TRUE(left) << all;

  // The shell's lines and the command line once each, in order; after them
  // no more rows than the last screen held: the last frame and what the
  // script printed after it.
  std::vector<std::string> lines;
  for (const std::string& line : test_support::split_lines(all)) lines.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  std::vector<std::string> expected;
  for (int n = 1; n <= 5; ++n) expected.push_back(fmt::format("shell {:02}", n));
  expected.push_back(fmt::format("$ vantok{}", c.arguments));
  std::vector<std::string> shell(lines.begin(), lines.begin() + std::min<std::size_t>(lines.size(), expected.size()));
  EXPECT_EQ(shell, expected) << all;
  const auto command_line = std::find(lines.begin(), lines.end(), expected.back());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), expected.back()), 1) << all;
  const auto end = std::find(command_line, lines.end(), "left");
  const auto rows = std::count_if(command_line, end, [](const std::string& line) { return !line.empty(); });
  EXPECT_LE(rows, 34) << all;
}

INSTANTIATE_TEST_SUITE_P(Kitty, RealKittyInlineResize,
                         ::testing::Values(KittyInlineCase{"launcher", ""}, KittyInlineCase{"doctor", " doctor"},
                                           KittyInlineCase{"jellyfish", " jellyfish"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground
