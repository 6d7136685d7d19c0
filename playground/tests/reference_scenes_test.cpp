// Reference frames of the launcher and the voxel sandbox, each at two sizes
// and a fixed time.

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/chunk.hpp>
#include <vantok/tui/runtime/clock.hpp>

#include "launcher/launcher_app.hpp"
#include "reference_check.hpp"
#include "voxel/app.hpp"
#include "voxel/world.hpp"

namespace vantok::playground {
namespace {

using reference::encode_cells;
using reference::expect_reference;
using reference::FrameSize;
using reference::size_name;

constexpr FrameSize kSceneSizes[] = {{80, 24}, {120, 36}};

class ReferenceScene : public ::testing::TestWithParam<FrameSize> {};

// Two seconds after start: the first card selected, its preview running.
TEST_P(ReferenceScene, Launcher) {
  launcher::LauncherApp app(1, launcher::ScenePreviews::create());
  for (int tick = 0; tick < 40; ++tick) app.advance(0.05);
  render::Buffer frame(GetParam().width, GetParam().height);
  render::Chunk whole(frame);
  ASSERT_TRUE(app.draw(whole).has_value());
  expect_reference(fmt::format("launcher-{}", size_name(GetParam())), encode_cells(frame));
}

// The first frame of a fresh world, by day and by night.
TEST_P(ReferenceScene, Voxel) {
  for (const bool night : {false, true}) {
    voxel::World world = voxel::World::generate();
    world.night = night;
    const tui::ManualClock clock;
    voxel::VoxelRuntime runtime = voxel::headless_voxel(std::move(world), clock, GetParam().width, GetParam().height);
    ASSERT_TRUE(runtime.step().has_value());
    expect_reference(fmt::format("voxel-{}-{}", night ? "night" : "day", size_name(GetParam())),
                     encode_cells(runtime.frame()));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReferenceScene, ::testing::ValuesIn(kSceneSizes),
                         [](const auto& info) { return size_name(info.param); });

}  // namespace
}  // namespace vantok::playground
