// Reference frames of the desk: each of its pages in each of its themes, at
// two sizes, the animation clocks at three seconds as in its snapshots.

#include <chrono>
#include <string>
#include <tuple>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vantok/tui/runtime/clock.hpp>

#include "desk/app.hpp"
#include "desk/state.hpp"
#include "desk/ui/palette.hpp"
#include "reference_check.hpp"

namespace vantok::playground::desk {
namespace {

using playground::reference::encode_cells;
using playground::reference::expect_reference;
using playground::reference::FrameSize;
using playground::reference::size_name;

// Every combination of page, theme and size builds the demo desk, fixes its state, runs two steps
// and checks the cells of the last frame. One function forms the name used for both the reference
// and the test, so a failing case leads straight to its reference. Time comes from a clock moved
// by hand, which keeps the frame independent of how fast the test runs.
constexpr FrameSize kDeskSizes[] = {{100, 32}, {120, 44}};

using DeskCase = std::tuple<std::size_t, std::uint64_t, FrameSize>;  // page, theme, size

std::string desk_case_name(const DeskCase& c) {
  const auto& [page, theme, size] = c;
  return fmt::format("desk-{}-{}-{}", kPages[page].id, palette_name(theme), size_name(size));
}

class ReferenceDesk : public ::testing::TestWithParam<DeskCase> {};

TEST_P(ReferenceDesk, PageInTheme) {
  const auto& [page, theme, size] = GetParam();
  DeskApp app = desk_demo_data();
  app.page = std::string(kPages[page].id);
  app.theme = theme;
  // Set before the app is moved into the builder, since the local object is not to be used after
  // that.
  app.clock = app.uptime = app.motion_time = app.desk.scene_time = 3.0;
  const tui::ManualClock clock;
  DeskRuntime runtime = build_desk(desk_builder(std::move(app)).clock(clock));
  runtime.resize(size.width, size.height);
  ASSERT_TRUE(runtime.step().has_value());
  // The only passage of time between the two steps; the frame checked is the one after it.
  clock.advance(std::chrono::seconds(2));
  ASSERT_TRUE(runtime.step().has_value());
  expect_reference(desk_case_name(GetParam()), encode_cells(runtime.frame()));
}

INSTANTIATE_TEST_SUITE_P(Pages, ReferenceDesk,
                         ::testing::Combine(::testing::Range<std::size_t>(0, kPages.size()),
                                            ::testing::Values<std::uint64_t>(0, 1, 2), ::testing::ValuesIn(kDeskSizes)),
                         [](const auto& info) {
                           // Drops the five characters of "desk-" and turns dashes into
                           // underscores, because GoogleTest does not accept dashes in parameter
                           // names.
                           std::string name = desk_case_name(info.param).substr(5);
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace vantok::playground::desk
