// Reference frames of the doctor: its printed report and its calibration
// lab for a terminal with no raster graphics, with Kitty and with Sixel, the
// lab at two sizes with its animation at a fixed time.

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/chunk.hpp>

#include "doctor/lab.hpp"
#include "doctor/profile.hpp"
#include "doctor/report.hpp"
#include "reference_check.hpp"

namespace vantok::playground::doctor {
namespace {

using playground::reference::encode_cells;
using playground::reference::encode_picture;
using playground::reference::expect_reference;
using playground::reference::FrameSize;
using playground::reference::raster_picture;
using playground::reference::size_name;

// Each terminal profile is made up from fixed values, then used to print the report and to draw
// the lab, and both results are checked as text under names built from the profile. Cells alone do
// not carry the pixels of a native raster, so for Kitty and Sixel a reduced picture of the raster
// panel is added to the lab's text. The same cell size serves the profile and the reading of those
// pixels, and the two must agree.
constexpr FrameSize kLabSizes[] = {{72, 20}, {110, 24}};
constexpr CellPixels kDoctorCell{10, 20};

// The name becomes part of the reference names and is the whole test suffix, so it must be unique
// and free of dashes; an empty raster means character cells only.
struct RasterProfile {
  const char* name;
  std::optional<RasterSupport> raster;
};
const RasterProfile kRasterProfiles[] = {
    {"unicode", std::nullopt},
    {"kitty", RasterSupport::kitty(kDoctorCell)},
    {"sixel", RasterSupport::sixel(kDoctorCell)},
};

// Terminal details are constants, not read from the environment, so the report's input is the same
// on every machine.
TerminalProfile profile_with(const RasterProfile& raster) {
  TerminalProfile p;
  p.term = "xterm-256color";
  p.terminal_name = "Unknown";
  p.shell = "shell";
  p.truecolor = true;
  p.raster_status = RasterStatus::UnicodeOnly;
  if (raster.raster) {
    p.cell_pixels = kDoctorCell;
    p.preferred_raster = raster.raster;
    // The kind selects both the slot that is filled and the status, which keeps them in step with
    // the preferred raster.
    const bool kitty = raster.raster->kind == RasterSupport::Kind::Kitty;
    (kitty ? p.kitty_raster : p.sixel_raster) = raster.raster;
    p.raster_status = kitty ? RasterStatus::Kitty : RasterStatus::Sixel;
  }
  return p;
}

class ReferenceDoctor : public ::testing::TestWithParam<RasterProfile> {};

TEST_P(ReferenceDoctor, Report) {
  expect_reference(fmt::format("doctor-report-{}", GetParam().name),
                   "report\n" + doctor_report(profile_with(GetParam())));
}

// Each pattern at 1.25 s; the native raster panel also as its pixels show
// on cells of 10 × 20.
TEST_P(ReferenceDoctor, Lab) {
  DoctorLab lab(profile_with(GetParam()), GetParam().raster);
  // Two sizes by four patterns give eight references a profile; one lab draws them all, with
  // pattern and time set again before each draw.
  for (const FrameSize size : kLabSizes) {
    for (int pattern = 0; pattern < 4; ++pattern) {
      lab.set_pattern(pattern);
      lab.set_time(1.25f);
      render::Buffer frame(size.width, size.height);
      render::Chunk whole(frame);
      ASSERT_TRUE(lab.draw(whole).has_value());
      std::string encoded = encode_cells(frame);
      if (GetParam().raster) {
        // The panels are computed for the size just drawn, or the picture would be read from the
        // wrong cells.
        const render::Rect panel = lab_panels(size.width, size.height)[3];
        // The picture refers to the frame without copying it, so it is encoded while the frame is
        // alive.
        encoded += encode_picture(raster_picture(frame, panel, kDoctorCell.width, kDoctorCell.height));
      }
      // Spaces in the pattern name become dashes to fit the reference name.
      std::string pattern_slug(pattern_name(pattern));
      std::replace(pattern_slug.begin(), pattern_slug.end(), ' ', '-');
      expect_reference(fmt::format("doctor-lab-{}-{}-{}", GetParam().name, pattern_slug, size_name(size)), encoded);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ReferenceDoctor, ::testing::ValuesIn(kRasterProfiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground::doctor
