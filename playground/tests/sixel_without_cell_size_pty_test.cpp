// The executable on a terminal that advertises Sixel in its device
// attributes and tells no cell size anywhere: no pixels in the window size,
// no answer to CSI 16 t or CSI 14 t. The doctor says Sixel is there and what
// is missing; the programs that need the size refuse in words.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace {

using vantok::test_support::FakeTerminal;
using vantok::test_support::VtScreen;

constexpr FakeTerminal::Answers kSixelOnly{.kitty = false, .sixel = true};
const winsize kNoPixels{30, 120, 0, 0};

// A Sixel picture's introducer (not a status string's request).
bool has_sixel(const std::string& output) { return std::regex_search(output, std::regex("\x1bP[0-9;]*q")); }

// The drawn row that starts with `label`, trailing blanks removed.
std::string row_starting(const VtScreen& screen, const std::string& label) {
  for (int row = 0; row < 30; ++row) {
    if (std::string text = screen.row_text(row); text.starts_with(label)) return text;
  }
  return "";
}

TEST(SixelWithoutCellSizeOnPty, DoctorSaysSixelIsThereAndTheCellSizeIsNot) {
  FakeTerminal term({VANTOK_EXECUTABLE, "doctor", "--plain"}, kSixelOnly, kNoPixels);
  ASSERT_TRUE(term.started());
  ASSERT_EQ(term.wait_exit(), 0) << term.output();
  VtScreen screen(30, 120);
  screen.feed(term.output());
  EXPECT_EQ(row_starting(screen, "Sixel Graphics"), "Sixel Graphics : ✓ Supported");
  EXPECT_EQ(row_starting(screen, "Kitty Graphics"), "Kitty Graphics : ✗ Not advertised");
  EXPECT_EQ(row_starting(screen, "Cell Pixels"), "Cell Pixels    : unavailable");
  EXPECT_EQ(row_starting(screen, "Raster Status"),
            "Raster Status  : ✗ Cell size unknown (no window pixels, no CSI 16 t / 14 t reply)");
  EXPECT_EQ(row_starting(screen, "  · vantok pet"), "  · vantok pet        (Live Shell Pet · Kitty/Sixel)");
}

TEST(SixelWithoutCellSizeOnPty, PetAndDrawRefuseInWords) {
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"pet"},
       "Error: Custom { kind: Unsupported, error: \"failed to detect terminal graphics protocol or cell pixel size; "
       "child process not started: automatic cell pixels are unavailable: OS metrics: OS window pixels or character "
       "grid are zero; CSI 16 t query: the terminal did not report its cell size;"},
      {{"draw"},
       "Error: \"automatic cell pixels are unavailable: OS metrics: OS window pixels or character grid are zero; CSI "
       "16 t query: the terminal did not report its cell size;"},
      {{"draw", "--grid"},
       "Error: \"automatic cell pixels are unavailable: OS metrics: OS window pixels or character grid are zero; CSI "
       "16 t query: the terminal did not report its cell size;"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{VANTOK_EXECUTABLE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    FakeTerminal term(argv, kSixelOnly, kNoPixels);
    ASSERT_TRUE(term.started());
    EXPECT_EQ(term.wait_exit(), 1) << c.args.back();
    EXPECT_NE(term.output().find(c.says), std::string::npos) << term.output();
    EXPECT_FALSE(has_sixel(term.output())) << c.args.back() << ": no picture";
  }
}

}  // namespace
