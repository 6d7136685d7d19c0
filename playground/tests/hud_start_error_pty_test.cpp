// A program the HUD cannot start is reported before anything reaches the
// terminal: no probe, no alternate screen, no mode set and put back, only
// the error line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vantok/render/text.hpp"
#include "vantok/test_support/fake_terminal.hpp"

namespace vantok::playground {
namespace {

using test_support::FakeTerminal;

TEST(HudStartError, AMissingProgramWritesOnlyItsError) {
  const std::vector<std::vector<std::string>> lines = {
      {VANTOK_EXECUTABLE, "hud", "--", "/nonexistent/vantok-x"},
      {VANTOK_EXECUTABLE, "hud", "--alt-screen", "--", "/nonexistent/vantok-x"},
  };
  for (const std::vector<std::string>& argv : lines) {
    SCOPED_TRACE(argv[2]);
    FakeTerminal term(argv, {}, {30, 120, 1200, 600}, {"SHELL=/bin/sh", "HOME=/nonexistent"});
    ASSERT_TRUE(term.started());
    const std::optional<int> status = term.wait_exit();
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_EQ(*status, 1);
    const std::string shown = render::text::escape_debug(term.output());
    EXPECT_EQ(term.output().find('\x1b'), std::string::npos) << "escape sequences written: " << shown;
    EXPECT_EQ(term.output().rfind("Error: ", 0), 0u) << shown;
    EXPECT_NE(term.output().find("No such file or directory"), std::string::npos) << shown;
  }
}

}  // namespace
}  // namespace vantok::playground
