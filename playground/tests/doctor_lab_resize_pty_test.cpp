// The doctor's inline lab on a pseudo terminal whose screen is an
// independent VT model: when the window grows, the screen shows one lab,
// capped in height, and nothing of the smaller one it replaced.

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "vantok/test_support/pty_program.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::playground {
namespace {

using test_support::PtyProgram;

constexpr int kHistory = 30;

class ModelTerminal : public PtyProgram {
 public:
  // A terminal of `rows` × `columns` whose shell printed `kHistory` lines;
  // it speaks no raster protocol.
  ModelTerminal(int rows, int columns, bool scrollback)
      : PtyProgram({VANTOK_EXECUTABLE, "doctor"}, size(rows, columns), {"VANTOK_TEST_PROBE_TIMEOUT_MS=60000"}),
        screen_(rows, columns),
        rows_(rows) {
    if (scrollback) screen_.keep_scrollback();
    for (int i = 1; i <= kHistory; ++i) screen_.feed(fmt::format("line {}\r\n", i));
  }

  const test_support::VtScreen& screen() const { return screen_; }
  int rows() const { return rows_; }

  void resize(int rows, int columns) {
    screen_.resize(rows, columns);
    rows_ = rows;
    const winsize grown = size(rows, columns);
    ioctl(master(), TIOCSWINSZ, &grown);
  }

  int row_with(std::string_view text) const {
    for (int row = 0; row < rows_; ++row) {
      if (screen_.row_text(row).find(text) != std::string::npos) return row;
    }
    return -1;
  }

 private:
  static winsize size(int rows, int columns) {
    return {static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
            static_cast<unsigned short>(columns * 10), static_cast<unsigned short>(rows * 20)};
  }

  void on_output(std::string_view bytes) override {
    // The queries end a write: the program waits for their answers.
    screen_.feed(bytes);
    if (bytes.find("\x1b_Ga=q") != std::string_view::npos) {
      const std::size_t id = bytes.find("i=", bytes.find("\x1b_Ga=q"));
      const std::size_t comma = bytes.find(',', id);
      send(fmt::format("\x1b_Gi={};ENOTSUPPORTED:no graphics\x1b\\", bytes.substr(id + 2, comma - id - 2)));
    }
    // In the order asked: the cursor question goes before the attributes.
    if (bytes.find("\x1b[6n") != std::string_view::npos) {
      const auto [row, column] = screen_.cursor();
      send(fmt::format("\x1b[{};{}R", row + 1, column + 1));
    }
    if (bytes.find("\x1b[c") != std::string_view::npos) send("\x1b[?62;22c");
  }

  test_support::VtScreen screen_;
  int rows_;
};

// The screen holds one whole lab of 24 rows and, outside it, only the
// shell's lines or nothing. Gives the lab's top row.
int expect_one_lab(ModelTerminal& term) {
  const int top = term.row_with("VANTOK DOCTOR");
  EXPECT_GE(top, 0);
  std::string screen;
  for (int row = 0; row < term.rows(); ++row) screen += term.screen().row_text(row) + "\n";
  SCOPED_TRACE(screen);
  for (int row = 0; row < term.rows(); ++row) {
    if (top >= 0 && row >= top && row < top + 24) continue;
    const std::string text = term.screen().row_text(row);
    EXPECT_TRUE(text.empty() || text.starts_with("line ")) << "row " << row << ": " << text;
  }
  if (top >= 0) {
    EXPECT_FALSE(term.screen().row_text(top + 23).empty()) << "the lab's last row";
  }
  return top;
}

TEST(DoctorLabResize, GrowingTheWindowLeavesOneLab) {
  const struct {
    int rows, columns, grown_rows, grown_columns;
  } sizes[] = {{12, 80, 40, 140}, {30, 80, 45, 120}, {20, 100, 30, 100}};
  for (const auto& size : sizes) {
    for (const bool scrollback : {false, true}) {
      SCOPED_TRACE(fmt::format("{}x{} to {}x{}, {}", size.columns, size.rows, size.grown_columns, size.grown_rows,
                               scrollback ? "lines come back from the scrollback" : "blank lines are added below"));
      ModelTerminal term(size.rows, size.columns, scrollback);
      ASSERT_TRUE(term.started());
      const std::string before = fmt::format("{}×{}", size.columns, std::min(size.rows, 24));
      ASSERT_TRUE(term.pump_until([&] { return term.row_with(before) >= 0 && term.row_with("Pattern:") >= 0; }));
      term.resize(size.grown_rows, size.grown_columns);
      const std::string after = fmt::format("{}×24", size.grown_columns);
      ASSERT_TRUE(term.pump_until([&] { return term.row_with(after) >= 0; }));
      // Paused, the lab stands still: the frame that shows it is the last.
      term.send(" ");
      ASSERT_TRUE(term.pump_until([&] { return term.row_with("Space resume") >= 0; }));

      const int top = expect_one_lab(term);
      EXPECT_EQ(top + 1, term.row_with(after));
      term.send("q");
      EXPECT_EQ(term.wait_exit(), 0);
    }
  }
}

// Shrunk first, the terminal pushes the lab's top rows into its scrollback;
// growing, it may bring them back above the viewport.
TEST(DoctorLabResize, ShrinkingAndGrowingBackLeavesOneLab) {
  const struct {
    int rows, columns, small_rows, small_columns;
  } sizes[] = {{40, 120, 12, 100}, {40, 120, 30, 100}, {30, 100, 8, 60}};
  for (const auto& size : sizes) {
    for (const bool scrollback : {false, true}) {
      SCOPED_TRACE(fmt::format("{}x{} to {}x{} and back, {}", size.columns, size.rows, size.small_columns,
                               size.small_rows, scrollback ? "with a scrollback" : "without a scrollback"));
      ModelTerminal term(size.rows, size.columns, scrollback);
      ASSERT_TRUE(term.started());
      const std::string first = fmt::format("{}×24", size.columns);
      ASSERT_TRUE(term.pump_until([&] { return term.row_with(first) >= 0 && term.row_with("Pattern:") >= 0; }));
      term.resize(size.small_rows, size.small_columns);
      const std::string small = fmt::format("{}×{}", size.small_columns, std::min(size.small_rows, 24));
      ASSERT_TRUE(term.pump_until([&] { return term.row_with(small) >= 0; }));
      term.resize(size.rows, size.columns);
      ASSERT_TRUE(term.pump_until([&] { return term.row_with(first) >= 0; }));
      term.send(" ");
      ASSERT_TRUE(term.pump_until([&] {
        const int paused = term.row_with("Space resume");
        return paused >= 0 && term.row_with("Ready everywhere") == paused + 21;
      }));

      expect_one_lab(term);
      term.send("q");
      EXPECT_EQ(term.wait_exit(), 0);
    }
  }
}

}  // namespace
}  // namespace vantok::playground
