// Food on the screen: the prompt-echo tracker, the parameter parser, the
// target search and the bite's shape.

#include <string>

#include <gtest/gtest.h>

#include "wavelorn_pet/food/forage.hpp"
#include "wavelorn_pet/food/prompt_echo.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

// Every case begins with a fresh tracker, and its steps feed that same tracker, so a later step
// checks what the earlier bytes left behind. After a cursor jump to row 5, column 6, printing y
// answers {1, 6, 5}: the glyph's column comes second and its row third.
TEST(PromptEchoTracker, FollowsTheEchoedCursor) {
  struct Step {
    std::string_view bytes;
    EchoAnswer answer;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const EchoAnswer none{0, 0, 0};
  const EchoAnswer quiet{};
  const Case cases[] = {
      {"ls", {{"ls", {1, 2, 1}}}},
      {"ls and a new line", {{"ls\r\n", none}}},
      {"SGR and a title say nothing", {{"\x1b[0m", quiet}, {"\x1b]0;title\x07", quiet}}},
      {"a cursor position keeps the answer", {{"abc\x1b[1;4H", {1, 3, 1}}, {"d", {1, 4, 1}}}},
      {"an erase loses the cursor", {{"abc\x1b[K", none}, {"x", none}, {"\x1b[5;6Hy", {1, 6, 5}}}},
      {"column 79 accepted, 80 lost", {{"\x1b[1;79Ha", {1, 79, 1}}, {"b", none}}},
      {"wide at 78 accepted, at 79 lost",
       {{"\x1b[1;78H\xe4\xb8\xad", {1, 78, 1}}, {"\x1b[1;79H\xe4\xb8\xad", none}}},
      {"origin mode turns echo off and on", {{"\x1b[?6h", none}, {"\x1b[?6l", none}, {"\x1b[2;2Hz", {1, 2, 2}}}},
      {"a space answers 0", {{"a ", none}}},
  };
  for (const auto& c : cases) {
    PromptEchoTracker tracker;
    for (const auto& step : c.steps) {
      // On this 80-column grid column 80 is not accepted. A wide glyph at 78 covers 78 and 79 and
      // passes, while one at 79 would reach 80.
      EXPECT_EQ(tracker.feed(step.bytes, 80, 24), step.answer) << c.name << ": " << step.bytes;
    }
  }
  PromptEchoTracker tracker;
  tracker.feed("\x1b[?6h", 80, 24);
  EXPECT_FALSE(tracker.echo);
  // The literal is split after the escape byte because a hex escape takes in every hex digit that
  // follows, so the 7 would become part of it.
  tracker.feed("\x1b" "7\x1b[?6l", 80, 24);
  EXPECT_TRUE(tracker.echo);
  tracker.feed("\x1b" "8", 80, 24);
  EXPECT_FALSE(tracker.echo) << "ESC 8 restores the flag saved by ESC 7";
}

TEST(NextU16Param, DigitsAndAnOptionalPlus) {
  // Each call consumes one field from the view, even when the field is empty, too large for 16
  // bits, a bare plus or not all digits. Seven fields therefore take seven calls and leave
  // nothing.
  std::string_view params = "12;+7;;65535;65536;+;1a";
  EXPECT_EQ(next_u16_param(params), 12);
  EXPECT_EQ(next_u16_param(params), 7);
  EXPECT_EQ(next_u16_param(params), std::nullopt);
  EXPECT_EQ(next_u16_param(params), 65535);
  EXPECT_EQ(next_u16_param(params), std::nullopt);
  EXPECT_EQ(next_u16_param(params), std::nullopt);
  EXPECT_EQ(next_u16_param(params), std::nullopt);
  EXPECT_TRUE(params.empty());
}

overlay::ScreenMirror screen(std::string_view bytes) {
  auto m = *overlay::ScreenMirror::new_restore(24, 80, 1, 1);
  m.feed(bytes);
  return m;
}

TEST(FindForageTarget, NearestInPixelsFirstFoundOnTies) {
  // Origin (10, 10); 'a' two columns right, 'b' one row above: both 16 pixels.
  const auto m = screen("\x1b[10;12Ha\x1b[9;10Hb");
  const render::Rect reach{0, 0, 79, 24};
  const auto found = find_forage_target(m, OutputRows{0, 24}, {}, 10, 10, 8, 16, reach);
  ASSERT_TRUE(found);
  // The tie goes to 'a' in the origin's own row although 'b' stands higher on the screen, so the
  // order of the search is part of the result.
  EXPECT_EQ(*found, (ForageCandidate{12, 10, 1, 0, 1, 24}));

  const auto spaces = screen("\x1b[10;1H          ");
  EXPECT_FALSE(find_forage_target(spaces, OutputRows{0, 24}, {}, 5, 10, 8, 16, reach)) << "spaces are no food";

  const auto wide = screen("\x1b[10;5H\xe4\xb8\xad");
  const auto half = find_forage_target(wide, OutputRows{0, 24}, {}, 7, 10, 8, 16, reach);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->col, 5) << "the second half yields its first";

  EXPECT_FALSE(find_forage_target(m, std::nullopt, {}, 10, 10, 8, 16, reach)) << "no output rows";
  // A first value of 10 also shuts out 'a' in row 10, so the output begins in the row after that
  // number.
  EXPECT_FALSE(find_forage_target(m, OutputRows{10, 24}, {}, 10, 10, 8, 16, reach)) << "rows before the output";
}

TEST(WriteBite, ARoundedChunkOfSevenRows) {
  const auto m = screen("");
  std::string out;
  write_bite(m, 20, 10, 1, 65535, 1, 65535, out);
  std::string want;
  // Each row is centred on column 20 with half-widths 7, 11, 14, 16, 14, 11 and 7. The middle row
  // starts at 20 - 16 = 4 and is 2 * 16 + 1 = 33 cells wide.
  const int lefts[] = {13, 9, 6, 4, 6, 9, 13};
  const int widths[] = {15, 23, 29, 33, 29, 23, 15};
  for (int i = 0; i < 7; ++i) want += fmt::format("\x1b[49m\x1b[{};{}H\x1b[{}X", 7 + i, lefts[i], widths[i]);
  EXPECT_EQ(out, want);

  struct Rows {
    std::uint16_t center, last;
    int first_written, last_written;
  };
  // The bite reaches three rows either way. Centre 2 would cover -1 to 5 and is cut to 1 to 5;
  // centre 10 would cover 7 to 13 and is cut at the last row, 10.
  for (const Rows r : {Rows{2, 65535, 1, 5}, Rows{10, 10, 7, 10}}) {
    out.clear();
    std::vector<ErasedSpan> spans;
    write_bite(m, 20, r.center, 1, r.last, 1, 65535, out, &spans);
    ASSERT_FALSE(spans.empty());
    EXPECT_EQ(spans.front().row, r.first_written);
    EXPECT_EQ(spans.back().row, r.last_written);
  }
  // The loop left bytes in the buffer, which would fail the comparison below even if the call
  // wrote nothing.
  out.clear();
  write_bite(m, 81, 10, 1, 24, 1, 80, out);
  EXPECT_EQ(out, "") << "outside the grid";
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
