/*
 * These tests pin down the exact bytes a Renderer sends to a terminal, along with its state after
 * successful, refused and failed frames. In the fixture the writer appends to one string, which is
 * emptied before a frame so that the frame's own output can be compared in readable form. A
 * renderer must be built before anything is painted or rendered, and state carries over from frame
 * to frame, so the order of calls within a test matters. The later tests swap the string for a
 * controllable sink, a pipe or a pseudo-terminal to provoke write errors, and capture log records.
 */
#include "vantok/render/renderer.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include "renderer_fixtures.hpp"
#include "terminal_bytes.hpp"
#include "vantok/render/log.hpp"
#include "vantok/render/render_builder.hpp"
#include "vantok/test_support/pty_pair.hpp"

namespace vantok::render {
namespace {

using testing::esc;
using testing::ControlledSink;
using testing::Painter;
using testing::readable;
using testing::rows;
using testing::SinkControl;

// A renderer on an in-memory writer; `frame()` renders and returns the
// bytes of that frame alone.
class RendererTest : public ::testing::Test {
 protected:
  // Replaces the renderer of an earlier call, so references returned before must not be used
  // afterwards. The writer keeps appending to the same bytes_, which is not emptied here.
  Renderer<Painter>& build(const RenderBuilder& builder) {
    renderer_.emplace(builder.build_render(Painter{}, TerminalWriter(bytes_)));
    return *renderer_;
  }
  Renderer<Painter>& r() { return *renderer_; }
  // A failed render is recorded without stopping the test, and the bytes written so far are still
  // returned. Tests that expect a failure call render() themselves.
  std::string frame() {
    bytes_.clear();
    IoResult result = renderer_->render();
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().message());
    return readable(bytes_);
  }
  // The painter stays in place for later frames until it is replaced, which is how tests render
  // the same content twice.
  void paint(std::function<RenderResult<void>(Chunk&)> p) { renderer_->content().paint = std::move(p); }
  // Shows what calls other than a render, such as commit(), wrote since bytes_ was last cleared.
  std::string written() const { return readable(bytes_); }

  // Declared before renderer_, so it is destroyed after the renderer whose writer refers to it.
  std::string bytes_;
  std::optional<Renderer<Painter>> renderer_;
};

// The parts are joined before the comparison, so how they are split only helps the reader. Both
// sides pass through readable(), which keeps failure messages legible.
std::string expect_bytes(std::initializer_list<const char*> parts) {
  std::string all;
  for (const char* p : parts) all += esc(p);
  return readable(all);
}

TEST_F(RendererTest, DifferentialFrameWritesOneMoveAndOneColourForARun) {
  build(RenderBuilder().size(10, 3));
  // Sets a previous frame, without which the next one would be written in full.
  frame();
  paint([](Chunk& c) -> RenderResult<void> {
    c.set_char(3, 1, U'x', Style{}.fg(Color::Red));
    return c.set_char(4, 1, U'y', Style{}.fg(Color::Red));
  });
  // Terminal addresses are row first and count from 1, so cell (3, 1) becomes 2;4. The y follows x
  // directly in the same colour and needs neither a move nor a colour of its own.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "ESC[2;4H", "ESC[38;5;9m", "x", "y"}));
}

TEST_F(RendererTest, DifferentialFrameMovesAfterWideGlyphsAndTheLastColumn) {
  // The origin is column 2, row 5, so cell (3, 1) lands on row 5 + 1 + 1 = 7 and column 2 + 3 + 1
  // = 6.
  build(RenderBuilder().size(10, 3).pos(2, 5));
  frame();
  paint([](Chunk& c) -> RenderResult<void> {
    // The glyph covers columns 3 and 4. The z at column 5 touches it, yet still gets its own move
    // to 2 + 5 + 1 = 8.
    c.set_string(3, 1, "\u4E00", {});
    c.set_char(5, 1, U'z', {});
    c.set_char(9, 1, U'e', {});
    return c.set_char(0, 2, U'n', {});
  });
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "ESC[7;6H", "\u4E00", "ESC[7;8H", "z", "ESC[7;12H", "e", "ESC[8;3H", "n"}));
  // The same frame again: nothing but the leading reset.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m"}));
}

