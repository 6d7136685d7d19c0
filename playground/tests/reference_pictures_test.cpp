// Reference frames of the experiences that draw a picture in cells: the
// clockwork and the jellyfish, each at two sizes and a fixed time.

#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/chunk.hpp>

#include "clockwork/demo.hpp"
#include "clockwork/export.hpp"
#include "jellyfish/app.hpp"
#include "reference_check.hpp"

namespace vantok::playground {
namespace {

using reference::encode_cells;
using reference::expect_reference;

using reference::FrameSize;
using reference::size_name;

constexpr FrameSize kPictureSizes[] = {{48, 16}, {100, 30}};

class ReferencePicture : public ::testing::TestWithParam<FrameSize> {};

// Seven seconds in: the creature assembled, in half blocks and in braille.
TEST_P(ReferencePicture, Clockwork) {
  for (const canvas::PaintMode mode : {canvas::PaintMode::HalfBlock, canvas::PaintMode::Braille}) {
    clockwork::ClockworkDemo demo;
    demo.set_paint_mode(mode);
    demo.machine.advance(7.0);
    auto frame = clockwork::render_frame(demo, GetParam().width, GetParam().height);
    ASSERT_TRUE(frame.has_value());
    expect_reference(fmt::format("clockwork-{}-{}", mode == canvas::PaintMode::Braille ? "braille" : "block",
                                 size_name(GetParam())),
                     encode_cells(*frame));
  }
}

TEST_P(ReferencePicture, Jellyfish) {
  jellyfish::JellyfishApp app;
  app.time = 8.0;
  render::Buffer frame(GetParam().width, GetParam().height);
  render::Chunk whole(frame);
  ASSERT_TRUE(app.draw(whole).has_value());
  expect_reference(fmt::format("jellyfish-{}", size_name(GetParam())), encode_cells(frame));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReferencePicture, ::testing::ValuesIn(kPictureSizes),
                         [](const auto& info) { return size_name(info.param); });

}  // namespace
}  // namespace vantok::playground
