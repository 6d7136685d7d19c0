// The pet's menu and speech bubble layouts and drawings, the speech timing
// and the choice of reply lines.

#include <set>

#include <gtest/gtest.h>

#include "common/frame_text.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/test_support/vt_screen.hpp"
#include "wavelorn_pet/dialogue.hpp"
#include "wavelorn_pet/pet/box_text.hpp"
#include "wavelorn_pet/pet/glyph_font.hpp"
#include "wavelorn_pet/pet/kitty.hpp"
#include "wavelorn_pet/pet/menu.hpp"
#include "wavelorn_pet/pet/speech.hpp"

#include "shown_colours.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using render::Rect;

// The rect counts cells and must lie inside the buffer, because the offset y * width + x is not
// clipped. A wide glyph fills two cells but appears once in the text, so a 14-cell row of the
// Chinese menu comes back as 11 characters.
std::vector<std::string> rows_of(const render::Buffer& buffer, const Rect& rect) {
  std::vector<std::string> out;
  for (std::uint16_t y = rect.y; y < rect.y + rect.height; ++y) {
    const auto row = buffer.cells().subspan(std::size_t{y} * buffer.width() + rect.x, rect.width);
    out.push_back(row_text(row));
  }
  return out;
}

// The whale is given as x, y, width and height in 0-based cells, and cols and rows are the size of
// the terminal.
struct MenuCase {
  const char* name;
  Rect whale;
  std::uint16_t cols, rows;
  bool chinese;
  PetMenu expected;
};

// The box needs one column more than its own width: 19 columns on a 19-column terminal give no
// menu, while the 14-column Chinese box fits on 15. Height needs no spare row, so 5 rows on 6 can
// still sit directly below a whale one row high. When nothing fits, the result keeps only the
// language flag.
TEST(PetMenuLayout, Table) {
  // tx and ty place the tail relative to the box, not the screen; x, y and w place the box itself.
  // The height is fixed at 5 here: three items and two borders.
  const auto menu = [](std::uint16_t tx, std::uint16_t ty, std::int32_t tail, std::uint16_t x, std::uint16_t y,
                       std::uint16_t w, bool zh) { return PetMenu{tx, ty, tail, x, y, w, 5, zh}; };
  // The rows pin an order of preference: left, right, above, below, then overlapping without a
  // tail. For the first, x = 60 - 19 = 41 and y stops at 24 - 5 = 19; the whale's middle row is 19
  // + 3 / 2 = 20, so the tail sits on box row 1. "bottom-left" would also fit below (19 + 5 = 24),
  // yet goes above. The tail is clamped off the corners: a whale centred on column 28 with the box
  // at 10 would give 18, and gets 17.
  const MenuCase cases[] = {
      {"left of the whale", {60, 19, 6, 3}, 80, 24, false, menu(18, 1, U'▸', 41, 19, 19, false)},
      {"left, chinese", {60, 19, 6, 3}, 80, 24, true, menu(13, 1, U'▸', 46, 19, 14, true)},
      {"right of the whale", {10, 5, 6, 3}, 80, 24, false, menu(0, 1, U'◂', 16, 5, 19, false)},
      {"right, top at the middle row", {10, 0, 6, 1}, 80, 24, false, menu(0, 1, U'◂', 16, 0, 19, false)},
      {"right, tail row at most 3", {10, 23, 6, 1}, 80, 24, false, menu(0, 3, U'◂', 16, 19, 19, false)},
      {"top-left corner: below", {0, 0, 12, 4}, 30, 24, false, menu(6, 0, U'▴', 0, 4, 19, false)},
      {"bottom-left: above", {0, 15, 12, 4}, 30, 24, false, menu(6, 4, U'▾', 0, 10, 19, false)},
      {"tail column at most g + 2", {18, 15, 20, 4}, 30, 24, false, menu(17, 4, U'▾', 10, 10, 19, false)},
      {"tail column at least 1", {10, 15, 1, 4}, 30, 24, false, menu(1, 4, U'▾', 10, 10, 19, false)},
      {"overlapping: no tail", {0, 2, 12, 20}, 30, 24, false, menu(0, 0, PetMenu::kNoTail, 0, 19, 19, false)},
      {"too narrow", {0, 0, 4, 2}, 19, 24, false, PetMenu{.chinese = false}},
      {"too low", {0, 0, 4, 2}, 80, 4, false, PetMenu{.chinese = false}},
      {"narrow enough in chinese", {0, 0, 1, 1}, 15, 6, true, menu(1, 0, U'▴', 0, 1, 14, true)},
      {"too narrow in chinese", {0, 0, 1, 1}, 14, 6, true, PetMenu{.chinese = true}},
  };
  for (const MenuCase& c : cases) {
    EXPECT_EQ(layout_menu(c.whale, c.cols, c.rows, c.chinese), c.expected) << c.name;
  }
}

