// The notebook on a pseudo terminal whose other side is played by the test,
// its output read back through a VT screen model: a committed picture stands
// on blank cells. The terminal keeps a cell's text under an image, and a
// selection or a copy there would show what the live cell drew before (the
// help line, the input's border).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "vantok/test_support/fake_terminal.hpp"
#include "vantok/test_support/picture_screen.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace {

using vantok::test_support::FakeTerminal;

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

// Enter typed with the input, before any preview: the cell's labels and its
// picture go out in one growing frame that makes the terminal scroll. The
// committed cell stands below the one before, its picture under its labels.
void commit_early_through_a_scroll(FakeTerminal::Answers answers) {
  constexpr int kRows = 24, kColumns = 80, kCellWidth = 10, kCellHeight = 20;
  FakeTerminal term({VANTOK_EXECUTABLE, "draw"}, answers,
                    winsize{kRows, kColumns, kColumns * kCellWidth, kRows * kCellHeight});
  ASSERT_TRUE(term.started());
  ASSERT_TRUE(term.wait_for("In[1]:="));
  term.send("sin(x)\r");
  ASSERT_TRUE(term.wait_for("In[2]:="));
  term.send("surface(sin(x)*cos(y),-pi,pi,-pi,pi)\r");
  ASSERT_TRUE(term.wait_for("In[3]:="));
  ASSERT_TRUE(term.wait_for("Esc: quit"));
  vantok::test_support::PictureScreen model(kRows, kColumns, kCellWidth, kCellHeight);
  model.feed(term.output());
  const auto& screen = model.screen();
  std::string shown;
  int in2 = -1, out2 = -1, in3 = -1;
  for (int row = 0; row < kRows; ++row) {
    const std::string text = screen.row_text(row);
    if (text.starts_with(" In[2]:=surface(")) in2 = row;
    if (text.starts_with(" Out[2]=")) out2 = row;
    if (text.starts_with(" In[3]:=")) in3 = row;
    shown += std::to_string(row) + "|" + text + "\n";
  }
  for (const auto& p : model.pictures()) {
    shown += "picture over rows " + std::to_string(p.row) + " to " + std::to_string(p.row + p.rows - 1) +
             ", columns " + std::to_string(p.column) + " to " + std::to_string(p.column + p.columns - 1) + "\n";
    if (shown.size() > 4000) break;
  }
  ASSERT_GT(model.scrolled(), 0) << "the commit scrolls the terminal\n" << shown;
  ASSERT_GE(in2, 0) << shown;
  ASSERT_EQ(out2, in2 + 1) << shown;
  ASSERT_GT(in3, out2) << shown;
  // The surface right under its labels, the sine's picture ending above
  // them (Sixel keeps a line free under a picture).
  bool surface = false, sine = false;
  for (const auto& p : model.pictures()) {
    surface = surface || (p.row == out2 + 1 && p.row + p.rows <= in3);
    sine = sine || (p.row + p.rows <= in2 && p.row + p.rows >= in2 - 1);
  }
  EXPECT_TRUE(surface) << shown;
  EXPECT_TRUE(sine) << shown;
  // No picture over text, nor over another picture.
  int over_text = 0, over_picture = 0;
  for (std::size_t i = 0; i < model.pictures().size(); ++i) {
    const auto& p = model.pictures()[i];
    for (int row = std::max(p.row, 0); row < std::min(p.row + p.rows, kRows); ++row) {
      const std::string text = screen.row_text(row) + std::string(kColumns, ' ');
      if (text.substr(p.column, p.columns).find_first_not_of(' ') != std::string::npos) ++over_text;
    }
    for (std::size_t j = i + 1; j < model.pictures().size(); ++j) {
      const auto& q = model.pictures()[j];
      const bool apart = p.row + p.rows <= q.row || q.row + q.rows <= p.row || p.column + p.columns <= q.column ||
                         q.column + q.columns <= p.column;
      if (!apart) ++over_picture;
    }
  }
  EXPECT_EQ(over_text, 0) << "picture rows over text\n" << shown;
  EXPECT_EQ(over_picture, 0) << "pictures over pictures\n" << shown;
  term.send("\x1b");
  EXPECT_EQ(term.wait_exit(), 0);
}

TEST(PlotCommitOnPty, AnEarlyEnterCommitsBelowTheEarlierCellsThroughAScroll) {
  struct Case {
    const char* name;
    FakeTerminal::Answers answers;
  } cases[] = {
      {"Kitty", {.kitty = true, .sixel = false}},
      {"Sixel", {.kitty = false, .sixel = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    commit_early_through_a_scroll(c.answers);
  }
}

}  // namespace
