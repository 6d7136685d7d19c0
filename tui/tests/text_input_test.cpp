/*
 * Drives a one-line text field through a small off-screen frame and checks the drawn row, the kept
 * state and the messages sent. The interactive tests sync the field as mounted, draw it, then send
 * events; a later resync brings the app's value back into the state. The state lives in the
 * harness and not in the widget, so a test can change or replace the widget between events. The
 * last test calls the span drawing directly on a buffer.
 */
#include <gtest/gtest.h>

#include "vantok/test_support/leaf_harness.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/widgets/controls/text_input.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using render::KeyCode;
using render::MouseEventKind;
using Kind = render::KeyCode::Kind;
using testing::Harness;

// The message carries the whole new text behind a prefix, so a test can read both that a change
// was sent and what it held.
TextInput field(std::string value) {
  TextInput t(std::move(value));
  t.on_change = handler<std::string>([](std::string s) { return "change:" + s; });
  return t;
}

TEST(TextInput, MaskedShowsOneBulletPerGrapheme) {
  Harness h(12, 3);
  TextInput t("e\u0301\u4e2dab");  // a combining pair, a wide character, two letters
  t.variant = TextInputVariant::Masked;
  h.draw(t);
  // Four graphemes give four bullets of one column each, even for the wide character. Border,
  // space, four bullets, five spaces and border fill the 12 columns.
  EXPECT_EQ(h.row(1), "\u2502 \u2022\u2022\u2022\u2022     \u2502");
  t.variant = TextInputVariant::Underlined;
  t.value.clear();
  t.placeholder = "Search here";
  // A second harness starts with an empty buffer and state, so nothing of the boxed drawing can
  // remain. One column is left free on each side, which cuts the eleven-letter placeholder to ten.
  Harness fresh(12, 3);
  fresh.draw(t);
  EXPECT_EQ(fresh.row(1), " Search her ");
  EXPECT_EQ(fresh.row(2), "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500");
}

TEST(TextInput, PasteIsFilteredToOneLine) {
  Harness h(20, 3);
  TextInput t = field("");
  h.sync(t, SyncPhase::Mounted);
  h.draw(t);
  EXPECT_TRUE(h.send(t, render::PasteEvent{"a\r\nb\tc\x07"}));
  // The CR LF pair becomes a single space, the tab stays and the bell character is dropped.
  EXPECT_EQ(h.take(), (std::vector<std::string>{"change:a b\tc"}));
}

TEST(TextInput, EditsAndTheAppsValue) {
  Harness h(20, 3);
  TextInput t("hello");
  h.sync(t, SyncPhase::Mounted);
  h.draw(t);
  // No on_change: the state edits, the app's value comes back at sync.
  EXPECT_TRUE(h.key(t, Kind::End));
  EXPECT_TRUE(h.key(t, KeyCode::character(U'!')));
  EXPECT_EQ(h.state<TextInputState>().text, "hello!");
  h.sync(t, SyncPhase::Resynced);
  EXPECT_EQ(h.state<TextInputState>().text, "hello");
  // The cursor stood at 6, behind the exclamation mark, and is pulled back to the end of the
  // shorter text.
  EXPECT_EQ(h.state<TextInputState>().cursor, 5u);
  t = field("hello");
  EXPECT_TRUE(h.key(t, Kind::Home));
  EXPECT_TRUE(h.key(t, Kind::Backspace));  // at offset 0: handled, no message
  EXPECT_TRUE(h.key(t, Kind::Enter));      // only on_change: nothing sent
  EXPECT_TRUE(h.take().empty());
  // Control with a capital A and Alt with a are declined. Control with a selects everything, which
  // is why x then replaces the text instead of giving "xhello".
  EXPECT_FALSE(h.key(t, KeyCode::character(U'A'), render::KeyModifiers::CONTROL));
  EXPECT_FALSE(h.key(t, KeyCode::character(U'a'), render::KeyModifiers::ALT));
  EXPECT_TRUE(h.key(t, KeyCode::character(U'a'), render::KeyModifiers::CONTROL));
  EXPECT_TRUE(h.key(t, KeyCode::character(U'x')));
  EXPECT_EQ(h.take(), (std::vector<std::string>{"change:x"}));
}