TEST(PetMenuDraw, LabelsBorderAndTail) {
  render::Buffer buffer(80, 24);
  render::Chunk screen(buffer);
  // The dots make any write outside the box visible; the last check reads columns 38 to 40, just
  // left of the box at 41.
  screen.fill(0, 0, 80, 24, U'.', {});
  const PetMenu menu = layout_menu({60, 19, 6, 3}, 80, 24, false);
  // The menu draws from the origin of the chunk it is handed, so the caller has to cut out the
  // area that the layout chose.
  auto chunk = screen.from_area({menu.x, menu.y, menu.width, menu.height});
  ASSERT_TRUE(chunk);
  const auto size = menu.draw(*chunk);
  ASSERT_TRUE(size);
  EXPECT_EQ(*size, (render::Size{19, 5}));
  const std::vector<std::string> expected = {
      "╭─────────────────╮",
      "│ Feed dried fish ▸",
      "│ Blow bubbles    │",
      "│ Take a nap      │",
      "╰─────────────────╯",
  };
  EXPECT_EQ(rows_of(buffer, {41, 19, 19, 5}), expected);
  const auto cyan = render::Style{}.with_fg(render::Color::DarkCyan);
  EXPECT_EQ(buffer.cell(41, 19).content.style, cyan);
  // Column 59 is 41 + 18 and row 20 is 19 + 1: the tail, which replaces a piece of the right
  // border and shares its colour. The label starting at column 43 keeps the default style.
  EXPECT_EQ(buffer.cell(59, 20).content.style, cyan);
  EXPECT_EQ(buffer.cell(43, 20).content.style, render::Style{});
  EXPECT_EQ(row_text(buffer.cells().subspan(19 * 80 + 38, 3)), "...");
}

TEST(PetMenuDraw, ChineseLabels) {
  render::Buffer buffer(20, 5);
  render::Chunk chunk(buffer);
  // The layout puts this box at x = 1, but it is drawn into a chunk that starts at column 0, so
  // the rows are read from column 0. The tail is on the left border because the box lies right of
  // the whale.
  const PetMenu menu = layout_menu({0, 0, 1, 1}, 20, 5, true);
  ASSERT_TRUE(menu.draw(chunk));
  EXPECT_EQ(rows_of(buffer, {0, 1, 14, 3}), (std::vector<std::string>{"◂ 喂小鱼干   │", "│ 吹泡泡     │", "│ 让它打个盹 │"}));
}

// The layout is made for 80 columns and yields a box 19 wide, while the chunk has only 10. Drawing
// must report failure instead of clipping the box.
TEST(PetMenuDraw, AChunkSmallerThanTheBoxIsAnError) {
  render::Buffer buffer(10, 5);
  render::Chunk chunk(buffer);
  EXPECT_FALSE(layout_menu({0, 0, 1, 1}, 80, 24, false).draw(chunk));
}

