#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "function_plotter/options.hpp"

namespace vantok::playground::function_plotter {
namespace {

// An unknown argument is shown escaped: a message never carries a control
// byte or invalid UTF-8 to the terminal.
TEST(PlotterOptions, UnknownArgumentIsShownEscaped) {
  const struct {
    std::string arg;
    std::string message;
  } cases[] = {
      {"--nosuch", "unknown option: --nosuch"},
      {"x\x1b[2Jy", "unknown option: x\\u{1b}[2Jy"},
      {"a\xff", "unknown option: a\xEF\xBF\xBD"},
      {"it's", "unknown option: it\\'s"},
  };
  for (const auto& c : cases) {
    const auto options = parse_plotter_options({"--grid", c.arg});
    ASSERT_FALSE(options.has_value()) << c.arg;
    EXPECT_EQ(options.error(), c.message) << c.arg;
  }
}

}  // namespace
}  // namespace vantok::playground::function_plotter
