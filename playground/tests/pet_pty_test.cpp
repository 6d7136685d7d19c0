// The pet over a command on a pseudo terminal whose other side is played by
// the test: the command's output and exit code come through, and the
// terminal is left as it was found.

#include <gtest/gtest.h>
#include <termios.h>

#include <regex>
#include <string>
#include <vector>

#include "fake_terminal.hpp"
#include "vt_screen.hpp"

namespace {

using vantok::playground::FakeTerminal;

struct PetRun {
  const char* name;
  FakeTerminal::Answers answers;
  const char* script;
  int status;
  const char* printed;  // shown on the screen at the end; empty for none
};

class PetOnPty : public testing::TestWithParam<PetRun> {};

// The output without its Kitty commands, which the screen model does not
// take.
std::string without_apc(const std::string& out) {
  std::string text;
  std::size_t at = 0;
  while (true) {
    const std::size_t start = out.find("\x1b_", at);
    text.append(out, at, start == std::string::npos ? std::string::npos : start - at);
    if (start == std::string::npos) return text;
    const std::size_t end = out.find("\x1b\\", start + 2);
    if (end == std::string::npos) return text;
    at = end + 2;
  }
}

bool screen_shows(const vantok::render::VtScreen& screen, int rows, const std::string& text) {
  for (int row = 0; row < rows; ++row) {
    if (screen.row_text(row).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_P(PetOnPty, CommandRunsUnderThePetAndTheTerminalIsRestored) {
  const PetRun& run = GetParam();
  FakeTerminal term({VANTOK_EXECUTABLE, "pet", "--lang", "en", "--features", "", "--", "sh", "-c", run.script},
                    run.answers);
  ASSERT_TRUE(term.started());
  EXPECT_EQ(term.wait_exit(), run.status) << term.output();

  const std::string& out = term.output();
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  vantok::render::VtScreen screen(30, 120);
  screen.feed(without_apc(out));
  if (*run.printed != '\0') {
    EXPECT_TRUE(screen_shows(screen, 30, run.printed)) << out;
  }
  // The session's end: the cursor shown and the terminal's own modes back.
  EXPECT_NE(out.rfind("\x1b[?25h\x1b[?2004l"), std::string::npos) << out;
  termios modes{};
  ASSERT_EQ(tcgetattr(term.master(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  if (run.answers.kitty) {
    EXPECT_NE(out.find("\x1b_Ga=t,f=32"), std::string::npos) << "the whale is a Kitty image";
    // The end deletes the three images, both ids of each.
    static const std::regex kDeletes("(\x1b_Ga=d,d=I,i=[0-9]+,q=2\x1b\\\\){6}");
    EXPECT_TRUE(std::regex_search(out, kDeletes));
  } else {
    EXPECT_NE(out.find("\x1bP"), std::string::npos) << "the whale is a Sixel image";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PetOnPty,
    testing::Values(PetRun{"KittyHello", {.kitty = true, .sixel = true}, "printf hello; sleep 1", 0, "hello"},
                    PetRun{"SixelHello", {.kitty = false, .sixel = true}, "printf hello; sleep 1", 0, "hello"},
                    PetRun{"ExitCode", {.kitty = true, .sixel = true}, "exit 3", 3, ""},
                    // A line typed while the pet probed the terminal reaches the command.
                    PetRun{"TypedDuringProbe",
                           {.kitty = true, .sixel = true, .typed_during_probe = "yes\r"},
                           "read line; printf \"got:%s\" \"$line\"",
                           0,
                           "got:yes"}),
    [](const testing::TestParamInfo<PetRun>& info) { return std::string(info.param.name); });

TEST(PetOnPtyProbe, NoGraphicsFailsBeforeTheCommand) {
  FakeTerminal term({VANTOK_EXECUTABLE, "pet", "--lang", "en", "--features", "", "--", "sh", "-c", "printf ran"},
                    {.kitty = false, .sixel = false});
  ASSERT_TRUE(term.started());
  EXPECT_EQ(term.wait_exit(), 1);
  EXPECT_NE(term.output().find("failed to detect terminal graphics protocol or cell pixel size; child process "
                               "not started: "),
            std::string::npos)
      << term.output();
  EXPECT_EQ(term.output().find("ran"), std::string::npos);
}

}  // namespace
