// Each clause of the doctor's and the voxel's headless verdicts, broken on
// purpose: the check must stop the program with status 101.

#include <functional>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/chunk.hpp>

#include "doctor/headless.hpp"
#include "doctor/lab.hpp"
#include "doctor/report.hpp"
#include "program/entry.hpp"
#include "voxel/verify.hpp"

namespace vantok::playground {
namespace {

struct BrokenClause {
  const char* name;
  std::function<Result()> check;
  const char* message;  // a regular expression the stop's report matches
};

void PrintTo(const BrokenClause& c, std::ostream* os) { *os << c.name; }

class HeadlessVerdict : public testing::TestWithParam<BrokenClause> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(HeadlessVerdict, FailsWhenItsFeatureIsBroken) {
  const BrokenClause& clause = GetParam();
  EXPECT_EXIT(std::exit(exit_status_of([&] { return clause.check() ? 0 : 1; })), testing::ExitedWithCode(101),
              clause.message);
}

// --- doctor -----------------------------------------------------------------

Result doctor_with(doctor::HeadlessSeams seams) { return doctor::run_headless_check(seams); }

void blank_panel_interior(render::Buffer& buffer, std::size_t panel) {
  const render::Rect r = doctor::lab_panels(buffer.width(), buffer.height())[panel];
  render::Chunk(buffer).fill(r.x + 1, r.y + 1, r.width - 2, r.height - 2, U' ', {});
}

const BrokenClause kDoctorClauses[] = {
    {"report_of_two_names",
     [] { return doctor_with({.report = [](const auto&) { return std::string("vantok doctor vantok voxel"); }, .frame = {}}); },
     "report line 1"},
    {"report_with_a_wrong_line",
     [] {
       return doctor_with({.report = [](const doctor::TerminalProfile& p) {
         std::string r = doctor::doctor_report(p);
         r.replace(r.find("Shell          : shell"), 22, "Shell          : bash");
         return r;
       }, .frame = {}});
     },
     "report line 7"},
    {"report_with_notes",
     [] {
       return doctor_with({.report = [](const doctor::TerminalProfile& p) { return doctor::doctor_report(p) + "!\n"; }, .frame = {}});
     },
     "report line 23"},
    {"lab_draws_nothing", [] { return doctor_with({.report = {}, .frame = [](render::Buffer& b) { b.reset(); }}); },
     "panel title \"Braille 2×4\""},
    {"lab_without_raster_title",
     [] {
       return doctor_with({.report = {}, .frame = [](render::Buffer& b) {
         const render::Rect r = doctor::lab_panels(b.width(), b.height())[3];
         render::Chunk(b).fill(r.x, r.y, r.width, 1, U'─', {});
       }});
     },
     "panel title \"Native Raster\""},
    {"braille_panel_empty", [] { return doctor_with({.report = {}, .frame = [](render::Buffer& b) { blank_panel_interior(b, 0); }}); },
     "panel \"Braille 2×4\" shows pattern 0"},
    {"quadrant_panel_empty",
     [] { return doctor_with({.report = {}, .frame = [](render::Buffer& b) { blank_panel_interior(b, 2); }}); },
     "panel \"Quadrant 2×2\" shows pattern 0"},
};
INSTANTIATE_TEST_SUITE_P(Doctor, HeadlessVerdict, testing::ValuesIn(kDoctorClauses),
                         [](const auto& info) { return std::string(info.param.name); });

// --- voxel ------------------------------------------------------------------

using voxel::Msg;
using voxel::World;

Result voxel_with(voxel::VerifySeams seams) { return voxel::verify_voxel(seams); }

template <class M>
voxel::UpdateSeam after(std::function<void(const World&, World&)> fault) {
  return [fault](const World& before, World& world, const Msg& m) {
    if (std::holds_alternative<M>(m)) fault(before, world);
  };
}

// Keys reach the update as `msg::Key`, which it translates itself.
voxel::UpdateSeam after_key(char32_t c, std::function<void(const World&, World&)> fault) {
  return [c, fault](const World& before, World& world, const Msg& m) {
    const auto* key = std::get_if<voxel::msg::Key>(&m);
    if (key && key->event.code == render::KeyCode::character(c)) fault(before, world);
  };
}

// The freeze keeps the impulses it should have dropped.
void keep_input(const World& before, World& world) {
  world.move_input = before.move_input;
  world.look_input = before.look_input;
}

const BrokenClause kVoxelClauses[] = {
    {"black_picture",
     [] {
       return voxel_with({.update = {}, .frame = [](render::Buffer& b) {
         for (std::uint16_t y = 0; y < b.height(); ++y) {
           for (std::uint16_t x = 0; x < b.width(); ++x) {
             render::Stylized black = b.cell(x, y).content;
             black.style = render::Style{}.fg(render::Color::rgb(0, 0, 0)).bg(render::Color::rgb(0, 0, 0));
             if (!b.cell(x, y).is_continuation()) (void)b.set(x, y, black, false);
           }
         }
       }});
     },
     "sky_cells"},
    {"yaw_unsmoothed",
     [] {
       return voxel_with({.update = after<voxel::msg::Frame>([](const World& before, World& world) {
         if (before.look_input.yaw == 0.0) return;
         world.yaw = before.yaw + before.look_input.yaw;
         world.look_input.yaw = 0.0;
       }), .frame = {}});
     },
     "yaw grew"},
    {"flight_does_not_rise",
     [] {
       return voxel_with({.update = after<voxel::msg::Frame>([](const World& before, World& world) {
         if (world.flying) world.player.y = std::min(world.player.y, before.player.y);
       }), .frame = {}});
     },
     "player\\[1\\] > spawn\\[1\\]"},
    {"mouse_drag_does_not_turn",
     [] {
       return voxel_with({.update = after<voxel::msg::MouseLook>([](const World& before, World& world) {
         world.yaw = before.yaw;
         world.pitch = before.pitch;
       }), .frame = {}});
     },
     "yaw_before_drag"},
    {"hotbar_ignores_selection",
     [] {
       return voxel_with({.update = [](const World& before, World& world, const Msg&) {
         world.selected_slot = before.selected_slot;
       }, .frame = {}});
     },
     "selected_slot == 3"},
    {"night_never_falls",
     [] {
       return voxel_with({.update = [](const World& before, World& world, const Msg&) { world.night = before.night; },
                          .frame = {}});
     },
     "world.night"},
    {"guide_does_not_open",
     [] {
       return voxel_with({.update = after_key(U'?', [](const World& before, World& world) { world.help = before.help; }),
                          .frame = {}});
     },
     "focused_key"},
    {"frame_keeps_its_size",
     [] {
       return voxel_with({.update = {}, .frame = [](render::Buffer& b) {
         if (b.width() == 80) b.resize(81, b.height());
       }});
     },
     R"(frame\(\)\.width\(\) == width)"},
    {"edits_are_lost",
     [] {
       return voxel_with({.update = [](const World& before, World& world, const Msg&) { world.blocks = before.blocks; },
                          .frame = {}});
     },
     "left == right"},
    {"home_does_not_respawn",
     [] {
       return voxel_with({.update = [](const World& before, World& world, const Msg& m) {
         const auto* key = std::get_if<voxel::msg::Key>(&m);
         if (key && key->event.code == render::KeyCode(render::KeyCode::Kind::Home)) world = before;
       }, .frame = {}});
     },
     "left == right"},
    {"pause_keeps_input", [] { return voxel_with({.update = after_key(U'p', keep_input), .frame = {}}); },
     "reset by the freeze key"},
    {"guide_keeps_input", [] { return voxel_with({.update = after_key(U'?', keep_input), .frame = {}}); },
     "reset by the freeze key"},
};
INSTANTIATE_TEST_SUITE_P(Voxel, HeadlessVerdict, testing::ValuesIn(kVoxelClauses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground
