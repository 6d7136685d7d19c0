#include <gtest/gtest.h>

#include "vantok/test_support/frame_fixture.hpp"
#include "vantok/test_support/test_events.hpp"
#include "visual_fixtures.hpp"
#include "vantok/tui/event_ctx.hpp"
#include "vantok/tui/offscreen.hpp"
#include "vantok/tui/text.hpp"
#include "vantok/tui/widgets/scroll_view.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using testing::full_row;
using testing::key;
using testing::mouse;

using render::KeyCode;
using render::MouseEventKind;
using testing::Frame;
using testing::Lines;

std::vector<std::string> numbered_lines(int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back("line " + std::to_string(i));
  return out;
}


// A scroll view drawn as the root of a frame, and events delivered to it.
struct ScrollScene {
  Frame frame;
  explicit ScrollScene(std::uint16_t w, std::uint16_t h) : frame(w, h) {}

  void draw(const ScrollView& view) {
    frame.cache.clear();
    frame.buffer.swap_frames();
    frame.draw(view);
  }
  ScrollState& state() { return frame.shared.store.state_mut<ScrollState>(WidgetId{}); }
  bool send(const ScrollView& view, const render::Event& event) {
    std::vector<Message> messages;
    EventCtx ctx;
    ctx.shared = &frame.shared;
    ctx.messages = &messages;
    ctx.bounds = &frame.bounds;
    ctx.theme = &frame.theme;
    ctx.phase = EventPhase::Target;
    view.handle_event(event, ctx);
    return ctx.handled;
  }
};


TEST(ScrollView, ViewportAndBarDecision) {
  Frame f(20, 5);
  const LayoutCtx lctx = f.root_ctx().snapshot();
  const ScrollView tall(Lines(numbered_lines(10)));
  const auto layout = tall.layout_viewport({0, 0, 20, 5}, &lctx);
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->show_vbar);
  EXPECT_FALSE(layout->show_hbar);
  EXPECT_EQ(layout->viewport, (Rect{0, 0, 19, 5}));
  EXPECT_EQ(layout->content_height, 10u);
  const ScrollView fits(Lines(numbered_lines(5)));
  EXPECT_FALSE(fits.layout_viewport({0, 0, 20, 5}, &lctx)->show_vbar);

  // Both axes: a wide, tall content takes both bars.
  const ScrollView both = ScrollView(Lines({std::string(30, 'w'), "a", "b", "c", "d", "e"})).scroll_axis(ScrollAxis::Both);
  const auto b = both.layout_viewport({0, 0, 20, 5}, &lctx);
  EXPECT_TRUE(b->show_vbar && b->show_hbar);
  EXPECT_EQ(b->viewport, (Rect{0, 0, 19, 4}));

  // A bordered 1 × 5 view has no viewport: no child laid out, the size
  // declaration measures it.
  const ScrollView tiny = ScrollView(Lines(numbered_lines(3))).bordered(BorderKind::Plain);
  EXPECT_FALSE(tiny.layout_viewport({0, 0, 1, 5}, &lctx));
  EXPECT_TRUE(tiny.layout({0, 0, 1, 5}, lctx).placements.empty());
  EXPECT_EQ(tiny.measure({AxisLimit::exactly(1), AxisLimit::exactly(5)}, lctx), (MeasuredSize{9, 5}));
}

TEST(ScrollView, RendersTheWindowAndTheBars) {
  ScrollScene s(12, 4);
  const ScrollView view(Lines(numbered_lines(100)));
  s.state().scroll_y = 90;
  s.draw(view);
  EXPECT_EQ(full_row(s.frame.buffer, 0), "line 90    \u2502");
  EXPECT_EQ(full_row(s.frame.buffer, 3), "line 93    \u2502");
  // Offsets past the end are clamped for drawing, not in the state.
  s.state().scroll_y = 500;
  s.draw(view);
  EXPECT_EQ(full_row(s.frame.buffer, 3), "line 99    \u2588");
  EXPECT_EQ(s.state().scroll_y, 500u);
  // The view's cost follows its viewport: the surface it pooled is 11 × 4.
  const auto pooled = pooled_surfaces();
  ASSERT_FALSE(pooled.empty());
  EXPECT_EQ(pooled.back().size, (render::Size{11, 4}));
}

TEST(ScrollView, BarGeometry) {
  render::Buffer b(1, 10);
  render::Chunk bar(b);
  const Theme theme = Theme::dark();
  draw_scrollbar(bar, 100, 10, 90, theme, std::nullopt, std::nullopt, true);
  for (std::uint16_t y = 0; y < 9; ++y) EXPECT_EQ(b.cell(0, y).content.symbol, render::Symbol::scalar(U'\u2502'));
  EXPECT_EQ(b.cell(0, 9).content.symbol, render::Symbol::scalar(U'\u2588'));

  // Both bars: the corner holds U+2518.
  ScrollScene s(10, 4);
  const ScrollView both = ScrollView(Lines({std::string(30, 'w'), "a", "b", "c", "d", "e"})).scroll_axis(ScrollAxis::Both);
  s.draw(both);
  EXPECT_EQ(s.frame.buffer.cell(9, 3).content.symbol, render::Symbol::scalar(U'\u2518'));
}