TEST(TextInput, ClickAndDragSelectWithHorizontalScroll) {
  Harness h(10, 3);  // six inner columns from column 2
  TextInput t("abcdefghij");
  h.sync(t, SyncPhase::Mounted);
  h.draw(t);
  EXPECT_TRUE(h.mouse(t, MouseEventKind::Press, 4, 1));
  // Column 4 less the text's first column, 2, is offset 2.
  EXPECT_EQ(h.state<TextInputState>().cursor, 2u);
  EXPECT_FALSE(h.mouse(t, MouseEventKind::Press, 4, 0));  // not the text row
  EXPECT_TRUE(h.mouse(t, MouseEventKind::Press, 4, 1));
  EXPECT_TRUE(h.mouse(t, MouseEventKind::Drag, 9, 1));  // past the right edge: scrolls one column
  EXPECT_EQ(h.state<TextInputState>().anchor, 2u);
  EXPECT_EQ(h.state<TextInputState>().scroll, 1u);
  // The last visible column has index 5; with a scroll of 1 it stands for offset 6.
  EXPECT_EQ(h.state<TextInputState>().cursor, 6u);
  EXPECT_TRUE(h.mouse(t, MouseEventKind::Release, 9, 1));
  // The first release ended the drag, so a further release or drag is no longer handled.
  EXPECT_FALSE(h.mouse(t, MouseEventKind::Release, 9, 1));
  EXPECT_FALSE(h.mouse(t, MouseEventKind::Drag, 9, 1));
  // The cursor needs a cell of its own, so the scroll is 10 - 6 + 1 = 5. A cursor left of the
  // window becomes the new scroll. Masked, the two wide characters take two columns and fit into
  // three; at their real width of four they would not.
  EXPECT_EQ(TextInput::scroll_for_cursor("abcdefghij", 10, 0, 6, {}, TextInputVariant::Boxed), 5u);
  EXPECT_EQ(TextInput::scroll_for_cursor("abcdefghij", 1, 5, 6, {}, TextInputVariant::Boxed), 1u);
  EXPECT_EQ(TextInput::scroll_for_cursor("\u4e2d\u4e2d", 6, 0, 3, {}, TextInputVariant::Masked), 0u);
}

// The app empties a field that had scrolled (a submitted long entry): what is
// typed next shows from the first column, whatever key it is.
TEST(TextInput, TypingAfterTheAppShortenedAScrolledTextStartsAtTheLeft) {
  struct Case {
    render::Event key;
    std::string value;
    std::string row;
  };
  const std::vector<Case> cases{
      {render::key_press(KeyCode::character(U'a')), "a", "\u2502 a      \u2502"},
      {render::key_press(KeyCode::character(U'\u4e2d')), "\u4e2d", "\u2502 \u4e2d     \u2502"},
      {render::PasteEvent{"xy"}, "xy", "\u2502 xy     \u2502"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Harness h(10, 3);  // six inner columns
    TextInput t = field("");
    h.sync(t, SyncPhase::Mounted);
    h.draw(t);
    EXPECT_TRUE(h.send(t, render::PasteEvent{"surface(x*y,-2,2,-2,2)"}));
    t.value = "surface(x*y,-2,2,-2,2)";
    h.sync(t, SyncPhase::Resynced);
    h.draw(t);
    // The pasted text has 22 characters and the cursor stands behind them: 22 - 6 + 1 = 17.
    EXPECT_EQ(h.state<TextInputState>().scroll, 17u);
    t.value.clear();
    h.sync(t, SyncPhase::Resynced);
    h.draw(t);
    (void)h.take();
    (void)h.send(t, c.key);
    t.value = c.value;
    h.sync(t, SyncPhase::Resynced);
    // A blank buffer makes the row show the last draw alone, without leftovers from the earlier
    // ones.
    h.frame.buffer = render::Buffer(10, 3);
    h.draw(t);
    EXPECT_EQ(h.state<TextInputState>().scroll, 0u);
    EXPECT_EQ(h.row(1), c.row);
  }
}

TEST(DrawTextSpan, WindowCutsWideCharactersAndHighlightsTheSelection) {
  render::Buffer buffer(8, 1);
  render::Chunk chunk(buffer);
  const ThemeStyle plain{};
  const ThemeStyle picked{std::nullopt, TuiColor::rgb(1, 2, 3), 0};
  // The selection is given in bytes and the window in columns. Range 4 to 5 is the b, because a
  // takes one byte and the wide character three.
  draw_text_span(chunk, 0, 0, "a\u4e2db\u4e2d", 0, ByteRange{4, 5}, 2, 3, plain, picked);
  std::string row;
  for (std::uint16_t x = 0; x < 8; ++x) buffer.cell(x, 0).content.symbol.append_to(row);
  // Columns 2..5 of "a中b中": half of the first wide character, b, half of the second.
  EXPECT_EQ(row.substr(0, 3), " b ");
  EXPECT_EQ(buffer.cell(1, 0).content.style, convert_style(picked));
}

}  // namespace
}  // namespace vantok::tui
