// The notebook on a pseudo terminal whose other side is played by the test,
// its output read back through a VT screen model: a committed picture stands
// on blank cells. The terminal keeps a cell's text under an image, and a
// selection or a copy there would show what the live cell drew before (the
// help line, the input's border).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "fake_terminal.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace {

using vantok::playground::FakeTerminal;

// The screen model does not know Kitty's image commands: they are left out.
std::string without_kitty_commands(std::string bytes) {
  for (std::size_t at = bytes.find("\x1b_G"); at != std::string::npos; at = bytes.find("\x1b_G", at)) {
    const std::size_t end = bytes.find("\x1b\\", at);
    bytes.erase(at, end == std::string::npos ? std::string::npos : end + 2 - at);
  }
  return bytes;
}

TEST(PlotCommitOnPty, ThePictureCoversOnlyBlankCells) {
  struct Case {
    const char* name;
    FakeTerminal::Answers answers;
    std::string_view image;
  } cases[] = {
      {"Sixel", {.kitty = false, .sixel = true}, "\x1bP"},
      {"Kitty", {.kitty = true, .sixel = false}, "\x1b_Ga=t,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal term({VANTOK_EXECUTABLE, "draw"}, c.answers);
    ASSERT_TRUE(term.started());
    ASSERT_TRUE(term.wait_for("In[1]:=")) << term.output().substr(0, 2000);
    // Typed key by key and at once, so no preview is drawn before Enter.
    term.send("sin(x)\r");
    ASSERT_TRUE(term.wait_for("Out[1]="));
    ASSERT_TRUE(term.wait_for(c.image));
    ASSERT_TRUE(term.wait_for("In[2]:="));
    vantok::test_support::VtScreen screen(30, 120);
    screen.feed(without_kitty_commands(term.output()));
    int out = -1, next = -1;
    for (int row = 0; row < 30; ++row) {
      const std::string text = screen.row_text(row);
      if (text.find("Out[1]=") != std::string::npos) out = row;
      if (text.find("In[2]:=") != std::string::npos) next = row;
    }
    std::string shown;
    for (int row = 0; row < 30; ++row) shown += screen.row_text(row) + "\n";
    ASSERT_GE(out, 0) << shown;
    ASSERT_GT(next, out + 1) << shown;
    for (int row = out + 1; row < next; ++row) EXPECT_EQ(screen.row_text(row), "") << "row " << row << "\n" << shown;
    term.send("\x1b");
    EXPECT_EQ(term.wait_exit(), 0);
  }
}

}  // namespace