TEST_F(RendererTest, FullFrameAddressesEveryRowAtTheOriginAndClearsFirst) {
  build(RenderBuilder().size(3, 2).pos(4, 2).clear(true));
  paint(rows({"ab", "\u4E00c"}));
  // Row 0 is padded to the width of 3, while the wide glyph and the c fill row 1 exactly. Origin
  // (4, 2) gives the addresses 3;5 and 4;5.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "ESC[2J", "ESC[3;5H", "ab ", "ESC[4;5H", "\u4E00c"}));
  // The screen is cleared for the full frame only; repeating it here would wipe cells that the
  // differential frame does not write again.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m"}));
}

TEST_F(RendererTest, InlineFramesReturnToTheirFirstLineAndEraseWhatTheyNoLongerCover) {
  auto& renderer = build(RenderBuilder().size(2, 3).inline_mode(true));
  paint(rows({"ab", "cd", "ef"}));
  // The first frame starts where the cursor is; changed rows other than the
  // last end with a line feed and a step up and down.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "ab", "\r\n", "ESC[1F", "ESC[1E", "cd", "\r\n", "ESC[1F", "ESC[1E", "ef"}));
  EXPECT_EQ(renderer.prev_lines(), 3);
  // Unchanged rows cost one line each.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "\r", "ESC[2F", "ESC[1E", "ESC[1E"}));

  // The cursor rests on the last of the three lines drawn before, and the new frame needs only
  // one.
  renderer.set_lines(1);
  paint(rows({"ok"}));
  // Going up 3 - 1 = 2 lines reaches the first one. The two lines no longer covered are erased on
  // the way down, then the cursor goes back up 2 to write the new row.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "\r", "ESC[2F", "ESC[1E", "ESC[2K", "ESC[1E", "ESC[2K", "\r", "ESC[2F", "ok"}));
  EXPECT_EQ(renderer.prev_lines(), 1);
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "\r"}));
}

TEST_F(RendererTest, InlineFrameOfNoLinesErasesThePreviousOnes) {
  auto& renderer = build(RenderBuilder().size(2, 2).inline_mode(true));
  frame();
  renderer.set_lines(0);
  // Both old lines are erased and the cursor ends on the first of them, where a later frame can
  // start.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "\r", "ESC[1F", "ESC[2K", "ESC[1E", "ESC[2K", "\r", "ESC[1F"}));
  EXPECT_EQ(renderer.prev_lines(), 0);
}

TEST_F(RendererTest, InlineViewportIsClampedToTheTerminalAndRefusedWhenTallerThanTheBuffer) {
  auto& renderer = build(RenderBuilder().size(4, 12).inline_mode(true));
  renderer.set_terminal_height(10);
  renderer.set_lines(8);
  // The deferred lines join the viewport at the next render: 8 + 5 = 13, cut to the terminal's 10,
  // which leaves none deferred.
  renderer.set_deferred_lines(5);
  frame();
  EXPECT_EQ(renderer.lines(), 10);
  EXPECT_EQ(renderer.deferred_lines(), 0);

  renderer.set_terminal_height(std::nullopt);
  // With no terminal height there is nothing to clamp to, so 10 + 3 = 13 lines exceed the 12 rows
  // of the buffer.
  renderer.set_deferred_lines(3);
  bytes_.clear();
  IoResult result = renderer.render();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), RenderError(InvalidArea{{4, 13}, {4, 12}}).message());
  EXPECT_EQ(bytes_, "");
  // The deferred lines were added before the check failed, and the refusal does not take them
  // back.
  EXPECT_EQ(renderer.lines(), 13);
}