// The menu follows its table of items: a fourth item is one more row of the
// table, and the box grows by a row, draws it above the bottom border and
// answers a press on it with its action.
TEST(PetMenuItems, TheBoxAndItsHitTestFollowTheTable) {
  // The fourth item reuses an existing action, so the table can grow here without a new enum
  // value.
  constexpr std::array kFourItems{kMenuItems[0], kMenuItems[1], kMenuItems[2],
                                  MenuItem{"Nap once more", "再睡一会", MenuAction::Nap}};
  struct ItemsCase {
    const char* name;
    std::span<const MenuItem> items;
    std::vector<std::string> drawn;
  };
  const ItemsCase cases[] = {
      {"the pet's items", kMenuItems,
       {"╭─────────────────╮", "│ Feed dried fish ▸", "│ Blow bubbles    │", "│ Take a nap      │",
        "╰─────────────────╯"}},
      {"a fourth item", kFourItems,
       {"╭─────────────────╮", "│ Feed dried fish │", "│ Blow bubbles    ▸", "│ Take a nap      │",
        "│ Nap once more   │", "╰─────────────────╯"}},
  };
  for (const ItemsCase& c : cases) {
    SCOPED_TRACE(c.name);
    render::Buffer buffer(80, 24);
    render::Chunk screen(buffer);
    // A fourth item makes the box 6 rows high, which moves its top from 19 to 18 on 24 rows. The
    // tail still points at the whale's middle row 20, so it moves from box row 1 to box row 2,
    // beside "Blow bubbles".
    const PetMenu menu = layout_menu({60, 19, 6, 3}, 80, 24, false, c.items);
    ASSERT_TRUE(menu.shown());
    auto chunk = screen.from_area({menu.x, menu.y, menu.width, menu.height});
    ASSERT_TRUE(chunk);
    ASSERT_TRUE(menu.draw(*chunk));
    // The height comes from the expected drawing, not from the menu, so a box that failed to grow
    // would show up as a mismatch.
    EXPECT_EQ(rows_of(buffer, {menu.x, menu.y, menu.width, static_cast<std::uint16_t>(c.drawn.size())}), c.drawn);
    // Presses arrive 1-based: the box's rows are menu.y + 1 onwards.
    const std::uint16_t col = menu.x + 3;
    EXPECT_EQ(menu.action_at(col, menu.y + 1), std::nullopt) << "the top border";
    // Item i is on 0-based row menu.y + 1 + i, hence menu.y + 2 + i as a press. The column is the
    // first letter of the label.
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      EXPECT_EQ(menu.action_at(col, static_cast<std::uint16_t>(menu.y + 2 + i)), c.items[i].action) << i;
    }
    EXPECT_EQ(menu.action_at(col, static_cast<std::uint16_t>(menu.y + 2 + c.items.size())), std::nullopt)
        << "the bottom border";
    // In 1-based columns the borders are menu.x + 1 and menu.x + width; a press on either selects
    // nothing, even on an item's row.
    EXPECT_EQ(menu.action_at(menu.x + 1, menu.y + 2), std::nullopt) << "the left border";
    EXPECT_EQ(menu.action_at(menu.x + menu.width, menu.y + 2), std::nullopt) << "the right border";
  }
}

struct BubbleCase {
  const char* name;
  std::string_view text;
  Rect whale;
  std::uint16_t cols, rows;
  SpeechBubble expected;
};