TEST(ScrollView, PressingAndDraggingTheBar) {
  ScrollScene s(11, 10);
  const ScrollView view(Lines(numbered_lines(100)));
  s.draw(view);
  s.state().scroll_y = 90;
  // A press above the 1-cell thumb pages up by the viewport.
  EXPECT_TRUE(s.send(view, mouse(MouseEventKind::Press, 10, 2)));
  EXPECT_EQ(s.state().scroll_y, 80u);
  // Grab the thumb (now at cell 8) and drag it to the bottom of the track.
  EXPECT_TRUE(s.send(view, mouse(MouseEventKind::Press, 10, 8)));
  EXPECT_EQ(s.state().drag, ScrollState::kDragVertical);
  EXPECT_TRUE(s.send(view, mouse(MouseEventKind::Drag, 10, 12)));
  EXPECT_EQ(s.state().scroll_y, 90u);
  EXPECT_TRUE(s.send(view, mouse(MouseEventKind::Release, 10, 12)));
  EXPECT_FALSE(s.send(view, mouse(MouseEventKind::Release, 10, 12)));
  // A press on the content is not the view's.
  EXPECT_FALSE(s.send(view, mouse(MouseEventKind::Press, 2, 2)));
}

TEST(ScrollView, KeysAndWheel) {
  ScrollScene s(10, 4);
  const ScrollView both = ScrollView(Lines(numbered_lines(20))).scroll_axis(ScrollAxis::Both).bars(ScrollbarMode::Never);
  s.draw(both);
  EXPECT_TRUE(s.send(both, key(KeyCode::Kind::End)));
  EXPECT_EQ(s.state().scroll_x, 0u);  // "line 19" fits the width
  EXPECT_EQ(s.state().scroll_y, 16u);
  EXPECT_TRUE(s.send(both, key(KeyCode::Kind::Home)));
  EXPECT_EQ(s.state().scroll_y, 0u);

  const ScrollView vertical(Lines(numbered_lines(20)));
  s.draw(vertical);
  s.state().scroll_y = 16;
  // At the end an arrow key is still handled, a wheel step is not.
  EXPECT_TRUE(s.send(vertical, key(KeyCode::Kind::Down)));
  EXPECT_FALSE(s.send(vertical, mouse(MouseEventKind::ScrollDown, 1, 1)));
  EXPECT_TRUE(s.send(vertical, mouse(MouseEventKind::ScrollUp, 1, 1)));
  EXPECT_EQ(s.state().scroll_y, 15u);
  EXPECT_TRUE(s.send(vertical, key(KeyCode::Kind::PageUp)));
  EXPECT_EQ(s.state().scroll_y, 11u);

  const ScrollView horizontal = ScrollView(Lines({std::string(30, 'w')})).scroll_axis(ScrollAxis::Horizontal);
  s.draw(horizontal);
  EXPECT_FALSE(s.send(horizontal, key(KeyCode::Kind::PageDown)));
  EXPECT_FALSE(s.send(horizontal, key(KeyCode::Kind::Up)));
  // A release is ignored.
  render::KeyEvent release = render::key_press(KeyCode::Kind::Right);
  release.kind = render::KeyEventKind::Release;
  EXPECT_FALSE(s.send(horizontal, release));
}

TEST(ScrollView, HorizontalScrollThroughWideText) {
  // 中文字符 then ascii: four wide glyphs, columns 0..7.
  ScrollScene s(5, 2);
  const ScrollView view = ScrollView(Lines({"\u4e2d\u6587\u5b57\u7b26ab"})).scroll_axis(ScrollAxis::Horizontal);
  s.draw(view);
  EXPECT_EQ(full_row(s.frame.buffer, 0), "\u4e2d\u6587 ");  // 文's right half would pass the edge
  s.state().scroll_x = 1;
  s.draw(view);
  EXPECT_EQ(full_row(s.frame.buffer, 0), " \u6587\u5b57");  // the cut half of 中 is blank, the row goes on
  s.state().scroll_x = 5;
  s.draw(view);
  EXPECT_EQ(full_row(s.frame.buffer, 0), " \u7b26ab");
}

TEST(ScrollView, ChildHitRegionsFollowTheShownWindow) {
  ScrollScene s(10, 3);
  const ScrollView view(Lines(numbered_lines(10)));
  s.state().scroll_y = 4;
  s.draw(view);
  const auto record = s.frame.record(WidgetPath::of(IdSegment::index(0)));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->visible, (Rect{0, 0, 9, 3}));
}

}  // namespace
}  // namespace vantok::tui
