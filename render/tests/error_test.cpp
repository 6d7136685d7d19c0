/*
 * Pins the texts and conversions of the renderer's two error types, RenderError and the IoError
 * that some of its alternatives wrap. A RenderError gives a display message, a debug form and,
 * where it wraps an IoError, that error as its source. Converting to IoError either hands back the
 * wrapped error or packs the render error up as the source of a new one. The operating system
 * texts and numbers are those of Linux.
 */
#include "vantok/render/error.hpp"

#include <cerrno>

#include <gtest/gtest.h>

namespace vantok::render {
namespace {

// In ContentTooWide the fields are content width, available width and x, but the message names x
// before the available width, so {2, 10, 9} reads "width 2 at x=9 exceeds available width 10".
TEST(RenderError, DisplayMessages) {
  struct Case {
    RenderError error;
    const char* message;
  } cases[] = {
      {OutOfBounds{{5, 0}, {6, 2}}, "Out of bounds: position (5, 0) exceeds buffer size (6×2)"},
      {PositionOccupied{{1, 2}}, "Position occupied: (1, 2) is already occupied by a wide character"},
      {InvalidArea{{11, 5}, {10, 5}}, "Invalid area: area size (11×5) exceeds buffer size (10×5)"},
      {InvalidShrink{{10, 5}, {11, 0}}, "Invalid shrink: shrink amount (11×0) exceeds current size (10×5)"},
      {ContentTooWide{2, 10, 9}, "Content too wide: width 2 at x=9 exceeds available width 10"},
      {TerminalSetup{IoError(IoError::Kind::Other, "no tty")}, "Terminal setup failed: no tty"},
      {TerminalCleanup{IoError(IoError::Kind::Other, "gone")}, "Terminal cleanup failed: gone"},
      {Io{IoError::from_os(EPIPE)}, "IO error: Broken pipe (os error 32)"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.message);
  // For this alternative just the first word and the appended cause are checked, which leaves the
  // wording between them free to change.
  EXPECT_EQ(RenderError(RuntimeCreation{IoError(IoError::Kind::Other, "x")}).message().substr(0, 6), "Failed");
  EXPECT_TRUE(RenderError(RuntimeCreation{IoError(IoError::Kind::Other, "x")}).message().ends_with(": x"));
}

TEST(RenderError, DebugFormsAndSources) {
  EXPECT_EQ(RenderError(OutOfBounds{{5, 0}, {6, 2}}).debug(),
            "OutOfBounds { pos: Position { x: 5, y: 0 }, bounds: Size { width: 6, height: 2 } }");
  EXPECT_EQ(RenderError(ContentTooWide{2, 10, 9}).debug(),
            "ContentTooWide { content_width: 2, available_width: 10, x: 9 }");
  // An alternative that wraps no IoError has no source, and callers get a null pointer.
  EXPECT_EQ(RenderError(ContentTooWide{2, 10, 9}).source(), nullptr);
  RenderError cleanup = TerminalCleanup{IoError(IoError::Kind::Other, "gone")};
  ASSERT_NE(cleanup.source(), nullptr);
  EXPECT_EQ(cleanup.source()->message(), "gone");
  // The numeric tag is pinned too, so a renumbering of the alternatives shows up here.
  EXPECT_EQ(cleanup.tag(), 6u);
}

TEST(RenderError, IntoIoError) {
  // The wrapped error comes back unchanged, not nested in another one; that way is_disconnect()
  // still recognises the broken pipe after the conversion.
  IoError pipe = RenderError(Io{IoError::from_os(EPIPE)}).into_io_error();
  EXPECT_EQ(pipe, IoError::from_os(EPIPE));
  EXPECT_TRUE(pipe.is_disconnect());
  IoError area = RenderError(InvalidArea{{11, 5}, {10, 5}}).into_io_error();
  EXPECT_EQ(area.kind(), IoError::Kind::Other);
  EXPECT_EQ(area.message(), "Invalid area: area size (11×5) exceeds buffer size (10×5)");
  // The message alone would lose the sizes as values, so the original error stays reachable as the
  // source.
  ASSERT_NE(area.source(), nullptr);
  EXPECT_EQ(area.source()->debug(), "InvalidArea { area_size: Size { width: 11, height: 5 }, buffer_size: Size { width: 10, height: 5 } }");
}

TEST(IoError, KindsDisplayTheirDescription) {
  EXPECT_EQ(IoError(IoError::Kind::Unsupported).message(), "unsupported");
  // An IoError built from a kind alone has no text of its own and falls back on the kind's
  // description.
  EXPECT_EQ(IoError(IoError::Kind::Other).message(), "other error");
  EXPECT_EQ(IoError::from_os(EIO).message(), "Input/output error (os error 5)");
  // EIO counts as a disconnect, like EPIPE above, while a timeout does not: the other side may
  // still be there.
  EXPECT_TRUE(IoError::from_os(EIO).is_disconnect());
  EXPECT_FALSE(IoError(IoError::Kind::TimedOut).is_disconnect());
}

}  // namespace
}  // namespace vantok::render
