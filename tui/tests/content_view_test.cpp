/*
 * Checks the scrolling document viewer and the log view, which keeps its scroll position in the
 * same kind of state: line splitting, measuring, key and wheel scrolling, and drawing. Event tests
 * go through ViewDriver, which calls handle_event directly, while draw tests write an offset into
 * the frame's store and read the resulting cells back. Both rely on the ContentViewerState stored
 * under the default WidgetId, so an offset planted there is the one the widget uses.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/widget_harness.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/widgets/content_viewer.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using namespace testing;

// The last line ends with a newline too, and that adds no empty line: numbered(10) counts as ten
// lines.
std::string numbered(int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// A view's handler with hand-made contexts, without a recorded rectangle.
struct ViewDriver {
  // The scroll offset lives in this frame's store, so it outlasts the EventCtx rebuilt for each
  // send and carries over from one event to the next.
  Frame frame{30, 10};
  std::vector<Message> messages;
  bool send(const Widget& w, const Event& e) {
    EventCtx ctx;
    ctx.shared = &frame.shared;
    ctx.messages = &messages;
    w.handle_event(e, ctx);
    return ctx.handled;
  }
  std::uint64_t offset() { return frame.shared.store.state_mut<ContentViewerState>(WidgetId{}).offset; }
};

TEST(ContentViewer, ScrollsWithinTheDocument) {
  ViewDriver d;
  // Height 6 less a border row at top and bottom leaves 4 visible rows, so ten lines scroll no
  // further than offset 10 - 4 = 6.
  const ContentViewer view(numbered(10), 6, 1);
  EXPECT_TRUE(d.send(view, key(KeyCode::Kind::End)));
  EXPECT_EQ(d.offset(), 6u);
  EXPECT_TRUE(d.send(view, key(KeyCode::Kind::Down))) << "handled at the end";
  EXPECT_EQ(d.offset(), 6u);
  EXPECT_FALSE(d.send(view, mouse(MouseEventKind::ScrollDown, 0, 0))) << "the wheel at the end bubbles";
  EXPECT_TRUE(d.send(view, key(KeyCode::Kind::Home)));
  // A page is the 4 visible rows, so the offset goes from 0 to 4. The two Ups bring it to 2, and
  // one wheel step covers the rest and stops at 0.
  EXPECT_TRUE(d.send(view, key(KeyCode::Kind::PageDown)));
  EXPECT_EQ(d.offset(), 4u);
  d.send(view, key(KeyCode::Kind::Up));
  d.send(view, key(KeyCode::Kind::Up));
  EXPECT_TRUE(d.send(view, mouse(MouseEventKind::ScrollUp, 0, 0)));
  EXPECT_EQ(d.offset(), 0u);
  EXPECT_FALSE(d.send(view, release(KeyCode::Kind::End)));
  EXPECT_FALSE(d.send(ContentViewer("", 6, 1), key(KeyCode::Kind::End))) << "an empty document ignores events";
  EXPECT_FALSE(d.send(LogView({}, 6), key(KeyCode::Kind::End)));
}

// A final newline closes the last line instead of opening another, so two newlines alone make two
// empty lines. A carriage return before the newline is not part of the line.
TEST(ContentViewer, CountsLinesAsALineIterator) {
  EXPECT_EQ(document_lines("a\nb\n").size(), 2u);
  EXPECT_EQ(document_lines("a\nb").size(), 2u);
  EXPECT_EQ(document_lines("a\r\nb"), (std::vector<std::string_view>{"a", "b"}));
  EXPECT_TRUE(document_lines("").empty());
  EXPECT_EQ(document_lines("\n\n").size(), 2u);
}

TEST(ContentViewer, MeasuresItsWidestLine) {
  LayoutCtx ctx;
  const std::string ten(10, 'x');
  const std::string forty(40, 'x');
  // Ten columns of text are widened to a floor of 24, and a border of 1 adds a column on each side
  // for 26. Forty columns exceed the floor and stay 40, or 42 with the border.
  EXPECT_EQ(ContentViewer(ten, 5).measure({}, ctx), (MeasuredSize{24, 5}));
  EXPECT_EQ(ContentViewer(ten, 5, 1).measure({}, ctx), (MeasuredSize{26, 5}));
  EXPECT_EQ(ContentViewer(forty, 5).measure({}, ctx).width, 40);
  EXPECT_EQ(LogView({{forty, 1}}, 5, 1).measure({}, ctx).width, 42);
  // The limits win over the content: width 40 is cut to exactly 30 and height 5 to at most 3.
  EXPECT_EQ(ContentViewer(forty, 5).measure({AxisLimit::exactly(30), AxisLimit::at_most(3)}, ctx), (MeasuredSize{30, 3}));
  EXPECT_EQ(ContentViewer(ten, 5, 1).size_spec(), (SizeSpec{1.0F, std::nullopt, 5, 26, 5}));
}

TEST(ContentViewer, DrawsMarkdownLinesFromItsOffset) {
  Frame frame(20, 4);
  // Offset 1 hides "skip". The border leaves 2 of the 4 rows for text, so "plain" falls below the
  // view.
  frame.shared.store.state_mut<ContentViewerState>(WidgetId{}).offset = 1;
  frame.draw(ContentViewer("skip\n# Title\n> quote\nplain\n", 6, 1));
  EXPECT_EQ(row_text(frame.buffer, 0), "┌──────────────────┐");
  EXPECT_EQ(row_text(frame.buffer, 1), "│# Title           │");
  EXPECT_EQ(row_text(frame.buffer, 2), "│> quote           │");
  const render::Style heading = convert_style(ThemeStyle{TuiColor::rgb(0x7d, 0xd3, 0xfc), std::nullopt, ThemeStyle::BOLD});
  EXPECT_EQ(style_at(frame.buffer, 1, 1).colors->foreground, heading.colors->foreground);
  EXPECT_EQ(style_at(frame.buffer, 1, 1).attr, heading.attr);
}

TEST(ContentViewer, AShrunkDocumentShowsItsLastPage) {
  Frame frame(20, 4);
  frame.shared.store.state_mut<ContentViewerState>(WidgetId{}).offset = 50;
  frame.draw(ContentViewer(numbered(5), 4));
  EXPECT_EQ(row_text(frame.buffer, 0), "line 1");
  EXPECT_EQ(row_text(frame.buffer, 3), "line 4");
}

TEST(LogView, AShrunkLogShowsItsLastPage) {
  Frame frame(20, 5);
  // The border leaves 3 rows, so offset 9 is limited to 5 - 3 = 2 and the third entry, "c", comes
  // first.
  frame.shared.store.state_mut<ContentViewerState>(WidgetId{}).offset = 9;
  frame.draw(LogView({{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}}, 5, 1));
  EXPECT_EQ(row_text(frame.buffer, 1), "│c                 │");
  EXPECT_EQ(row_text(frame.buffer, 3), "│e                 │");
}

TEST(LogView, ColoursEntriesByKind) {
  Frame frame(20, 3);
  // The number beside each text selects its style: 4 gives the bold error style, 9 the grey
  // checked last.
  frame.draw(LogView({{"info", 1}, {"boom", 4}, {"plain", 9}}, 3));
  EXPECT_EQ(row_text(frame.buffer, 1), "boom");
  const render::Style error = convert_style(ThemeStyle{TuiColor::rgb(0xfc, 0xa5, 0xa5), std::nullopt, ThemeStyle::BOLD});
  EXPECT_EQ(style_at(frame.buffer, 0, 1).colors->foreground, error.colors->foreground);
  EXPECT_EQ(style_at(frame.buffer, 0, 1).attr, error.attr);
  EXPECT_EQ(style_at(frame.buffer, 0, 2).colors->foreground, render::Color::rgb(0x94, 0xa3, 0xb8));
}

}  // namespace
}  // namespace vantok::tui
