// The plotter without an explicit back end on a pseudo terminal whose other
// side is played by the test: it asks the terminal, starts with Kitty images,
// with Sixel images, or refuses; keys typed meanwhile reach the notebook;
// and the launcher's plotter card gets as far as the notebook.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/test_support/fake_terminal.hpp"

namespace {

using vantok::test_support::FakeTerminal;

constexpr std::string_view kKittyImage = "\x1b_Ga=t,";
constexpr std::string_view kSixelImage = "\x1bP";
constexpr std::string_view kRefusal =
    "Error: \"select --backend kitty or --backend sixel for a verified terminal\"";

TEST(PlotBackendOnPty, StartsWithWhatTheTerminalAnswers) {
  struct Case {
    const char* name;
    FakeTerminal::Answers answers;
    std::vector<std::string> backend;  // the options that leave the choice to the terminal
    std::optional<std::string_view> image;  // absent: refused
  } cases[] = {
      {"Kitty and Sixel", {.kitty = true, .sixel = true}, {}, kKittyImage},
      {"Kitty and Sixel, auto", {.kitty = true, .sixel = true}, {"--backend", "auto"}, kKittyImage},
      {"Sixel only", {.kitty = false, .sixel = true}, {}, kSixelImage},
      {"Sixel only, auto", {.kitty = false, .sixel = true}, {"--backend", "auto"}, kSixelImage},
      {"neither", {.kitty = false, .sixel = false}, {}, std::nullopt},
      {"neither, auto", {.kitty = false, .sixel = false}, {"--backend", "auto"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {VANTOK_EXECUTABLE, "draw", "--expr", "sin(x)"};
    argv.insert(argv.end(), c.backend.begin(), c.backend.end());
    FakeTerminal term(argv, c.answers);
    ASSERT_TRUE(term.started()) << c.name;
    if (!c.image) {
      EXPECT_EQ(term.wait_exit(), 1) << c.name;
      EXPECT_NE(term.output().find(kRefusal), std::string::npos) << c.name << ": " << term.output();
      EXPECT_EQ(term.output().find("In[1]:="), std::string::npos) << c.name;
      EXPECT_TRUE(term.modes_restored()) << c.name;
      continue;
    }
    // The expression given is evaluated and committed at start, with its plot.
    ASSERT_TRUE(term.wait_for("Out[1]=")) << c.name << ": " << term.output().substr(0, 2000);
    ASSERT_TRUE(term.wait_for(*c.image)) << c.name;
    const std::string_view other = *c.image == kKittyImage ? kSixelImage : kKittyImage;
    EXPECT_EQ(term.output().find(other), std::string::npos) << c.name << ": one protocol only";
    term.send("\x1b");
    EXPECT_EQ(term.wait_exit(), 0) << c.name;
    EXPECT_TRUE(term.modes_restored()) << c.name;
  }
}

// Typed while the plotter waits for the terminal's answer: an expression and
// Enter, which the notebook then evaluates and commits.
TEST(PlotBackendOnPty, KeysTypedDuringTheProbeReachTheNotebook) {
  FakeTerminal term({VANTOK_EXECUTABLE, "draw"}, {.typed_during_probe = "x^2\r"});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Out[1]=")) << term.output().substr(0, 2000);
  ASSERT_TRUE(term.wait_for(kKittyImage));
  ASSERT_TRUE(term.wait_for("In[2]:="));
  term.send("\x1b");
  EXPECT_EQ(term.wait_exit(), 0);
  EXPECT_TRUE(term.modes_restored());
}

// The Function Plotter card starts `draw --expr …` without a back end: on a
// Kitty terminal it reaches the notebook with its plot.
TEST(PlotBackendOnPty, LauncherCardOpensTheNotebook) {
  FakeTerminal term({VANTOK_EXECUTABLE}, {.kitty = true, .sixel = false});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("Function Plot")) << term.output().substr(0, 2000);
  term.send("6");
  ASSERT_TRUE(term.wait_for("vantok draw --expr"));
  term.send("\r");
  ASSERT_TRUE(term.wait_for("In[1]:=")) << term.output().substr(term.mark() > 2000 ? term.mark() - 2000 : 0);
  ASSERT_TRUE(term.wait_for("Out[1]="));
  ASSERT_TRUE(term.wait_for(kKittyImage));
  ASSERT_TRUE(term.wait_for("In[2]:="));
  EXPECT_EQ(term.output().find(kRefusal), std::string::npos);
  term.send("\x1b");
  EXPECT_EQ(term.wait_exit(), 0) << term.output().substr(term.output().size() > 2000 ? term.output().size() - 2000 : 0);
  EXPECT_TRUE(term.modes_restored());
}

}  // namespace
