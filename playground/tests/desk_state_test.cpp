/*
 * Pins down the desk's starting record, the lookup of page positions and the choice of palette.
 * Each test asks for its own copy of the demo data or calls a pure lookup, so the tests share no
 * state and can run in any order.
 */
#include <string>

#include <gtest/gtest.h>

#include "desk/state.hpp"
#include "desk/ui/palette.hpp"

namespace vantok::playground::desk {
namespace {

TEST(DeskDemoData, HoldsTheInitialRecord) {
  const DeskApp app = desk_demo_data();
  EXPECT_EQ(app.page, "overview");
  EXPECT_FALSE(app.modal);
  EXPECT_FALSE(app.quiet);
  EXPECT_FALSE(app.expanded);
  EXPECT_EQ(app.theme, 0U);
  // The same 120 × 44 that DeskScreen uses as its default size.
  EXPECT_EQ(app.viewport, (Viewport{120, 44}));
  EXPECT_EQ(app.filter, "");
  EXPECT_FALSE(app.sort_desc);
  EXPECT_EQ(app.selected, "orbit");
  EXPECT_EQ(app.new_flow_name, "");
  EXPECT_FALSE(app.running);
  EXPECT_EQ(app.progress, 0.0);
  EXPECT_EQ(app.completed, 0U);
  // Numbers are handed out from 1, so zero means none has been taken yet.
  EXPECT_EQ(app.next_id, 0U);
  EXPECT_EQ(app.notes_version, 0U);
  EXPECT_EQ(app.saved_notes, "");
  EXPECT_EQ(app.saved_version, 0U);
  EXPECT_FALSE(app.toast);
  EXPECT_EQ(app.clock, 0.0);
  EXPECT_EQ(app.uptime, 0.0);
  EXPECT_EQ(app.motion_tab, 0U);
  EXPECT_EQ(app.motion_time, 0.0);
  // The ripple starts out old, whereas replaying the motion demo sets its age to 0.
  EXPECT_EQ(app.ripple_age, 10.0);
  EXPECT_FALSE(app.orbit_pointer);
  // Stops the test here on a wrong size, because the next check indexes the first entry.
  ASSERT_EQ(app.activity.size(), 1U);
  EXPECT_EQ(app.activity[0], (ActivityEntry{"Workspace ready. Everything here runs locally.", 2}));
}

// Order matters beyond display: a run with an unknown selection falls back to the first flow,
// orbit. Comparing whole vectors checks order, count and each field together.
TEST(DeskDemoData, ListsTheFourFlowsInOrder) {
  const std::vector<Flow> expected{
      {"orbit", "Orbit / daily digest", "Every morning", 128},
      {"prism", "Prism / design sync", "On demand", 84},
      {"bloom", "Bloom / release notes", "On demand", 56},
      {"tide", "Tide / inbox sweep", "Every hour", 213},
  };
  EXPECT_EQ(desk_demo_data().flows, expected);
}

TEST(DeskDemoData, StartsWithTheDeskDisabledAndBothWindowsOpen) {
  const Desktop desk = desk_demo_data().desk;
  EXPECT_FALSE(desk.enabled);
  EXPECT_EQ(desk.windows[0], (WindowConfig{{30, 11, 43, 19}, WindowMode::Expanded, true}));
  EXPECT_EQ(desk.windows[1], (WindowConfig{{68, 21, 38, 14}, WindowMode::Expanded, true}));
  EXPECT_EQ(desk.focus, "floating-1");
  EXPECT_EQ(desk.scene, 0U);
  EXPECT_EQ(desk.morph, 0.0);
  EXPECT_EQ(desk.scene_time, 0.0);
  // With scene_time at 0, this puts the last ripple ten units before the scene begins.
  EXPECT_EQ(desk.ripple_at, -10.0);
  EXPECT_FALSE(desk.paused);
  EXPECT_FALSE(desk.pointer);
}

std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so each other byte starts a code point. In
  // "e\xCC\x81" the first two bytes count and 0x81 does not: 3 bytes, 2 code points.
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

TEST(DeskDemoData, KeepsTheNotesDocumentWithItsGraphemes) {
  const std::string notes = desk_demo_data().notes;
  // Byte and code point counts together catch a re-encoded or normalized text: 311 - 273 leaves 38
  // continuation bytes.
  EXPECT_EQ(notes.size(), 311U);
  EXPECT_EQ(code_points(notes), 273U);
  EXPECT_TRUE(notes.starts_with("# A little room for ideas\n\nMake useful things feel delightful.\n"));
  EXPECT_NE(notes.find("\n  while it works in the background.\n"), std::string::npos);
  EXPECT_FALSE(notes.ends_with("\n"));
  // e + combining acute, and woman · skin tone · zero-width joiner · laptop.
  EXPECT_NE(notes.find("e\xCC\x81 "), std::string::npos);
  // These 15 bytes are four code points but one visible character, so losing the joiner would
  // split it.
  EXPECT_NE(notes.find("\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBD\xE2\x80\x8D\xF0\x9F\x92\xBB"), std::string::npos);
}

TEST(DeskPages, FindsThePositionsOfTheFivePages) {
  const char* ids[] = {"overview", "flows", "motion", "notes", "desk"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(page_position(ids[i]), i) << ids[i];
  // The lookup is case-sensitive, and an unknown or empty id yields no position instead of a
  // default.
  EXPECT_EQ(page_position("Overview"), std::nullopt);
  EXPECT_EQ(page_position(""), std::nullopt);
}

TEST(DeskPalette, OnlyThemeModuloThreeMatters) {
  EXPECT_EQ(desk_palette(0).background, tui::TuiColor::rgb(15, 22, 29));
  EXPECT_EQ(desk_palette(1).background, tui::TuiColor::rgb(24, 21, 34));
  EXPECT_EQ(desk_palette(2).background, tui::TuiColor::rgb(238, 237, 230));
  // Both are multiples of three and so must equal theme 0, while 5 leaves remainder 2 and lands on
  // the light palette.
  for (const std::uint64_t theme : {3U, 6U}) {
    EXPECT_EQ(desk_palette(theme), desk_palette(0));
    EXPECT_EQ(palette_name(theme), "Moon");
  }
  EXPECT_EQ(palette_name(5), "Paper");
}

}  // namespace
}  // namespace vantok::playground::desk