TEST_F(RendererTest, FailedDrawLeavesNothingInTheBufferAndKeepsThePreviousFrame) {
  auto& renderer = build(RenderBuilder().size(4, 1));
  paint(rows({"ab"}));
  frame();
  const RenderError refusal = InvalidShrink{{4, 1}, {0, 9}};
  paint([&](Chunk& c) -> RenderResult<void> {
    // Draws something before failing, so that there is a half-made frame to discard.
    c.set_string(0, 0, "zz", {});
    return std::unexpected(refusal);
  });
  bytes_.clear();
  IoResult result = renderer.render();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), refusal.message());
  EXPECT_EQ(bytes_, "");
  // The zz is gone from the frame being drawn, while the accepted ab remains as the previous
  // frame.
  EXPECT_EQ(renderer.buffer().cell(0, 0), Cell::blank());
  ASSERT_TRUE(renderer.buffer().has_previous_frame());
  // Still differential against "ab".
  paint(rows({"ab"}));
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m"}));
}

TEST_F(RendererTest, CommitLeavesTheFrameAboveAndStartsAFreshViewport) {
  auto& renderer = build(RenderBuilder().size(2, 2).inline_mode(true).pos(7, 3));
  paint(rows({"ab", "cd"}));
  frame();
  bytes_.clear();
  ASSERT_TRUE(renderer.commit());
  EXPECT_EQ(written(), expect_bytes({"\r\n"}));
  // The frame began on row 3 and took 2 lines, so the next viewport starts at 3 + 2 = 5, in column
  // 0 whatever the column was before.
  EXPECT_EQ(renderer.origin_row(), 5);
  EXPECT_EQ(renderer.origin_col(), 0);
  EXPECT_EQ(renderer.prev_lines(), 0);
  EXPECT_FALSE(renderer.buffer().has_previous_frame());
  // The next frame is written in full from the cursor's line.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "ab", "\r\n", "ESC[1F", "ESC[1E", "cd"}));

  // A viewport of no lines still moves one line on.
  paint(nullptr);
  renderer.set_lines(0);
  frame();
  renderer.set_terminal_height(6);
  bytes_.clear();
  ASSERT_TRUE(renderer.commit());
  EXPECT_EQ(written(), expect_bytes({"\r\n"}));
  EXPECT_EQ(renderer.origin_row(), 5);  // 5 + 1, at most terminal height - 1
}

TEST_F(RendererTest, CommitIsRefusedOutsideInlineModeAndWithAppendedNewlines) {
  const RenderBuilder refused[] = {RenderBuilder().size(2, 1),
                                   RenderBuilder().size(2, 1).inline_mode(true).append_newline(true)};
  for (const RenderBuilder& b : refused) {
    auto& renderer = build(b);
    frame();
    // Drops the frame's own bytes, so the empty string expected below shows that the refused
    // commit wrote nothing.
    bytes_.clear();
    IoResult result = renderer.commit();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), IoError::Kind::Unsupported);
    EXPECT_EQ(result.error().message(), "frame commits require inline mode without appended newlines");
    EXPECT_EQ(bytes_, "");
  }
}

TEST_F(RendererTest, AppendedNewlineFollowsEveryFrame) {
  build(RenderBuilder().size(2, 1).append_newline(true));
  paint(rows({"ab"}));
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "ESC[1;1H", "ab", "\n"}));
  // The newline is sent even when no cell changed.
  EXPECT_EQ(frame(), expect_bytes({"ESC[0m", "\n"}));
}

TEST_F(RendererTest, FollowingTheViewportScrollsOneLineOnlyInline) {
  auto& inline_renderer = build(RenderBuilder().size(2, 2).inline_mode(true));
  ASSERT_TRUE(inline_renderer.follow_inline_viewport());
  // The line feed makes room below, and the step up puts the cursor back on the line it came from.
  EXPECT_EQ(written(), expect_bytes({"\r\n", "ESC[1F"}));

  bytes_.clear();
  inline_renderer.set_lines(0);
  ASSERT_TRUE(inline_renderer.follow_inline_viewport());
  // Replaces the inline renderer, so inline_renderer must not be used from here on. The final
  // check covers both this call and the one with no lines, as both share bytes_.
  auto& fullscreen = build(RenderBuilder().size(2, 2));
  ASSERT_TRUE(fullscreen.follow_inline_viewport());
  EXPECT_EQ(bytes_, "");
}

