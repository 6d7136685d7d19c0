/*
 * Checks the text editing model on its own, without a widget or a screen. Each test builds a
 * Session from a text, a cursor and perhaps an anchor, sends events through Session::on and then
 * looks at the buffer and the last outcome. Cursor and anchor are byte offsets into UTF-8 text,
 * and the selection lies between them in either order. The outcome tells apart an event that was
 * handled, one that changed the text and one that submits.
 */
#include <string>

#include <gtest/gtest.h>

#include "vantok/test_support/widget_harness.hpp"
#include "vantok/tui/edit_buffer.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using namespace testing;

struct Session {
  EditBuffer buffer;
  EditOutcome last;
  // Keeps only the newest outcome and returns the session, so that events can be chained and the
  // result read at the end of the chain.
  Session& on(const Event& e, bool multiline = true) {
    last = buffer.handle_event(e, text::TextMetrics{}, multiline);
    return *this;
  }
};

Session with(std::string text, std::size_t cursor, std::optional<std::size_t> anchor = std::nullopt) {
  return Session{EditBuffer(std::move(text), cursor, anchor), {}};
}

TEST(EditBuffer, DeletesWholeGraphemes) {
  // The bytes are a, e, two for the accent, then b, so offset 4 is just before b. Backspace takes
  // the 3 bytes of the accented letter together and leaves the cursor at 1.
  Session r = with("ae\u0301b", 4);  // cursor after the accent
  r.on(key(KeyCode::Kind::Backspace));
  EXPECT_EQ(r.buffer.text(), "ab");
  EXPECT_EQ(r.buffer.cursor(), 1u);
  EXPECT_EQ(r.last, (EditOutcome{true, true, false}));
  r = with("ab", 2);
  r.on(key(KeyCode::Kind::Delete));
  EXPECT_EQ(r.last, (EditOutcome{true, false, false})) << "handled, not changed";
  r = with("ab", 0);
  r.on(key(KeyCode::Kind::Backspace));
  EXPECT_EQ(r.last, (EditOutcome{true, false, false}));
  r = with("ae\u0301", 2);
  EXPECT_EQ(r.buffer.cursor(), 1u) << "a cursor inside a grapheme snaps down";
}

TEST(EditBuffer, EditsReplaceTheSelection) {
  struct Case {
    Event event;
    std::string text;
    std::size_t cursor;
  } cases[] = {
      {key(KeyCode::Kind::Backspace), "ab", 1},
      {key(KeyCode::Kind::Delete), "ab", 1},
      {chr(U'X'), "aXb", 2},
      {key(KeyCode::Kind::Enter), "a\nb", 2},
      {paste("12"), "a12b", 3},
  };
  for (const Case& c : cases) {
    // The selection is "bc" both times, once with the cursor at its end and once at its start; the
    // direction must not change the result.
    for (auto [anchor, cursor] : {std::pair<std::size_t, std::size_t>{1, 3}, {3, 1}}) {
      Session r = with("abcb", cursor, anchor);
      r.on(c.event);
      EXPECT_EQ(r.buffer.text(), c.text);
      EXPECT_EQ(r.buffer.cursor(), c.cursor);
      EXPECT_EQ(r.buffer.anchor(), std::nullopt);
    }
  }
}

TEST(EditBuffer, MovesCollapseOrExtendTheSelection) {
  for (auto [anchor, cursor] : {std::pair<std::size_t, std::size_t>{5, 2}, {2, 5}}) {
    Session r = with("abcdefg", cursor, anchor);
    r.on(key(KeyCode::Kind::Left));
    // Left goes to the selection's start, whichever end the cursor was on, and does not move one
    // letter further.
    EXPECT_EQ(r.buffer.cursor(), 2u);
    EXPECT_EQ(r.buffer.anchor(), std::nullopt);
  }
  Session r = with("abcdef", 0);
  r.on(key(KeyCode::Kind::Right, KeyModifiers::SHIFT))
      .on(key(KeyCode::Kind::Right, KeyModifiers::SHIFT))
      .on(key(KeyCode::Kind::Right, KeyModifiers::SHIFT));
  EXPECT_EQ(r.buffer.selection(), (std::pair<std::size_t, std::size_t>{0, 3}));
  EXPECT_EQ(r.buffer.anchor(), 0u);
  r.on(chr(U'a', KeyModifiers::CONTROL));
  EXPECT_EQ(r.buffer.selection(), (std::pair<std::size_t, std::size_t>{0, 6}));
  // Each rejected chord must also report that it was not handled, so the caller can give it
  // another meaning.
  EXPECT_FALSE(r.on(chr(U'A', KeyModifiers::CONTROL)).last.handled) << "only the lowercase letter selects all";
  EXPECT_FALSE(r.on(chr(U'a', KeyModifiers::ALT)).last.handled);
}