TEST(PetBubbleLayout, Table) {
  const auto bubble = [](std::string_view text, std::uint16_t x, std::uint16_t y, std::uint16_t h, std::uint16_t tail,
                         SpeechBubble::Side side) {
    // The width is the text's display width plus a border and a blank on each side: 22 + 4 = 26
    // for the hint. Display width matters for the Chinese hint, where 8 characters take 16 columns
    // and the box is 20 wide.
    return SpeechBubble{text, x, y, static_cast<std::uint16_t>(render::text::display_width(text) + 4), h, tail, side};
  };
  const std::string_view hint = "Right-click me to play";
  const std::string_view twenty(std::string_view("12345678901234567890"));
  const std::string_view nineteen = twenty.substr(1);
  // The bubble is centred on the whale and prefers to sit above. In the first row the centre is 30
  // + 3 = 33, so x = 33 - 13 = 20, y = 10 - 3 = 7 and the tail is at 13. With fewer than three
  // free rows on both sides it shrinks to one row. One column must stay spare: at the right edge x
  // = 80 - 26 - 1 = 53, and the tail is 77 - 53 = 24. A bubble that fits nowhere keeps its text
  // but has no side.
  const BubbleCase cases[] = {
      {"above, three rows", hint, {30, 10, 6, 3}, 80, 24, bubble(hint, 20, 7, 3, 13, SpeechBubble::Above)},
      {"below when no room above", hint, {30, 0, 6, 3}, 80, 24, bubble(hint, 20, 3, 3, 13, SpeechBubble::Below)},
      {"one row when both sides are low", hint, {30, 1, 6, 2}, 80, 4, bubble(hint, 20, 0, 1, 13, SpeechBubble::Above)},
      {"one row below", hint, {30, 0, 6, 2}, 80, 4, bubble(hint, 20, 2, 1, 13, SpeechBubble::Below)},
      {"no room above or below", hint, {0, 0, 6, 3}, 80, 3, SpeechBubble{.text = hint}},
      {"left edge", hint, {0, 10, 6, 3}, 80, 24, bubble(hint, 0, 7, 3, 3, SpeechBubble::Above)},
      {"centre on the box's left column", hint, {0, 10, 1, 3}, 80, 24, bubble(hint, 0, 7, 3, 1, SpeechBubble::Above)},
      {"right edge", hint, {74, 10, 6, 3}, 80, 24, bubble(hint, 53, 7, 3, 24, SpeechBubble::Above)},
      {"20 columns on 24 do not fit", twenty, {5, 10, 6, 3}, 24, 24, SpeechBubble{.text = twenty}},
      {"19 columns on 24 fit", nineteen, {5, 10, 6, 3}, 24, 24, bubble(nineteen, 0, 7, 3, 8, SpeechBubble::Above)},
      {"wide text", "右键点我，一起玩", {30, 10, 6, 3}, 80, 24, bubble("右键点我，一起玩", 23, 7, 3, 10, SpeechBubble::Above)},
  };
  for (const BubbleCase& c : cases) EXPECT_EQ(bubble_geometry(c.text, c.whale, c.cols, c.rows), c.expected) << c.name;
}

TEST(PetBubbleDraw, ThreeRowsWithTailAndOneRow) {
  render::Buffer buffer(40, 6);
  render::Chunk screen(buffer);
  const SpeechBubble above = bubble_geometry("Hello there", {10, 3, 6, 3}, 40, 6);
  ASSERT_EQ(above.side, SpeechBubble::Above);
  auto chunk = screen.from_area({above.x, above.y, above.width, above.height});
  ASSERT_TRUE(chunk);
  ASSERT_EQ(above.draw(*chunk), (render::Size{15, 3}));
  EXPECT_EQ(rows_of(buffer, {above.x, above.y, 15, 3}),
            (std::vector<std::string>{"╭─────────────╮", "│ Hello there │", "╰──────▾──────╯"}));
  const auto border = render::Style{}.with_fg(render::Color::ansi(116)).with_bg(render::Color::ansi(16));
  const auto words = render::Style{}.with_fg(render::Color::ansi(195)).with_bg(render::Color::ansi(16));
  // The tail is at 13 - 6 = 7 in the bottom border and has the border's colours. Borders, words
  // and blanks all set the background, so the bubble does not depend on the terminal's own.
  EXPECT_EQ(buffer.cell(above.x + 7, 2).content.style, border);
  EXPECT_EQ(buffer.cell(above.x + 2, 1).content.style, words);
  EXPECT_EQ(buffer.cell(above.x + 1, 1).content.style.background(), render::Color::ansi(16)) << "the blank too";

  render::Buffer low(40, 4);
  render::Chunk low_screen(low);
  // Only one row is free above the whale and one below it, so the bubble loses its borders above
  // and below and has no tail.
  const SpeechBubble one = bubble_geometry("Hi", {10, 1, 6, 2}, 40, 4);
  ASSERT_EQ(one.height, 1);
  auto one_chunk = low_screen.from_area({one.x, one.y, one.width, one.height});
  ASSERT_TRUE(one_chunk);
  ASSERT_TRUE(one.draw(*one_chunk));
  EXPECT_EQ(rows_of(low, {one.x, one.y, 6, 1}), std::vector<std::string>{"│ Hi │"});
  EXPECT_EQ(low.cell(one.x, one.y).content.style, border);

  render::Buffer below(40, 6);
  render::Chunk below_screen(below);
  const SpeechBubble under = bubble_geometry("Hi", {10, 0, 6, 2}, 40, 6);
  ASSERT_EQ(under.side, SpeechBubble::Below);
  auto under_chunk = below_screen.from_area({under.x, under.y, under.width, under.height});
  ASSERT_TRUE(under.draw(*under_chunk));
  EXPECT_EQ(rows_of(below, {under.x, under.y, 6, 1}), std::vector<std::string>{"╭──▴─╮"});
}

