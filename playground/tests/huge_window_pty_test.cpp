// A pseudo terminal whose window grows to 65535 x 65535 cells: the program
// draws into its largest area instead of allocating for the reported size,
// keeps running, and quits with the terminal restored.

#include <gtest/gtest.h>

#include <sys/ioctl.h>

#include <string>

#include "vantok/test_support/pty_program.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::playground {
namespace {

using test_support::PtyProgram;

constexpr int kRows = 24;
constexpr int kColumns = 80;

class GrowingTerminal : public PtyProgram {
 public:
  GrowingTerminal() : PtyProgram({VANTOK_EXECUTABLE, "voxel"}, winsize{kRows, kColumns, 0, 0}), screen_(kRows, kColumns) {}

  bool wait_for_text(std::string_view text) {
    return pump_until([&] {
      for (int row = 0; row < kRows; ++row) {
        if (screen_.row_text(row).find(text) != std::string::npos) return true;
      }
      return false;
    });
  }
  // Sets the window size as a terminal emulator would; the driver signals
  // the program.
  void grow() {
    const winsize huge{65535, 65535, 0, 0};
    ioctl(master(), TIOCSWINSZ, &huge);
    grown_at_ = output().size();
  }
  // Waits until the program has drawn `bytes` more since it grew.
  bool wait_for_drawing(std::size_t bytes) {
    return pump_until([&] { return output().size() - grown_at_ >= bytes; });
  }

 private:
  void on_output(std::string_view bytes) override {
    // Answers the device-attributes query; the screen model stays small.
    if (grown_at_ == 0) screen_.feed(bytes);
    if (bytes.find("\x1b[c") != std::string_view::npos) send("\x1b[?62;22c");
  }

  test_support::VtScreen screen_;
  std::size_t grown_at_ = 0;
};

TEST(HugeWindowOnPty, VoxelDrawsIntoTheLargestAreaAndQuitsCleanly) {
  GrowingTerminal term;
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for_text("V O X E L"));
  term.grow();
  // A frame much larger than the first window's: the program lives on and
  // draws after the resize.
  ASSERT_TRUE(term.wait_for_drawing(1 << 20));
  term.send("q");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.modes_restored());
  EXPECT_NE(term.output().rfind("\x1b[?1049l"), std::string::npos) << "the alternate screen is left";
}

}  // namespace
}  // namespace vantok::playground