TEST(EditBuffer, PastesAreNormalised) {
  struct Case {
    std::string pasted;
    std::string single;
    // Line breaks of each kind become one newline, or one space in a single-line field. Tabs stay,
    // other control characters go, and an invalid byte turns into U+FFFD. A hex escape swallows
    // all hex digits after it, so follow it with some other character when adding a case.
    std::string multi;
  } cases[] = {
      {"x\r\ny", "ax yb", "ax\nyb"},
      {"x\ry", "ax yb", "ax\nyb"},
      {"x\ty", "ax\tyb", "ax\tyb"},
      {"x\x1by\u0085", "axyb", "axyb"},
      {"x\ny\x7fz~", "ax yz~b", "ax\nyz~b"},
      {"\u00e9\xff~ \u65e5x", "a\u00e9\uFFFD~ \u65e5xb", "a\u00e9\uFFFD~ \u65e5xb"},
  };
  for (const Case& c : cases) {
    Session single = with("ab", 1);
    single.on(paste(c.pasted), false);
    EXPECT_EQ(single.buffer.text(), c.single) << c.pasted;
    Session multi = with("ab", 1);
    multi.on(paste(c.pasted), true);
    EXPECT_EQ(multi.buffer.text(), c.multi);
  }
  Session r = with("abc", 2, 0);
  // Cleaning leaves nothing of this paste. Replacing the selection with nothing would delete "ab",
  // so the buffer must notice the empty result first.
  r.on(paste("\x01\x1b"));
  EXPECT_TRUE(r.last.handled);
  EXPECT_FALSE(r.last.changed);
  EXPECT_EQ(r.buffer.selection(), (std::pair<std::size_t, std::size_t>{0, 2})) << "nothing inserted, selection kept";
  EXPECT_EQ(sanitize_paste("a\xff", false), "a\uFFFD") << "invalid bytes stay valid text";
}

TEST(EditBuffer, EnterSubmitsOrInserts) {
  Session r = with("ab", 1);
  // Control with Enter submits even in a multiline field; plain Enter submits only in a
  // single-line one.
  EXPECT_EQ(r.on(key(KeyCode::Kind::Enter, KeyModifiers::CONTROL)).last, (EditOutcome{true, false, true}));
  EXPECT_EQ(r.buffer.text(), "ab");
  EXPECT_EQ(r.on(key(KeyCode::Kind::Enter), false).last, (EditOutcome{true, false, true}));
  r.on(key(KeyCode::Kind::Enter, KeyModifiers::SHIFT));
  EXPECT_EQ(r.buffer.text(), "a\nb");
}

TEST(EditBuffer, VerticalMovesFollowDisplayColumns) {
  Session r = with("abcdefghij\nxyz\n", 7);
  r.on(key(KeyCode::Kind::Down));
  // Column 7 does not exist on "xyz", so the cursor stops at its end: the line starts at byte 11
  // and has 3 letters.
  EXPECT_EQ(r.buffer.cursor(), 14u) << "end of the short line";
  r.on(key(KeyCode::Kind::Down));
  EXPECT_EQ(r.buffer.cursor(), 15u) << "the empty last line";
  r = with("abc\nxyz", 2);
  r.on(key(KeyCode::Kind::Up));
  EXPECT_EQ(r.buffer.cursor(), 2u) << "Up on the first line keeps the line";
  EXPECT_TRUE(r.last.handled);
  // A single-line field has no line to move to and leaves the key to others.
  EXPECT_FALSE(r.on(key(KeyCode::Kind::Up), false).last.handled);
  r = with("abc\nxyz", 5);
  r.on(key(KeyCode::Kind::Home));
  EXPECT_EQ(r.buffer.cursor(), 4u);
  r.on(key(KeyCode::Kind::End, KeyModifiers::CONTROL));
  EXPECT_EQ(r.buffer.cursor(), 7u);
  r.on(key(KeyCode::Kind::Home, KeyModifiers::CONTROL | KeyModifiers::SHIFT));
  // The anchor is dropped where the cursor stood, at 7, and the selection is still reported with
  // its lower end first.
  EXPECT_EQ(r.buffer.selection(), (std::pair<std::size_t, std::size_t>{0, 7}));
}

TEST(EditBuffer, ReleasesAndControlCharactersAreNotHandled) {
  Session r = with("", 0);
  EXPECT_FALSE(r.on(render::KeyEvent{KeyCode::character(U'x'), {}, render::KeyEventKind::Release, {}}).last.handled);
  // A repeat types like a press. This is the one event here that inserts, which the final check
  // for "x" relies on.
  EXPECT_TRUE(r.on(render::KeyEvent{KeyCode::character(U'x'), {}, render::KeyEventKind::Repeat, {}}).last.changed);
  EXPECT_FALSE(r.on(chr(U'\x1b')).last.handled);
  EXPECT_FALSE(r.on(key(KeyCode::Kind::Tab)).last.handled);
  EXPECT_FALSE(r.on(mouse(MouseEventKind::Press, 0, 0)).last.handled);
  EXPECT_EQ(r.buffer.text(), "x");
}

}  // namespace
}  // namespace vantok::tui