// A line the pet says reads on a white terminal as on a black one, in a
// three-row and a one-row bubble, drawn as text and as a Kitty image; the
// colours are the ones the terminal shows for the drawn bytes and pixels.
TEST(PetBubbleDraw, TheWordsReadOnAWhiteAndOnABlackTerminal) {
  const auto font = GlyphFont::load(std::string(kGlyphFontPath));
  ASSERT_TRUE(font) << font.error();
  const std::string_view line = "What's hiding in here?";
  struct Case {
    const char* name;
    Rect whale;
    std::uint16_t rows;
  };
  const Case cases[] = {{"three rows", {10, 5, 6, 3}, 12}, {"one row", {10, 1, 6, 2}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SpeechBubble bubble = bubble_geometry(line, c.whale, 40, c.rows);
    ASSERT_NE(bubble.side, SpeechBubble::None);
    // height / 2 is the text row in both shapes: 3 / 2 = 1 skips the top border, and 1 / 2 = 0 is
    // the only row. The text starts after the border and a blank.
    const int text_row = bubble.y + bubble.height / 2, text_col = bubble.x + 2;

    std::string bytes;
    ASSERT_TRUE(render_box_text(bubble, bytes));
    test_support::VtScreen screen(c.rows, 40);
    screen.feed(bytes);
    std::string words;
    for (std::size_t i = 0; i < line.size(); ++i) {
      words += test_support::VtScreen::text_of(screen.cell(text_row, text_col + static_cast<int>(i)));
    }
    // This proves that the cells sampled below really hold the line; otherwise the contrast could
    // be measured on the wrong cells. One byte per column works because the line is ASCII.
    ASSERT_EQ(words, line);
    const auto cells = draw_box(bubble);
    ASSERT_TRUE(cells);
    const BoxImage image = box_image(*cells, *font);

    for (const TerminalColours& terminal : kBothTerminals) {
      std::vector<std::pair<render::Rgb, render::Rgb>> text, kitty;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ') continue;
        text.push_back(shown_pair(screen.cell(text_row, text_col + static_cast<int>(i)), terminal));
        std::vector<std::array<std::uint8_t, 4>> pixels;
        for (std::uint32_t y = 0; y < 16; ++y) {
          for (std::uint32_t x = 0; x < 8; ++x) {
            // The image starts at the bubble's own corner, so neither bubble.x nor bubble.y
            // enters. Each cell is 8 by 16 pixels of four bytes: for the first letter in a
            // three-row bubble this covers pixel columns 16 to 23 and rows 16 to 31.
            const std::size_t at =
                ((std::size_t{bubble.height / 2u} * 16 + y) * image.width + (2 + i) * 8 + x) * 4;
            pixels.push_back({image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]});
          }
        }
        const auto inked = pixel_pairs(pixels, terminal);
        kitty.insert(kitty.end(), inked.begin(), inked.end());
      }
      const auto readable = [](const auto& pair) { return contrast(pair) >= tui::kReadableContrast; };
      EXPECT_TRUE(std::ranges::all_of(text, readable)) << "text, " << terminal.name << ": " << least_contrast(text);
      // The line has 22 characters, 3 of them spaces. At least one pair for each of the 19 others
      // guards against all_of passing on an empty list.
      EXPECT_GE(kitty.size(), 19u) << terminal.name;
      EXPECT_TRUE(std::ranges::all_of(kitty, readable)) << "kitty, " << terminal.name << ": " << least_contrast(kitty);
    }
  }
}

