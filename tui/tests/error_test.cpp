/*
 * Checks the texts a TuiError gives and the cause it carries. The first test walks a table of
 * errors and compares the display text, the debug text and the fmt output of each. The second
 * wraps an IoError and a LayoutEngineError and reads them back through typed accessors.
 */
#include <gtest/gtest.h>

#include "vantok/tui/error.hpp"

namespace vantok::tui {
namespace {

TEST(TuiError, DisplayAndDebugTexts) {
  struct Case {
    TuiError error;
    std::string display;
    std::string debug;
  };
  // The expected layout texts are built from this error's own message() and debug(), so the row
  // checks the wrapping and not the engine's wording.
  const LayoutEngineError engine = LayoutEngineError::InvalidParentNode{{7}};
  const Case cases[] = {
      {TuiError::InvalidConfig{""}, "Invalid widget configuration: ", "InvalidConfig(\"\")"},
      {TuiError::InvalidConfig{"gap"}, "Invalid widget configuration: gap", "InvalidConfig(\"gap\")"},
      {TuiError::CircularContainment{}, "Circular containment detected", "CircularContainment"},
      {TuiError::WidgetNotFound{"save"}, "Widget not found: save", "WidgetNotFound(\"save\")"},
      {TuiError::RenderError{"x"}, "Render error: x", "RenderError { message: \"x\" }"},
      {TuiError::EventError{"y"}, "Event handling error: y", "EventError { message: \"y\" }"},
      {engine, "Layout error: " + engine.message(), "LayoutError { source: " + engine.debug() + " }"},
      {IoError(IoError::Kind::Other, "disk gone"), "IO error: disk gone",
       "Io(" + IoError(IoError::Kind::Other, "disk gone").debug() + ")"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.message(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
    // Formatting with {} must agree with message(), not with the debug form.
    EXPECT_EQ(fmt::format("{}", c.error), c.display);
  }
}

TEST(TuiError, Cause) {
  TuiError io = IoError(IoError::Kind::NotFound);
  ASSERT_NE(io.io_error(), nullptr);
  EXPECT_EQ(io.io_error()->kind(), IoError::Kind::NotFound);
  EXPECT_TRUE(io.has_cause());

  TuiError layout = LayoutEngineError(LayoutEngineError::ChildIndexOutOfBounds{{1}, 5, 3});
  ASSERT_NE(layout.layout_error(), nullptr);
  EXPECT_TRUE(layout.has_cause());

  TuiError missing = TuiError::WidgetNotFound{"x"};
  EXPECT_FALSE(missing.has_cause());
  // Asking for a cause of a kind the error does not hold gives null.
  EXPECT_EQ(missing.io_error(), nullptr);
}

}  // namespace
}  // namespace vantok::tui
