/*
 * Runs a multi-line text area inside a small app without a terminal, and tests some parts
 * directly. An event goes to the area, which sends a change or submit message; the update function
 * stores it in Notes, and the next view is built from that text. The tests first take a step
 * without events, so that later mouse positions refer to a drawn frame. The last tests instead set
 * up the frame, the state store and the event context by hand.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/widget_harness.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/style_convert.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/widgets/container.hpp"
#include "vantok/tui/widgets/textarea.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using namespace testing;

// The one message type of the app; kind tells a change from a submit, and text is the area's whole
// content.
struct Edit {
  std::string kind;
  std::string text;
};
struct Notes {
  std::string text;
  std::vector<std::string> submitted;
  // The height includes the two border rows, so 6 leaves four rows of text.
  std::uint16_t rows = 6;
};

WidgetBox notes_view(const Notes& n) {
  return box_widget(Container().child(TextArea(n.text)
                                          .key("notes")
                                          .rows(n.rows)
                                          .on_change([](const std::string& t) { return Edit{"change", t}; })
                                          .on_submit([](const std::string& t) { return Edit{"submit", t}; })));
}

Headless<Notes, Edit> notes_app(Notes n = {}) {
  // A change must be written back, because the view is built from this text and would otherwise
  // show the old one. A submit is only recorded and leaves the text as it is.
  return Headless<Notes, Edit>(std::move(n), notes_view, [](Notes& m, Edit e, UpdateContext&) {
    if (e.kind == "change") m.text = e.text;
    if (e.kind == "submit") m.submitted.push_back(e.text);
  });
}

// The text inside the box on row y (the border columns dropped).
std::string inner_row(const Headless<Notes, Edit>& app, std::uint16_t y) {
  std::string r = app.row(y);
  // The border character takes several bytes in UTF-8, so its own size is skipped instead of 1.
  r = r.substr(std::string("│").size());
  r = r.substr(0, r.rfind("│"));
  // In a blank row the search finds nothing and returns npos; adding 1 wraps to 0 and gives an
  // empty string.
  return r.substr(0, r.find_last_not_of(' ') + 1);
}

TEST(TextArea, TypingEditsTheAppsText) {
  auto app = notes_app();
  app.step();
  // As wide as its content: 20 columns inside the box.
  EXPECT_EQ(app.row(0), "┌" + [] { std::string s; for (int i = 0; i < 20; ++i) s += "─"; return s; }() + "┐");
  app.step(typed("hello"));
  // Events in one step build on each other: the w lands on the new line and Left then moves the
  // cursor back before it.
  app.step({key(KeyCode::Kind::Enter), chr(U'w'), key(KeyCode::Kind::Left)});
  EXPECT_EQ(app.runtime.state().text, "hello\nw");
  EXPECT_EQ(inner_row(app, 1), "hello");
  EXPECT_EQ(inner_row(app, 2), "w");
  EXPECT_EQ(style_at(app.runtime.frame(), 1, 2).colors, palette(PaletteStyle::inverse).colors)
      << "the cursor sits before the w";
}

TEST(TextArea, KeyboardAndMouseSelection) {
  auto app = notes_app(Notes{"one two three", {}});
  app.step();
  // The text starts in column 1, so the press at 5 is offset 4, the t of "two", and the drag to 8
  // is offset 7. The end is exclusive: cells 5 to 7 are selected and cell 8 shows the cursor.
  app.step({mouse(MouseEventKind::Press, 5, 1), mouse(MouseEventKind::Drag, 8, 1), mouse(MouseEventKind::Release, 8, 1)});
  const render::Style selected = style_at(app.runtime.frame(), 5, 1);
  EXPECT_NE(selected, style_at(app.runtime.frame(), 4, 1));
  EXPECT_EQ(style_at(app.runtime.frame(), 7, 1), selected);
  EXPECT_EQ(style_at(app.runtime.frame(), 8, 1).colors, palette(PaletteStyle::inverse).colors)
      << "cursor at the drag's end";
  app.step(typed("2"));
  EXPECT_EQ(app.runtime.state().text, "one 2 three") << "typing replaced the dragged selection";

  // The cursor stands behind the typed 2, so Shift with Home selects "one 2" and Z replaces it.
  app.step({key(KeyCode::Kind::Home, KeyModifiers::SHIFT), chr(U'Z')});
  EXPECT_EQ(app.runtime.state().text, "Z three");
  app.step({chr(U'a', KeyModifiers::CONTROL), key(KeyCode::Kind::Delete)});
  EXPECT_EQ(app.runtime.state().text, "");
}

TEST(TextArea, DraggingAboveTheTextScrollsUpAndGrowsTheSelection) {
  Notes n;
  // The last line gets no line break, which would add an empty eleventh line and shift the
  // expected rows.
  for (int i = 0; i < 10; ++i) n.text += "line" + std::to_string(i) + (i < 9 ? "\n" : "");
  auto app = notes_app(n);  // four text rows, on frame rows 1 to 4
  app.step();
  app.step({key(KeyCode::Kind::End, KeyModifiers::CONTROL)});
  // The last four of ten lines are visible, so line6 is at the top and frame row 3 shows line8.
  EXPECT_EQ(inner_row(app, 1), "line6");
  // A press on "li|ne8", then two drags on the box row above the text.
  app.step({mouse(MouseEventKind::Press, 3, 3), mouse(MouseEventKind::Drag, 3, 0), mouse(MouseEventKind::Drag, 3, 0)});
  EXPECT_EQ(inner_row(app, 1), "line4") << "one line up per drag event";
  app.step({mouse(MouseEventKind::Release, 3, 0), chr(U'X')});
  // The two drags moved the top from line6 to line4. The selection thus runs from column 2 of
  // line4 to column 2 of line8, and the X joins "li" and "ne8".
  EXPECT_EQ(app.runtime.state().text, "line0\nline1\nline2\nline3\nliXne8\nline9")
      << "the selection ran from the press to the first visible row";
}

TEST(TextArea, PastesKeepLineBreaksAndDropControlCharacters) {
  auto app = notes_app();
  app.step();
  // CR LF and a lone CR each become one line break. Only the escape character itself is dropped,
  // so "[31m" stays as plain text. Nine columns stand before the tab, which leaves three spaces to
  // the stop at 12.
  app.step({paste("first\r\nsecond\rthird\x1b[31m\ttab")});
  EXPECT_EQ(app.runtime.state().text, "first\nsecond\nthird[31m\ttab");
  EXPECT_EQ(inner_row(app, 1), "first");
  EXPECT_EQ(inner_row(app, 3), "third[31m   tab") << "the tab drawn as spaces to the next stop";
}

TEST(TextArea, CtrlEnterSubmitsWithoutEditing) {
  auto app = notes_app(Notes{"draft", {}});
  app.step();
  app.step({key(KeyCode::Kind::Enter, KeyModifiers::CONTROL)});
  EXPECT_EQ(app.runtime.state().text, "draft");
  EXPECT_EQ(app.runtime.state().submitted, (std::vector<std::string>{"draft"}));
}

TEST(TextArea, WheelScrollsAndTypingBringsTheCursorBack) {
  Notes n;
  for (int i = 0; i < 30; ++i) n.text += "line " + std::to_string(i) + (i < 29 ? "\n" : "");
  n.rows = 12;  // ten text rows
  auto app = notes_app(n);
  app.step();
  EXPECT_EQ(inner_row(app, 1), "line 0");
  app.step({mouse(MouseEventKind::ScrollDown, 5, 5), mouse(MouseEventKind::ScrollDown, 5, 5),
            mouse(MouseEventKind::ScrollDown, 5, 5)});
  EXPECT_EQ(inner_row(app, 1), "line 9");
  app.step({chr(U'!')});
  EXPECT_EQ(inner_row(app, 1), "!line 0");
}

TEST(TextArea, ClicksPlaceTheCursor) {
  auto app = notes_app(Notes{"ab\nlonger line\n", {}});
  app.step();
  // The first press puts the cursor behind "ab". The second hits the border column and must leave
  // it there, which the position of the x shows.
  app.step({mouse(MouseEventKind::Press, 3, 1), mouse(MouseEventKind::Press, 0, 1), chr(U'x')});
  EXPECT_EQ(app.runtime.state().text, "abx\nlonger line\n") << "a click on the box line is ignored";
  app.step({mouse(MouseEventKind::Press, 1, 1), chr(U'y')});
  EXPECT_EQ(app.runtime.state().text, "yabx\nlonger line\n") << "the first text cell is the start";
  app.step({mouse(MouseEventKind::Press, 15, 1), chr(U'z')});
  EXPECT_EQ(app.runtime.state().text, "yabxz\nlonger line\n") << "beyond the end of a short line";
  // The final line break makes an empty third line on row 3, so row 4 lies below the text and the
  // click goes to its end.
  app.step({mouse(MouseEventKind::Press, 5, 4), chr(U'w')});
  EXPECT_EQ(app.runtime.state().text, "yabxz\nlonger line\nw") << "below the last line";
}

TEST(TextArea, ScrollToCursor) {
  const text::TextMetrics m{};
  const std::string wide(40, 'x');
  // The arguments after the metrics are cursor, current scroll and width. The cursor needs its own
  // cell: 30 - 10 + 1 = 21. A cursor left of the window becomes the scroll. Text that fits the
  // width forces 0, even from an old scroll of 50.
  EXPECT_EQ(text::scroll_to_cursor(wide, m, 30, 0, 10), 21u);
  EXPECT_EQ(text::scroll_to_cursor(wide, m, 20, 25, 10), 20u);
  EXPECT_EQ(text::scroll_to_cursor("abcde", m, 2, 50, 10), 0u);
  EXPECT_EQ(text::scroll_to_cursor("abcde", m, 3, 0, 0), 3u) << "width 0 counts as 1";
}

TEST(TextArea, DisabledFocusLostAndThePromptField) {
  Frame frame(20, 1);
  std::vector<Message> messages;
  EventCtx ctx;
  ctx.shared = &frame.shared;
  ctx.messages = &messages;
  TextArea("v").disabled(true).handle_event(chr(U'a'), ctx);
  EXPECT_FALSE(ctx.handled);
  // The state is kept in the store under the context's id, so a newly built area finds the drag
  // that was begun here.
  frame.shared.store.state_mut<TextAreaState>(ctx.id).dragging = true;
  TextArea("v").handle_event(render::FocusLost{}, ctx);
  EXPECT_FALSE(ctx.handled);
  EXPECT_FALSE(frame.shared.store.state_mut<TextAreaState>(ctx.id).dragging);

  const PromptInput prompt(TextArea("").borderless(true).rows(1).on_change([](const std::string& t) { return t; }));
  // The prompt turns each line break into one space, with CR LF counting as a single break.
  prompt.handle_event(paste("a\r\nb\nc"), ctx);
  ASSERT_EQ(messages.size(), 1u);
  // Taking the text out leaves the entry in the list, so a size that is still 1 below means that
  // Enter added nothing.
  EXPECT_EQ(std::move(messages[0]).take<std::string>(), "a b c");
  // Cleared so that the next check shows what Enter alone did.
  ctx.handled = false;
  prompt.handle_event(key(KeyCode::Kind::Enter), ctx);
  EXPECT_TRUE(ctx.handled);
  EXPECT_EQ(messages.size(), 1u) << "Enter is swallowed without a message";
}

// Drawn like the text input: the frame lights up under the pointer, and the
// selection is laid over the styled text, keeping what it leaves unset.
TEST(TextArea, HoveredFrameAndSelectionOverTheStyle) {
  Frame frame(12, 4);
  const ThemeStyle red{TuiColor::rgb(200, 0, 0), std::nullopt, 0};
  const TextArea area = TextArea("abcdef").style(red);
  auto& state = frame.shared.store.state_mut<TextAreaState>(WidgetId{});
  // Offsets 1 to 4 are selected. With the border in column 0, cell 2 is the selected b and cell 1
  // the unselected a.
  state.cursor = 4;
  state.anchor = 1;
  frame.draw(area);
  const auto border = [&] { return frame.buffer.cell(0, 0).content.style.colors->foreground; };
  const auto fg = [&](PaletteStyle s) { return convert_style(frame.theme.style(s)).colors->foreground; };
  EXPECT_EQ(border(), fg(PaletteStyle::border));
  const render::Style picked = frame.buffer.cell(2, 1).content.style;
  // Later styles win where they set something. The selection sets just a background here, so the
  // red text colour remains.
  EXPECT_EQ(picked, convert_style(merge_style(merge_style(frame.theme.style(PaletteStyle::input), red),
                                              frame.theme.style(PaletteStyle::selection_bg))));
  EXPECT_EQ(frame.buffer.cell(1, 1).content.style, convert_style(merge_style(frame.theme.style(PaletteStyle::input), red)));
  // The empty path names the root, which in this frame is the area itself.
  frame.shared.hovered = WidgetPath{};
  frame.draw(area);
  EXPECT_EQ(border(), fg(PaletteStyle::border_focused));
}

}  // namespace
}  // namespace vantok::tui
