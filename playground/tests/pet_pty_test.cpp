// The pet over a command on a pseudo terminal whose other side is played by
// the test: the command's output and exit code come through, and the
// terminal is left as it was found.

#include <gtest/gtest.h>
#include <termios.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "vantok/test_support/fake_terminal.hpp"
#include "temp_dir.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace {

using vantok::test_support::FakeTerminal;

struct PetRun {
  const char* name;
  FakeTerminal::Answers answers;
  const char* script;
  int status;
  const char* printed;  // shown on the screen at the end; empty for none
  // The first whale image's cursor position and the bytes that open it;
  // empty when the run ends before the whale is drawn. A run with a whale
  // reads a line, typed once the whale is there.
  const char* whale_at;
  const char* whale_image;
};

class PetOnPty : public ::testing::TestWithParam<PetRun> {};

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

bool screen_shows(const vantok::test_support::VtScreen& screen, int rows, const std::string& text) {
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
  if (*run.whale_at != '\0') {
    // The command waits for a line: it is typed once the whale is drawn.
    ASSERT_TRUE(term.wait_for(run.whale_image)) << term.output();
    if (run.answers.kitty) {
      ASSERT_TRUE(term.wait_for("\x1b_Ga=p,")) << term.output();
    }
    term.send("\r");
  }
  EXPECT_EQ(term.wait_exit(), run.status) << term.output();

  const std::string& out = term.output();
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  vantok::test_support::VtScreen screen(30, 120);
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
    EXPECT_NE(out.find("\x1b_Ga=t,f=100,t=d,"), std::string::npos) << "the whale is a packed Kitty image";
    // The end deletes the whale at its depth, and both ids of the treat and
    // of the box.
    static const std::regex kDeletes("\x1b_Ga=d,d=Z,z=1000000,q=2\x1b\\\\(\x1b_Ga=d,d=I,i=[0-9]+,q=2\x1b\\\\){4}");
    EXPECT_TRUE(std::regex_search(out, kDeletes));
    // Every picture sent is deleted at the end, none left with the terminal.
    static const std::regex kSent("\x1b_Ga=t,f=100,t=d,i=([0-9]+),");
    const std::size_t end = out.rfind("\x1b_Ga=d,d=Z,z=1000000,");
    ASSERT_NE(end, std::string::npos);
    for (auto it = std::sregex_iterator(out.begin(), out.end(), kSent); it != std::sregex_iterator(); ++it) {
      const std::string id = (*it)[1].str();
      EXPECT_NE(out.find("\x1b_Ga=d,d=I,i=" + id + ",q=2\x1b\\", end), std::string::npos) << "picture " << id;
    }
  } else {
    EXPECT_NE(out.find("\x1bP"), std::string::npos) << "the whale is a Sixel image";
  }
  if (*run.whale_at != '\0') {
    // The image goes where the cursor was put last before it.
    const std::size_t image = out.find(run.whale_image);
    ASSERT_NE(image, std::string::npos) << out;
    const std::size_t cursor = out.rfind("\x1b[", image);
    ASSERT_NE(cursor, std::string::npos);
    EXPECT_EQ(out.substr(cursor, out.find('H', cursor) + 1 - cursor), run.whale_at);
    if (run.answers.kitty) {
      // Placed at the cell's own top-left pixel, at the whale's depth.
      const std::size_t placement = out.find("\x1b_Ga=p,", image);
      ASSERT_NE(placement, std::string::npos);
      EXPECT_NE(out.substr(placement, out.find("\x1b\\", placement) - placement).find(",z=1000000,X=0,Y=0,"),
                std::string::npos)
          << out.substr(placement, 80);
    }
  }
}

// 120 x 30 cells of 10 x 20 pixels: the whale is min(600 / 3 capped to 48..192,
// 119 x 10, 600) = 192 pixels square, 20 columns by 10 rows. Without `roam`
// it stays at the bottom-right: left column 120 - 20 - 1 = 99 and top row
// 30 - 10 = 20 (0-based), so it is drawn at row 21, column 100.
INSTANTIATE_TEST_SUITE_P(
    Runs, PetOnPty,
    ::testing::Values(PetRun{"KittyHello", {.kitty = true, .sixel = true}, "printf hello; read line", 0, "hello",
                           "\x1b[21;100H", "\x1b_Ga=t,f=100,t=d,i="},
                    // A Sixel whale stays above the last row.
                    PetRun{"SixelHello", {.kitty = false, .sixel = true}, "printf hello; read line", 0, "hello",
                           "\x1b[20;100H", "\x1bP7;1;0q\"1;1;192;192"},
                    PetRun{"ExitCode", {.kitty = true, .sixel = true}, "exit 3", 3, "", "", ""},
                    // A line typed while the pet probed the terminal reaches the command.
                    PetRun{"TypedDuringProbe",
                           {.kitty = true, .sixel = true, .typed_during_probe = "yes\r"},
                           "read line; printf \"got:%s\" \"$line\"",
                           0,
                           "got:yes",
                           "",
                           ""}),
    [](const ::testing::TestParamInfo<PetRun>& info) { return std::string(info.param.name); });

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

struct FontCase {
  const char* name;
  std::optional<std::string> contents;  // none: the file is missing
  const char* error;                    // after "{path}: "
};

class PetFont : public ::testing::TestWithParam<FontCase> {};

// The glyph font is read before the command starts: a font that cannot be
// read stops the pet with the file's path and the reason, and the command
// (which would leave a file behind) never runs.
TEST_P(PetFont, BadFontStopsBeforeTheCommand) {
  const FontCase& font = GetParam();
  const vantok::playground::TempDir dir("vantok-pet-font");
  ASSERT_TRUE(dir.created());
  const std::filesystem::path path = dir.path() / "font.hex", marker = dir.path() / "ran";
  if (font.contents) std::ofstream(path, std::ios::binary) << *font.contents;
  {
    FakeTerminal term({VANTOK_EXECUTABLE, "pet", "--lang", "en", "--features", "", "--", "sh", "-c",
                       "touch '" + marker.string() + "'"},
                      {.kitty = true, .sixel = true}, {30, 120, 1200, 600},
                      {"VANTOK_TEST_GLYPH_FONT=" + path.string()});
    ASSERT_TRUE(term.started());
    EXPECT_EQ(term.wait_exit(), 1);
    // The last thing written, on a line of its own on the screen.
    const std::string line = "Error: \"" + path.string() + ": " + font.error + "\"";
    const std::string& out = term.output();
    EXPECT_TRUE(out.ends_with(line + "\r\n")) << out;
    vantok::test_support::VtScreen screen(30, 120);
    screen.feed(without_apc(out));
    bool shown = false;
    for (int row = 0; row < 30; ++row) shown = shown || screen.row_text(row) == line;
    EXPECT_TRUE(shown) << out;
    termios modes{};
    ASSERT_EQ(tcgetattr(term.master(), &modes), 0);
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, PetFont,
    ::testing::Values(FontCase{"Missing", std::nullopt, "No such file or directory (os error 2)"},
                    FontCase{"MalformedLine",
                             "FFFD:" + std::string(32, '0') + "\n0041:00\n", "malformed glyph on line 2"}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

}  // namespace
