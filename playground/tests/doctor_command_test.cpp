/*
 * Checks two pure steps of the doctor command: reading its arguments, where a bad one gives an
 * error with a fixed text, and planning which rows to clear after the viewport.
 */
#include <gtest/gtest.h>

#include "doctor/command.hpp"

namespace vantok::playground::doctor {
namespace {

TEST(DoctorArgs, ModesAndBackend) {
  const auto parse = [](std::vector<std::string> args) { return parse_doctor_args(args); };
  // Both spellings of the option are accepted and the last one wins, so the result is Kitty and
  // not Sixel.
  auto a = parse({"--plain", "--backend", "sixel", "--backend=kitty", "--headless", "-h"});
  ASSERT_TRUE(a.has_value());
  EXPECT_TRUE(a->plain && a->headless && a->help);
  EXPECT_EQ(a->backend, render::RasterBackend::Kitty);
  EXPECT_EQ(parse({})->backend, render::RasterBackend::Auto);

  // The first case shows that --help does not end the parsing: the unknown option after it is
  // still an error. Values are case-sensitive, and the empty one counts as invalid, not as
  // missing.
  const std::vector<std::pair<std::vector<std::string>, std::string>> errors = {
      {{"--help", "--fast"}, "\"Unknown option '--fast'. Run `vantok doctor --help` for usage.\""},
      {{"--backend"}, "\"Missing value for --backend (expected auto, kitty, or sixel)\""},
      {{"--backend="}, "\"Invalid --backend value '' (expected auto, kitty, or sixel)\""},
      {{"--backend", "Kitty"}, "\"Invalid --backend value 'Kitty' (expected auto, kitty, or sixel)\""},
      {{"--backend", "kitty", "plain"}, "\"Unknown option 'plain'. Run `vantok doctor --help` for usage.\""},
  };
  for (const auto& [args, debug] : errors) {
    const auto parsed = parse(args);
    ASSERT_FALSE(parsed.has_value()) << debug;
    EXPECT_EQ(parsed.error().debug(), debug);
  }
}

TEST(DoctorSwitch, ClearingAfterTheViewport) {
  EXPECT_EQ(plan_clearing(30, 24, std::nullopt), (ClearPlan{0, 24}));
  EXPECT_EQ(plan_clearing(30, 24, 20), (ClearPlan{1, 25})) << "20-pixel cells: 4 pixels of a band spill into 1 row";
  // Sixel bands are six pixels high, and 18 is a multiple of six: bands end where rows end, so
  // nothing spills.
  EXPECT_EQ(plan_clearing(30, 24, 18), (ClearPlan{0, 24}));
  EXPECT_EQ(plan_clearing(24, 24, 20), (ClearPlan{1, 24})) << "the window holds no more rows";
  EXPECT_EQ(plan_clearing(1, 1, 1), (ClearPlan{0, 1}));
  EXPECT_EQ(plan_clearing(0, 24, std::nullopt), ClearPlan{});
  EXPECT_EQ(plan_clearing(30, 0, 20), ClearPlan{});
}

}  // namespace
}  // namespace vantok::playground::doctor
