/*
 * Checks the two text forms of an error, one plain and one quoted or structured, by running a
 * table of errors through both and comparing the results with exact strings.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "common/error.hpp"

namespace vantok::playground {
namespace {

TEST(ErrorForms, DisplayAndDebug) {
  struct Case {
    Error error;
    std::string display;
    std::string debug;
  };
  const std::vector<Case> cases = {
      {Error::message("This experience needs an interactive terminal."), "This experience needs an interactive terminal.",
       "\"This experience needs an interactive terminal.\""},
      {Error::message("a \"b\" \\ c\n\x1b"), "a \"b\" \\ c\n\x1b", "\"a \\\"b\\\" \\\\ c\\n\\u{1b}\""},
      {IoError(IoError::Kind::InvalidInput, "program path is empty"), "program path is empty",
       "Custom { kind: InvalidInput, error: \"program path is empty\" }"},
      {IoError(IoError::Kind::Unsupported, "the watch prototype is not part of this build"),
       "the watch prototype is not part of this build",
       "Custom { kind: Unsupported, error: \"the watch prototype is not part of this build\" }"},
      {IoError::from_os(ENOENT), "No such file or directory (os error 2)",
       "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

}  // namespace
}  // namespace vantok::playground