TEST(RendererWriteFailure, FailedFrameIsUncertainAndTheNextOneIsWrittenInFull) {
  // Must outlive the renderer, whose sink reports to it and reads its failure setting.
  SinkControl sink;
  auto renderer = RenderBuilder().size(4, 1).inline_mode(true).build_render(
      Painter{rows({"abcd"})}, TerminalWriter(std::make_unique<ControlledSink>(sink), 0));
  ASSERT_TRUE(renderer.render());
  sink.fail_with = EIO;
  // Only one cell differs, so a differential frame would send just the X.
  renderer.content().paint = rows({"abXd"});
  IoResult result = renderer.render();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().os_code(), EIO);
  EXPECT_TRUE(result.error().is_disconnect());
  EXPECT_TRUE(renderer.uncertain());
  // The line count survives the failure so that the next frame can find its first line, while the
  // cell contents are forgotten because the screen may show any part of the failed frame.
  EXPECT_EQ(renderer.prev_lines(), 1);
  EXPECT_FALSE(renderer.buffer().has_previous_frame());

  IoResult commit = renderer.commit();
  ASSERT_FALSE(commit);
  EXPECT_EQ(commit.error().message(), "cannot commit an uncertain frame");
  EXPECT_EQ(commit.error().kind(), IoError::Kind::Other);

  sink.fail_with.reset();
  sink.received.clear();
  ASSERT_TRUE(renderer.render());
  // All four cells are sent, not just the X. With one previous line a carriage return is enough to
  // reach the start.
  EXPECT_EQ(readable(sink.received), expect_bytes({"ESC[0m", "\r", "abXd"}));
  EXPECT_FALSE(renderer.uncertain());
  EXPECT_TRUE(renderer.commit());
}

TEST(RendererWriteFailure, ClosedTerminalIsReportedAsADisconnect) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // With no reader left, writing to the pipe fails with EPIPE and normally raises SIGPIPE as well.
  close(fds[0]);
  auto renderer = RenderBuilder().size(4, 1).build_render(
      Painter{rows({"gone"})}, TerminalWriter(std::make_unique<FdSink>(fds[1]), TerminalWriter::kStdoutCapacity));
  IoResult result = renderer.render();  // SIGPIPE must not end the process
  close(fds[1]);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), IoError::Kind::BrokenPipe);
  EXPECT_TRUE(result.error().is_disconnect());
}

// A terminal write skips the SIGPIPE guard: a hung-up terminal answers the
// write with an error, never a signal.
TEST(RendererWriteFailure, HungUpTerminalIsReportedAsADisconnect) {
  test_support::PtyPair pty;
  ASSERT_TRUE(pty.opened());
  pty.close_master();
  auto renderer = RenderBuilder().size(4, 1).build_render(
      Painter{rows({"gone"})}, TerminalWriter(std::make_unique<FdSink>(pty.slave), TerminalWriter::kStdoutCapacity));
  IoResult result = renderer.render();
  pty.close_slave();
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().is_disconnect()) << result.error().message();
}

TEST(TerminalWriter, BuffersUpToItsCapacityAndFlushesOnce) {
  SinkControl sink;
  TerminalWriter out(std::make_unique<ControlledSink>(sink), 8);
  out.write("abcd");
  // 4 + 4 bytes fill the buffer exactly, which does not yet send it.
  out.write("efgh");
  EXPECT_EQ(sink.received, "");
  out.write("i");  // would overflow: the buffer goes out first
  EXPECT_EQ(sink.received, "abcdefgh");
  // The pending i must go out before the long text, or the output would change order.
  out.write("0123456789");  // larger than the buffer: straight through
  EXPECT_EQ(sink.received, "abcdefghi0123456789");
  out.put('!');
  out.flush();
  EXPECT_EQ(sink.received, "abcdefghi0123456789!");
  // Only the explicit flush() reaches the sink's flush; sending a full buffer does not count.
  EXPECT_EQ(sink.flushes, 1);

  sink.fail_with = ENOSPC;
  out.write("0123456789");
  out.write("dropped");
  EXPECT_FALSE(out.ok());
  // The sink works again, but the writer holds on to its first error and sends nothing until
  // take_error() clears it.
  sink.fail_with.reset();
  out.flush();
  EXPECT_EQ(sink.received, "abcdefghi0123456789!");
  std::optional<IoError> error = out.take_error();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->os_code(), ENOSPC);
  EXPECT_TRUE(out.ok());
}