TEST(PetSpeech, MinimumDisplayThenTheNewerLine) {
  using std::chrono::milliseconds;
  const tui::Instant t0{};
  const Rect whale{30, 10, 6, 3};
  const auto at = [&](int ms) { return t0 + milliseconds(ms); };
  Speech speech;
  const std::string first = "First", second = "Second";
  speech.say(first, at(0));
  EXPECT_EQ(layout_bubble(speech, whale, 80, 24, at(0)).text, "First");
  speech.say(second, at(1000));
  // layout_bubble also advances the speech, so the times must ascend. The first line keeps its
  // minimum of 1500 ms although the second was said at 1000; the second then starts at 1500 and
  // lasts 3000 ms.
  const std::pair<int, std::string_view> timeline[] = {
      {1000, "First"}, {1499, "First"}, {1500, "Second"}, {3000, "Second"}, {4499, "Second"}};
  for (const auto& [ms, text] : timeline) {
    const SpeechBubble b = layout_bubble(speech, whale, 80, 24, at(ms));
    EXPECT_NE(b.side, SpeechBubble::None) << ms;
    EXPECT_EQ(b.text, text) << ms;
  }
  EXPECT_EQ(layout_bubble(speech, whale, 80, 24, at(4500)).side, SpeechBubble::None);
  // The layout call at 4500 did the clearing; expiry needs no separate call.
  EXPECT_FALSE(speech.shown);
  EXPECT_FALSE(speech.current);
}

TEST(PetSpeech, ALineThatDoesNotFitWaitsForRoom) {
  const tui::Instant t0{};
  Speech speech;
  const std::string line = "A rather long line";
  speech.say(line, t0);
  // The line needs 18 + 4 = 22 columns and the terminal has 10. The line stays pending and its
  // display time does not start.
  EXPECT_EQ(layout_bubble(speech, {0, 0, 6, 3}, 10, 24, t0).side, SpeechBubble::None);
  EXPECT_FALSE(speech.shown);
  const tui::Instant later = t0 + std::chrono::seconds(2);
  EXPECT_EQ(layout_bubble(speech, {0, 0, 6, 3}, 80, 24, later).text, line);
  // Shown late, it still gets its full time on screen.
  EXPECT_EQ(layout_bubble(speech, {0, 0, 6, 3}, 80, 24, later + std::chrono::milliseconds(2999)).text, line);
  EXPECT_EQ(layout_bubble(speech, {0, 0, 6, 3}, 80, 24, later + std::chrono::seconds(3)).side, SpeechBubble::None);
}

TEST(PetDialogue, ChooseLineNeverRepeatsAndReachesEveryOtherLine) {
  const std::vector<std::string> lines = {"a", "b", "c"};
  Speech speech;
  std::set<std::pair<std::string_view, std::string_view>> steps;
  std::string_view last = choose_line(speech, 0, 5, lines);
  for (int i = 0; i < 600; ++i) {
    const std::string_view next = choose_line(speech, 0, 5, lines);
    EXPECT_NE(next, last);
    steps.emplace(last, next);
    last = next;
  }
  // Three lines give 3 * 2 = 6 ordered pairs of different lines, so every line has been followed
  // by both others.
  EXPECT_EQ(steps.size(), 6u);
  std::set<std::string_view> firsts;
  // Each rule number is used once here, so these are first choices with no earlier line to avoid,
  // and they too must reach all three lines.
  for (std::uint32_t rule = 0; rule < 200; ++rule) firsts.insert(choose_line(speech, 1, rule, lines));
  EXPECT_EQ(firsts.size(), 3u);
  const std::vector<std::string> one = {"only"};
  // With a single line there is no alternative, so the ban on repeats gives way. An empty list has
  // nothing to return and panics.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(choose_line(speech, 3, 0, one), "only");
  EXPECT_THROW(choose_line(speech, 2, 1, {}), Panic);
}

TEST(PetDialogue, Labels) {
  EXPECT_EQ(kMenuItems[2].label(false), "Take a nap");
  EXPECT_EQ(kMenuItems[0].label(true), "喂小鱼干");
  EXPECT_EQ(hint_text(false), "Right-click me to play");
  EXPECT_EQ(hint_text(true), "右键点我，一起玩");
}

}  // namespace
}  // namespace vantok::playground::wavelorn_pet
