// Each clause of the doctor's, the clockwork's, the jellyfish's and the voxel's headless
// verdicts, broken on purpose: the check must stop the program with status 101.

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <variant>

#include <gtest/gtest.h>

#include <vantok/render/buffer.hpp>
#include <vantok/render/chunk.hpp>

#include "clockwork/export.hpp"
#include "doctor/headless.hpp"
#include "jellyfish/export.hpp"
#include "doctor/lab.hpp"
#include "doctor/patterns.hpp"
#include "doctor/report.hpp"
#include "program/entry.hpp"
#include "voxel/verify.hpp"

namespace vantok::playground {
namespace {

// One row of a verdict table. The check runs a whole headless check with one fault put in through
// its seams, so nothing runs until the test calls it.
struct BrokenClause {
  const char* name;
  std::function<Result()> check;
  const char* message;  // a regular expression the stop's report matches
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failure would show the struct as raw bytes.
void PrintTo(const BrokenClause& c, std::ostream* os) { *os << c.name; }

class HeadlessVerdict : public ::testing::TestWithParam<BrokenClause> {
 protected:
  // The threadsafe style starts the test binary afresh for the child process instead of only
  // forking, so the child runs this test again from its beginning, up to the EXPECT_EXIT.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(HeadlessVerdict, FailsWhenItsFeatureIsBroken) {
  const BrokenClause& clause = GetParam();
  // The lambda yields 0 when the check passes despite the fault and 1 when it returns an error,
  // and both fail the test. Status 101 therefore has to come from the check stopping. The message
  // is matched against what the child wrote to stderr, so a stop at some other clause fails too.
  EXPECT_EXIT(std::exit(exit_status_of([&] { return clause.check() ? 0 : 1; })), ::testing::ExitedWithCode(101),
              clause.message);
}

// --- doctor -----------------------------------------------------------------

Result doctor_with(doctor::HeadlessSeams seams) { return doctor::run_headless_check(seams); }

// Clears a panel's picture but keeps its border and the title in the top row, so the title clauses
// still hold. A panel of 10 by 6 cells loses the 8 by 4 cells inside its border.
void blank_panel_interior(render::Buffer& buffer, std::size_t panel) {
  const render::Rect r = doctor::lab_panels(buffer.width(), buffer.height())[panel];
  render::Chunk(buffer).fill(r.x + 1, r.y + 1, r.width - 2, r.height - 2, U' ', {});
}

// Each row fills one of the two seams and leaves the other empty, so a stop can be traced to a
// single fault. The report seam returns the text to be judged; the frame seam changes the buffer
// it is given.
const BrokenClause kDoctorClauses[] = {
    {"report_of_two_names",
     [] { return doctor_with({.report = [](const auto&) { return std::string("vantok doctor vantok voxel"); }, .frame = {}}); },
     "report line 1"},
    {"report_with_a_wrong_line",
     [] {
       return doctor_with({.report = [](const doctor::TerminalProfile& p) {
         std::string r = doctor::doctor_report(p);
         // The 22 is the length of the searched text and must change with it. If the report's
         // wording or spacing changes, find returns npos and replace throws, so the fault can't
         // silently drop out.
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
       // Draws plain border over the top row of the fourth panel, where its title stands, and
       // leaves the picture below it alone.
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
    {"lab_painted_flat_grey",
     [] {
       // Solid blocks keep the panels from being blank, so the colour count is what fails: the
       // only two colours are the grey and the panel background.
       return doctor_with({.report = {}, .frame = [](render::Buffer& b) {
         const render::Style grey =
             render::Style{}.fg(render::Color::rgb(128, 128, 128)).bg(render::Color::rgb(doctor::kPanelBackground));
         for (std::size_t panel = 0; panel < 3; ++panel) {
           const render::Rect r = doctor::lab_panels(b.width(), b.height())[panel];
           render::Chunk(b).fill(r.x + 1, r.y + 1, r.width - 2, r.height - 2, U'█', grey);
         }
       }});
     },
     "panel \"Braille 2×4\" shows pattern 0 in 2 colours"},
    // Every pattern replaced by the first pattern's frame of the same size.
    {"one_pattern_only",
     [] {
       // Both values live behind shared pointers because a std::function may be copied, and every
       // copy must advance the same counter. They are made inside the check, so each run starts
       // from zero.
       auto first = std::make_shared<std::vector<render::Buffer>>();
       auto drawn = std::make_shared<std::size_t>(0);
       return doctor_with({.report = {}, .frame = [first, drawn](render::Buffer& b) {
         if (first->size() < 3) first->push_back(b);
         // The first three frames are stored and replaced by themselves. Frame 3 then becomes
         // frame 0, frame 4 becomes frame 1, and so on. This relies on each pattern being drawn at
         // three sizes in the same order.
         b = (*first)[(*drawn)++ % 3];
       }});
     },
     "pattern 1 draws the same picture as pattern 0"},
};
// The table must be defined above this line, since ValuesIn copies it during static
// initialisation, which follows the order of definition. The row names become test names, so they
// must be unique within one prefix and use only letters, digits and underscores. The prefix lets
// two tables both have a black_picture.
INSTANTIATE_TEST_SUITE_P(Doctor, HeadlessVerdict, ::testing::ValuesIn(kDoctorClauses),
                         [](const auto& info) { return std::string(info.param.name); });

// --- clockwork --------------------------------------------------------------

Result clockwork_with(clockwork::JourneySeams seams) { return clockwork::headless_journey(seams); }

// Changes only the colours and keeps the symbols, so clauses that read text from the frame can
// still pass and the stop comes from one that looks at colour.
void paint_black(render::Buffer& b) {
  for (std::uint16_t y = 0; y < b.height(); ++y) {
    for (std::uint16_t x = 0; x < b.width(); ++x) {
      render::Stylized black = b.cell(x, y).content;
      black.style = render::Style{}.fg(render::Color::rgb(0, 0, 0)).bg(render::Color::rgb(0, 0, 0));
      // A continuation cell belongs to the wide symbol before it, so it is not written on its own.
      if (!b.cell(x, y).is_continuation()) (void)b.set(x, y, black, false);
    }
  }
}

// The step and pulse seams change the machine, the frame seam the drawn buffer. A fault has to
// leave the earlier clauses intact, or the check stops with a message other than the expected one.
const BrokenClause kClockworkClauses[] = {
    {"never_changes_form", [] { return clockwork_with({.step = [](clockwork::Machine& m) { m.form = 0; }, .pulse = {}, .frame = {}}); },
     "form in cycle 2"},
    // Cycling stays on for the wrap but off while the creature should undock.
    {"never_undocks",
     [] {
       // Cycling is off only strictly between 14.0 and 17.95: at 13.9 it is on, at 15.0 off, at
       // 17.96 on again. The expected message names two clauses, and a stop at either one counts.
       return clockwork_with({.step = [](clockwork::Machine& m) { m.auto_cycle = !(m.cycle > 14.0 && m.cycle < 17.95); },
                              .pulse = {},
                              .frame = {}});
     },
     "shows \"UNDOCKING\" in cycle 1|release 1 failed"},
    {"status_bar_blank",
     [] {
       // Only the bottom row is blanked, row 23 of a frame 24 rows high, so the creature stays in
       // the picture.
       return clockwork_with({.step = {}, .pulse = {}, .frame = [](render::Buffer& b) {
         render::Chunk(b).fill(0, b.height() - 1, b.width(), 1, U' ', {});
       }});
     },
     "shows \"ASSEMBLING\" in cycle 1"},
    {"pulse_moves_nothing",
     [] {
       // Clears both the speed of the parts and the strength of the pulse, so neither is left to
       // push a part.
       return clockwork_with({.step = {}, .pulse = [](clockwork::Machine& m) {
         for (clockwork::Part& p : m.parts) p.velocity = {};
         m.pulse_amount = 0.0f;
       }, .frame = {}});
     },
     "magnetic pulse moved"},
    {"black_picture", [] { return clockwork_with({.step = {}, .pulse = {}, .frame = paint_black}); }, "creature shows in 0 cells"},
    {"never_reassembles",
     [] {
       // Waits until time 61 so that the clauses before it see a normal run. From then on the
       // pulse is set back to 1.2 at each step and can't die away.
       return clockwork_with({.step = [](clockwork::Machine& m) {
         if (m.time > 61.0) m.pulse_amount = 1.2f;
       }, .pulse = {}, .frame = {}});
     },
     "failed to recover"},
};
INSTANTIATE_TEST_SUITE_P(Clockwork, HeadlessVerdict, ::testing::ValuesIn(kClockworkClauses),
                         [](const auto& info) { return std::string(info.param.name); });

// --- jellyfish --------------------------------------------------------------

Result jellyfish_with(jellyfish::SeaCheckSeams seams) { return jellyfish::headless_check(seams); }

const BrokenClause kJellyfishClauses[] = {
    {"black_sea", [] { return jellyfish_with({.frame = paint_black}); }, "mean blue of 0.0"},
    // Water everywhere, in the colour of the middle of the sea.
    {"no_jellyfish",
     [] {
       // The middle cell is copied before the loop overwrites it. Using the sea's own colour, not
       // black, keeps this fault apart from black_sea, which is stopped by the mean blue.
       return jellyfish_with({.frame = [](render::Buffer& b) {
         const render::Stylized water = b.cell(b.width() / 2, b.height() / 2).content;
         for (std::uint16_t y = 0; y < b.height(); ++y) {
           for (std::uint16_t x = 0; x < b.width(); ++x) (void)b.set(x, y, water, false);
         }
       }});
     },
     "jellyfish 1 at 0s"},
};
INSTANTIATE_TEST_SUITE_P(Jellyfish, HeadlessVerdict, ::testing::ValuesIn(kJellyfishClauses),
                         [](const auto& info) { return std::string(info.param.name); });

// --- voxel ------------------------------------------------------------------

using voxel::Msg;
using voxel::World;

Result voxel_with(voxel::VerifySeams seams) { return voxel::verify_voxel(seams); }

// Limits a fault to updates caused by one message type. The fault gets the world as it was before
// the message and the updated one, and undoes or alters part of the latter.
template <class M>
voxel::UpdateSeam after(std::function<void(const World&, World&)> fault) {
  return [fault](const World& before, World& world, const Msg& m) {
    if (std::holds_alternative<M>(m)) fault(before, world);
  };
}

// Keys reach the update as `msg::Key`, which it translates itself.
voxel::UpdateSeam after_key(char32_t c, std::function<void(const World&, World&)> fault) {
  // Compares only the key's code, and takes only keys that stand for a character. Home and Esc
  // have their own kinds, so the clauses for them test the message themselves.
  return [c, fault](const World& before, World& world, const Msg& m) {
    const auto* key = std::get_if<voxel::msg::Key>(&m);
    if (key && key->event.code == render::KeyCode::character(c)) fault(before, world);
  };
}

// The freeze keeps the impulses it should have dropped.
void keep_input(const World& before, World& world) {
  // Only the pending input is put back. The pause or the open guide stays in effect, so the check
  // meets the kept impulses and not a freeze that failed.
  world.move_input = before.move_input;
  world.look_input = before.look_input;
}

// Every cell's colours passed through `recolour`.
void recolour_cells(render::Buffer& b, render::Rgb (*recolour)(render::Rgb)) {
  for (std::uint16_t y = 0; y < b.height(); ++y) {
    for (std::uint16_t x = 0; x < b.width(); ++x) {
      if (b.cell(x, y).is_continuation()) continue;
      render::Stylized c = b.cell(x, y).content;
      if (!c.style.colors) continue;
      // Either side may be unset, and a colour that is not RGB has no RGB value to pass on, so
      // both cases are left as they are.
      for (auto* side : {&c.style.colors->foreground, &c.style.colors->background}) {
        if (*side && (*side)->is_rgb()) *side = render::Color::rgb(recolour((*side)->rgb_value()));
      }
      (void)b.set(x, y, c, false);
    }
  }
}

const BrokenClause kVoxelClauses[] = {
    // The state turns to night; the picture keeps a day's blue sky.
    {"night_drawn_as_day",
     [] {
       return voxel_with({.update = {}, .frame = [](render::Buffer& b) {
         // Picks dark colours in which blue exceeds green and green exceeds red. For example {10,
         // 20, 60} turns into the day blue, while a grey {60, 60, 60} and a bright {97, 166, 232}
         // stay as they are.
         recolour_cells(b, [](render::Rgb c) { return c.b < 110 && c.b > c.g && c.g > c.r ? render::Rgb{97, 166, 232} : c; });
       }});
     },
     "the frame shows the night sky"},
    {"hotbar_marks_no_slot",
     [] {
       return voxel_with({.update = {}, .frame = [](render::Buffer& b) {
         // The slot marker is looked for in the fifth row from the bottom, row 19 of a frame 24
         // rows high. This must follow the hotbar if its place changes.
         const std::uint16_t row = b.height() - 5;
         for (std::uint16_t x = 0; x < b.width(); ++x) {
           render::Stylized c = b.cell(x, row).content;
           if (c.symbol_text() != ">") continue;
           // Only the symbol is replaced; the cell keeps its style, and the rest of the hotbar is
           // untouched.
           c.symbol = render::Symbol::scalar(U' ');
           (void)b.set(x, row, c, false);
         }
       }});
     },
     "the hotbar marks slot 4"},
    {"black_picture",
     [] {
       return voxel_with({.update = {}, .frame = paint_black});
     },
     "sky_cells"},
    {"yaw_unsmoothed",
     [] {
       // Spends the whole pending turn in one frame. With yaw 1.0 and 0.3 pending, yaw is 1.3 at
       // once and nothing is left for the next frame, so the total is right but the turn is not
       // spread out. Frames with no pending turn are left alone.
       return voxel_with({.update = after<voxel::msg::Frame>([](const World& before, World& world) {
         if (before.look_input.yaw == 0.0) return;
         world.yaw = before.yaw + before.look_input.yaw;
         world.look_input.yaw = 0.0;
       }), .frame = {}});
     },
     "yaw grew"},
    {"flight_does_not_rise",
     [] {
       // While flying, height may fall but not rise: 10.0 before and 10.4 after gives 10.0. The
       // brackets in the message are escaped because a bare [1] in a regular expression matches
       // just the character 1.
       return voxel_with({.update = after<voxel::msg::Frame>([](const World& before, World& world) {
         if (world.flying) world.player.y = std::min(world.player.y, before.player.y);
       }), .frame = {}});
     },
     "player\\[1\\] > spawn\\[1\\]"},
    {"mouse_drag_does_not_turn",
     [] {
       // Undoes the turn only for mouse messages, so turning by other messages still works and the
       // check can reach the drag.
       return voxel_with({.update = after<voxel::msg::MouseLook>([](const World& before, World& world) {
         world.yaw = before.yaw;
         world.pitch = before.pitch;
       }), .frame = {}});
     },
     "yaw_before_drag"},
    {"hotbar_ignores_selection",
     [] {
       // Has no message filter, so the slot is put back whichever message changed it.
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
       // Only a frame 80 columns wide is widened, by one column, so frames of other widths pass
       // unchanged.
       return voxel_with({.update = {}, .frame = [](render::Buffer& b) {
         if (b.width() == 80) b.resize(81, b.height());
       }});
     },
     R"(frame\(\)\.width\(\) == width)"},
    {"edits_are_lost",
     [] {
       // Puts the blocks back after every message, so an edit is undone as soon as it is made.
       return voxel_with({.update = [](const World& before, World& world, const Msg&) { world.blocks = before.blocks; },
                          .frame = {}});
     },
     "left == right"},
    {"home_does_not_respawn",
     [] {
       // Restores the entire world, as if the Home key had not been handled at all.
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
    {"escape_keeps_input",
     [] {
       // The paused flag is read after the update, so only an Esc that leaves the world paused
       // keeps its input. An Esc that leaves it running is not altered.
       return voxel_with({.update = [](const World& before, World& world, const Msg& m) {
         const auto* key = std::get_if<voxel::msg::Key>(&m);
         if (key && key->event.code == render::KeyCode(render::KeyCode::Kind::Esc) && world.paused) keep_input(before, world);
       }, .frame = {}});
     },
     "reset by the freeze key"},
};
INSTANTIATE_TEST_SUITE_P(Voxel, HeadlessVerdict, ::testing::ValuesIn(kVoxelClauses),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::playground
