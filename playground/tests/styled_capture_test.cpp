// Reading tmux's `capture-pane -e` back into cells: the same cell reads the
// same whatever spelling led to it, and every character lands in the column
// tmux gave it.

#include "vantok/test_support/styled_capture.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vantok::test_support {
namespace {

// Text of each cell of the first row, then the rendition of cell `at`.
struct Read {
  std::vector<std::string> texts;
  std::string style;
};

Read read(std::string_view capture, std::size_t at) {
  const std::vector<CapturedRow> rows = parse_capture(capture, 6);
  Read r;
  for (const CapturedCell& c : rows.at(0)) r.texts.push_back(c.text);
  r.style = rows.at(0).at(at).style.describe();
  return r;
}

TEST(StyledCapture, SpellingsOfOneRenditionReadAlike) {
  struct Case {
    std::string_view capture;
    std::size_t at;
    std::string style;
  } cases[] = {
      {"a\x1b[1;31mb", 1, "fg=38;5;1 sgr1"},
      {"a\x1b[1m\x1b[38;5;1mb", 1, "fg=38;5;1 sgr1"},
      {"\x1b[5:3mo\x1b[0m", 0, "sgr53"},
      {"\x1b[4m\x1b[4:3mc", 0, "sgr4:3"},
      {"\x1b[4;58:2::1:2:3mu\x1b[24mv", 1, "ul=58:2::1:2:3"},
      {"\x1b[44;97mx\x1b[0;8my", 0, "fg=38;5;15 bg=48;5;4"},
      {"\x1b[44;97mx\x1b[0;8my", 1, "sgr8"},
      {"\x1b[48;2;1;2;3mx\x1b[49my", 1, "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.capture, c.at).style, c.style) << c.capture;
}

TEST(StyledCapture, CharactersLandInTmuxsColumns) {
  // A wide character takes two cells; a VS16 or a keycap mark joins its
  // cell; a zero-width joiner joins what follows; a skin tone is a cell of
  // its own; the line-drawing set (between SO and SI) reads as its glyphs.
  EXPECT_EQ(read("漢a", 0).texts, (std::vector<std::string>{"漢", "", "a", " ", " ", " "}));
  EXPECT_EQ(read("\u2764\uFE0Fa1\uFE0F\u20E3", 0).texts,
            (std::vector<std::string>{"\u2764\uFE0F", "a", "1\uFE0F\u20E3", " ", " ", " "}));
  EXPECT_EQ(read("\U0001F469\u200D\U0001F4BBa", 0).texts,
            (std::vector<std::string>{"\U0001F469\u200D\U0001F4BB", "", "a", " ", " ", " "}));
  EXPECT_EQ(read("\U0001F44D\U0001F3FDa", 0).texts,
            (std::vector<std::string>{"\U0001F44D", "", "\U0001F3FD", "", "a", " "}));
  EXPECT_EQ(read("\x0elqx+\x0fq", 0).texts, (std::vector<std::string>{"┌", "─", "│", "+", "q", " "}));
}

TEST(StyledCapture, RenditionsCarryAcrossRows) {
  const std::vector<CapturedRow> rows = parse_capture("\x1b[7ma\nb\x1b[0m\n", 2);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0].style.describe(), "sgr7");
  EXPECT_EQ(rows[1][1].style.describe(), "plain");
}

}  // namespace
}  // namespace vantok::test_support
