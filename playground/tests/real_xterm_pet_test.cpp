// The Sixel pet in a real xterm as users run it (a VT340 with its default
// resources: no window operations, Sixel scrolling on), at window heights
// where a picture ending on the last row made xterm scroll the whole screen:
// while the whale roams over `seq 1 16`, the screen still reads 1 to 16 from
// the top. xterm prints its screen (its print action, bound to a key) to a
// file. Skipped when a program is missing.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "vantok/test_support/real_terminal.hpp"

namespace vantok::playground {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RealXtermPet : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!test_support::have_program("xvfb-run") || !test_support::have_program("xterm") ||
        !test_support::have_program("xdotool")) {
      GTEST_SKIP() << "xvfb-run, xterm or xdotool missing";
    }
    test_support::remove_run_directory(dir_);
    fs::create_directories(dir_ / "tmp");
  }
  void TearDown() override {
    test_support::remove_run_directory(dir_);
  }

  // The screen's lines as xterm printed them while the pet roamed in a
  // window `rows` high; empty when it never printed.
  std::vector<std::string> screen_while_the_pet_roams(int rows) {
    const fs::path printed = dir_ / "screen.txt";
    const fs::path script = dir_ / "run.sh";
    const fs::path read = dir_ / "read";
    // The print key is pressed once the whale has roamed a while: real time
    // on purpose, as the pet moves on its own clock and every frame of the
    // span is one the screen must not scroll under. The command lives until
    // the test has read the printed screen.
    std::ofstream(script) << fmt::format(
        "(sleep 10; xdotool mousemove 20 20 key ctrl+shift+F12) &\n"
        "'{}' pet --lang en --features roam -- sh -c 'seq 1 16; while [ ! -e {} ]; do sleep 0.1; done'\n"
        "sleep infinity\n",
        VANTOK_EXECUTABLE, read.string());
    const std::string command = fmt::format(
        "TMPDIR='{}' exec xvfb-run -a -n {} -s '-screen 0 1280x1024x24' xterm -ti vt340 -geometry 80x{}+0+0 "
        "-xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' -fa 'DejaVu Sans Mono' -fs 10 "
        "-xrm 'XTerm*printerCommand: cat > {}' -xrm 'XTerm*printerAutoClose: true' "
        "-xrm 'XTerm*VT100.translations: #override Ctrl Shift<Key>F12: print()' -e sh '{}' >/dev/null 2>&1",
        (dir_ / "tmp").string(), 100 + (getpid() + rows) % 800, rows, printed.string(), script.string());
    test_support::TerminalGroup terminal(command);
    // xterm prints every row of the screen, each ending its line.
    const auto whole = [&] {
      const std::string text = test_support::read_text_file(printed);
      return std::count(text.begin(), text.end(), '\n') >= rows;
    };
    terminal.wait_until(whole, 90s, 200ms);
    std::ofstream{read};
    terminal.end();
    return test_support::xterm_printed_lines(test_support::read_text_file(printed));
  }

  const fs::path dir_ = fs::temp_directory_path() / fmt::format("vantok-xterm-pet-{}", getpid());
};

TEST_P(RealXtermPet, TheScreenNeverScrollsUnderTheWhale) {
  const int rows = GetParam();
  const std::vector<std::string> lines = screen_while_the_pet_roams(rows);
  ASSERT_GE(lines.size(), 16u) << rows << " rows: xterm printed no screen";
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(lines[n - 1], std::to_string(n)) << rows << " rows, line " << n;
}

// 24 rows was clean before; 23 and 29 are heights where the whale's picture
// ended on the last row with 17-pixel cells.
INSTANTIATE_TEST_SUITE_P(Heights, RealXtermPet, ::testing::Values(23, 24, 29));

}  // namespace
}  // namespace vantok::playground