TEST(RendererLog, FrameRecordsNameTheModeAndTheForm) {
  auto capture = log::CaptureSink::install(log::Level::Debug);
  std::string bytes;
  auto fullscreen = RenderBuilder().size(3, 2).build_render(Painter{}, TerminalWriter(bytes));
  ASSERT_TRUE(fullscreen.render());
  // The first render has no previous frame and is written in full; this second one is
  // differential.
  ASSERT_TRUE(fullscreen.render());
  auto inline_renderer = RenderBuilder().size(3, 2).inline_mode(true).build_render(Painter{}, TerminalWriter(bytes));
  ASSERT_TRUE(inline_renderer.render());
  EXPECT_EQ(capture->messages("render"),
            (std::vector<std::string>{"render start: mode=fullscreen, size=3x2", "render start: mode=fullscreen, size=3x2",
                                      "render start: mode=inline, size=3x2"}));
  EXPECT_EQ(capture->messages("render::diff"), (std::vector<std::string>{"using full rendering (fullscreen)",
                                                                          "using differential rendering (fullscreen)"}));
  // Inline frames log here and not under render::diff, where only the two fullscreen records
  // appear.
  EXPECT_EQ(capture->messages("render::inline"), std::vector<std::string>{"inline render: lines=2, prev_lines=0"});
}

TEST(RenderBuilder, DefaultsAndTheRendererItBuilds) {
  const RenderBuilder b{};
  EXPECT_EQ(b.max_events(), 10u);
  EXPECT_EQ(b.fps(), std::nullopt);
  EXPECT_EQ(b.inline_height(), 50);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(b.size(), (Size{0, 0}));
  EXPECT_EQ(b.pos(), (Position{0, 0}));
  EXPECT_FALSE(b.inline_mode() || b.clear() || b.append_newline() || b.alt_screen() || b.raw_mode() ||
               b.hide_cursor() || b.mouse_capture() || b.keyboard_enhancement() || b.focus_events() ||
               b.reserve_last_line());

  auto capture = log::CaptureSink::install(log::Level::Info);
  std::string bytes;
  auto renderer = RenderBuilder().size(30, 5).pos(4, 2).build_render(Painter{}, TerminalWriter(bytes));
  EXPECT_EQ(capture->messages("render::builder"),
            std::vector<std::string>{"building render: size=30x5, pos=(4,2), inline=false, clear=false, alt_screen=false"});
  EXPECT_EQ(renderer.buffer().size(), (Size{30, 5}));
  EXPECT_FALSE(renderer.buffer().has_previous_frame());
  EXPECT_EQ(renderer.lines(), 5);
  EXPECT_EQ(renderer.origin_col(), 4);
  EXPECT_EQ(renderer.origin_row(), 2);
  EXPECT_EQ(bytes, "");

  capture->clear();
  // The list expected below has no record for this renderer: from_builder() logs nothing to
  // render::builder, unlike build_render().
  auto quiet = Renderer<Painter>::from_builder(RenderBuilder().size(1, 1), Painter{}, TerminalWriter(bytes));
  RenderBuilder().fps(30).raw_mode(true).hide_cursor(true).log_event_loop_build();
  RenderBuilder().log_event_loop_build();
  EXPECT_EQ(capture->messages("render::builder"),
            (std::vector<std::string>{"building event loop: fps=Some(30), max_events=10, raw_mode=true, hide_cursor=true",
                                      "building event loop: fps=None, max_events=10, raw_mode=false, hide_cursor=false"}));
}

}  // namespace
}  // namespace vantok::render
