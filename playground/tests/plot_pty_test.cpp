// The turning grid on a pseudo terminal whose other side is played by the
// test. Sixel: a frame with Sixel images is followed by a device-attributes
// request, and the next one waits for its answer, however many rotation
// ticks pass meanwhile. Kitty: the still panel's picture is sent once, and a
// paste costs no frame while it comes in.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include "vantok/test_support/pty_program.hpp"

namespace {

constexpr std::string_view kRequest = "\x1b[c";
// The start's cursor question, which its own attributes request ends.
constexpr std::string_view kCursorQuestion = "\x1b[6n\x1b[c";
constexpr std::string_view kSixel = "\x1bP";

std::size_t count(const std::string& haystack, std::string_view needle, std::size_t from = 0) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle, from); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// Answers the start's cursor question at once and the device attributes
// requests after frames only when told.
class HeldTerminal : public vantok::test_support::PtyProgram {
 public:
  explicit HeldTerminal(std::vector<std::string> argv) : PtyProgram(std::move(argv), {50, 120, 960, 800}, {}) {}

  // Reads until the program's output holds `n` device-attributes requests
  // after frames.
  bool wait_for_requests(std::size_t n) {
    return pump_until([&] { return requests() >= n; });
  }
  std::size_t requests() const { return count(output(), kRequest) - count(output(), kCursorQuestion); }
  void answer() { send("\x1b[?62;4;22c"); }

 private:
  void on_output(std::string_view) override {
    for (std::size_t at = output().find(kCursorQuestion, scanned_); at != std::string::npos;
         at = output().find(kCursorQuestion, scanned_)) {
      send("\x1b[1;1R\x1b[?62;4;22c");
      scanned_ = at + kCursorQuestion.size();
    }
  }
  std::size_t scanned_ = 0;
};

TEST(PlotGridOnPty, SixelFramesWaitUntilTheTerminalAnsweredTheLastOne) {
  HeldTerminal term({VANTOK_EXECUTABLE, "draw", "--grid", "--backend", "sixel", "--cell-pixels", "8x16"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for_requests(1)) << term.output().substr(0, 2000);
  const std::size_t first = term.output().size();
  EXPECT_GT(count(term.output(), kSixel), 0u) << "the first frame has Sixel images";
  // Four rotation ticks and more: without an answer nothing more is drawn.
  // (A loaded machine only shortens what this window sees.)
  term.read_for(std::chrono::milliseconds(250));
  EXPECT_EQ(count(term.output(), kSixel, first), 0u);
  EXPECT_EQ(term.requests(), 1u);

  for (std::size_t answered = 1; answered <= 2; ++answered) {
    term.answer();
    const std::size_t before = term.output().size();
    ASSERT_TRUE(term.wait_for_requests(answered + 1)) << "the next frame goes once the terminal answered";
    EXPECT_GT(count(term.output(), kSixel, before), 0u);
  }
  // Esc while a request is open: the run ends once its answer came, so that
  // the answer reaches the program and not the shell.
  term.send("\x1b");
  term.answer();
  EXPECT_EQ(term.wait_exit(), 0);
}

// Four panels of one Kitty image each (59 × 14 cells of 8 × 16 pixels fit
// one tile); the three 3D panels turn, the polar rose stands still. Every
// frame after the first sends the three turning pictures and places the
// rose's again. A 2 MB paste followed by Esc then ends the run with no frame
// drawn while the paste came in, though the panels turn every 50 ms.
TEST(PlotGridOnPty, KittySendsTheStillPanelOnceAndAPasteCostsNoFrames) {
  constexpr std::string_view kFrame = "\x1b[?2026h";
  constexpr std::string_view kTransmit = "\x1b_Ga=t";
  HeldTerminal term({VANTOK_EXECUTABLE, "draw", "--grid", "--backend", "kitty", "--cell-pixels", "8x16"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.pump_until([&] { return count(term.output(), kFrame) >= 4; })) << term.output().substr(0, 2000);
  const std::size_t before_paste = term.output().size();

  std::string paste = "\x1b[200~";
  while (paste.size() < (std::size_t{2} << 20)) paste += "abc def ghi\r";
  paste += "\x1b[201~\x1b";
  // Typed beside the reading: the program's frames must not wait for it.
  std::thread typist([&] { term.send(paste); });
  const std::optional<int> status = term.wait_exit();
  typist.join();
  EXPECT_EQ(status, 0);

  const std::size_t frames = count(term.output(), kFrame);
  EXPECT_EQ(count(term.output(), kTransmit), 4 + 3 * (frames - 1)) << frames << " frames";
  // A frame under way when the paste began, and, should the paste's end and
  // the Esc come in different reads, the paste's own and a turn before Esc.
  EXPECT_LE(count(term.output(), kFrame, before_paste), 3u);
}

}  // namespace
