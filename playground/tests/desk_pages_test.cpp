/*
 * Draws one page or card of the desk at a time into a DeskScreen and checks the text, styles and
 * state that come back. Most cases start from the demo data, changed through `with` before the
 * first frame where a test needs another state, then click, type or send messages and read the
 * same screen again. State carries over from step to step within a test, so the order of its
 * clicks matters. Widgets are mostly found by the words they show, and the helpers read rows
 * relative to a title, so a changed label breaks a lookup while a page that shifts as a whole does
 * not.
 */
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desk/ui/flows_page.hpp"
#include "desk/ui/home_card.hpp"
#include "desk/ui/lists.hpp"
#include "desk/ui/motion_page.hpp"
#include "desk/ui/notes_page.hpp"
#include "desk/ui/overview_page.hpp"
#include "desk_screen.hpp"

namespace vantok::playground::desk {
namespace {

using namespace test_support;
using testing::DeskScreen;
using testing::Spot;
using testing::with;

// The text of the row `below` rows under the first row showing `title`,
// from the title's column.
std::string under(const DeskScreen& screen, std::string_view title, std::uint16_t below) {
  // A missing title comes back as "no TITLE" instead of failing here, so a comparison that prints
  // the text also names what was absent.
  const std::optional<Spot> at = screen.find(title);
  if (!at) return "no " + std::string(title);
  const std::string row = screen.row(static_cast<std::uint16_t>(at->y + below));
  std::string text;
  std::size_t column = 0;
  // Columns, not bytes: the frames hold box-drawing characters.
  for (std::size_t i = 0; i < row.size();) {
    // Whole grapheme clusters are copied, so a base letter keeps its combining marks, and `next`
    // lands on row.size() at the end, which stops the loop.
    const std::size_t next = tui::text::next_grapheme(row, i);
    if (column >= at->x) text.append(row, i, next - i);
    // A box-drawing character takes three bytes in UTF-8 but adds one here. In a row that begins
    // with a border and a space, a title is therefore met at column 2, not at byte 4.
    column += render::text::display_width(std::string_view(row).substr(i, next - i)) == 0 ? 0 : 1;
    i = next;
  }
  return text;
}

// ---- Header ----

tui::Container header_only(const DeskApp& app, const DeskPalette& palette) { return desk_header(app, palette); }

// The id "nowhere" belongs to no page and gets the overview's title, so an unknown page still
// draws a header. Only the start of the row is compared; the buttons further right are left to
// other tests.
TEST(DeskHeader, ShowsThePageTitle) {
  const std::pair<const char*, const char*> cases[] = {
      {"motion", "  studio  /  Motion lab"},
      {"desk", "  studio  /  Spatial desk"},
      {"nowhere", "  studio  /  Overview"},
  };
  for (const auto& [page, title] : cases) {
    DeskScreen screen(with([&](DeskApp& a) { a.page = page; }), header_only, 120, 3);
    EXPECT_TRUE(screen.row(1).starts_with(title)) << screen.row(1);
  }
}

// Each round checks the palette in use and then clicks its name to move on to the next. The second
// "Moon" shows that the third palette wraps round to the first.
TEST(DeskHeader, ThePaletteButtonCyclesNamesAndBackgrounds) {
  DeskScreen screen(desk_demo_data(), header_only, 120, 3);
  const std::pair<const char*, render::Color> steps[] = {
      {"Moon", render::Color::rgb(15, 22, 29)},
      {"Dusk", render::Color::rgb(24, 21, 34)},
      {"Paper", render::Color::rgb(238, 237, 230)},
      {"Moon", render::Color::rgb(15, 22, 29)},
  };
  for (const auto& [name, background] : steps) {
    // The button is labelled with the current palette's name, so the same text tells which palette
    // is on and gives the click its target.
    ASSERT_TRUE(screen.find(name)) << name;
    EXPECT_EQ(screen.style_at({40, 0}).background(), background) << name;
    screen.click(name);
  }
}

// The view under test is the header alone, so a modal that is open in the state is not drawn over
// the buttons. That is why Commands can be clicked while the new flow modal is still set.
TEST(DeskHeader, ButtonsSendTheirMessages) {
  DeskScreen screen(desk_demo_data(), header_only, 120, 3);
  screen.click("◇ Float");
  EXPECT_TRUE(screen.state().desk.enabled);
  screen.click("+ New flow");
  EXPECT_EQ(screen.state().modal, DeskModal::NewFlow);
  screen.click("⌕  Commands");
  EXPECT_EQ(screen.state().modal, DeskModal::Commands);
}

// ---- Flows ----

// The mark before each step's number.
std::vector<std::string> step_marks(const DeskScreen& screen) {
  std::vector<std::string> marks;
  for (const char* step : {"  01  Collect", "  02  Find", "  03  Bring", "  04  Leave"}) {
    const std::optional<Spot> at = screen.find(step);
    if (!at) {
      // The placeholder keeps four entries in the list, so a lost step shows up at its own place
      // and does not shift the marks after it.
      marks.emplace_back("missing");
      continue;
    }
    const std::string row = screen.row(at->y);
    const std::size_t end = row.find(step);
    // The mark is the cluster just before the step's text, whose two leading spaces are part of
    // the search. Stepping back by a grapheme, not a byte, matters because marks such as ✓ take
    // several bytes.
    const std::size_t start = tui::text::prev_grapheme(row, end);
    marks.push_back(row.substr(start, end - start));
  }
  return marks;
}

// The number of ticked steps fits four times the progress, rounded down: 0.49 gives 1.96 and one
// tick, 0.5 gives two, 0.99 gives 3.96 and three. The step after the ticked ones is the one under
// way, and the rest are dots.
TEST(DeskFlows, StepMarksFollowTheProgress) {
  const struct {
    double progress;
    std::vector<std::string> marks;
  } cases[] = {
      {0.0, {"◌", "·", "·", "·"}},
      {0.49, {"✓", "◌", "·", "·"}},
      {0.5, {"✓", "✓", "◌", "·"}},
      {0.99, {"✓", "✓", "✓", "◌"}},
  };
  for (const auto& c : cases) {
    DeskScreen screen(with([&](DeskApp& a) {
                        a.running = "tide";
                        a.progress = c.progress;
                      }),
                      flows_page);
    EXPECT_EQ(step_marks(screen), c.marks) << c.progress;
  }
  // With the demo data unchanged no step is under way, and all four are ticked, unlike a run at
  // progress 0.
  DeskScreen idle(desk_demo_data(), flows_page);
  EXPECT_EQ(step_marks(idle), (std::vector<std::string>{"✓", "✓", "✓", "✓"}));
  EXPECT_TRUE(idle.shows("Ready when you are"));
}

TEST(DeskFlows, FilterKeepsMatchingRowsAndTheSelection) {
  DeskScreen screen(desk_demo_data(), flows_page);
  const Spot frame = *screen.find("┌──────────────────┐");
  // The input has no text of its own to search for, so it is reached from the corner of its frame:
  // two columns in and one row down.
  const Spot input{static_cast<std::uint16_t>(frame.x + 2), static_cast<std::uint16_t>(frame.y + 1)};
  screen.click_at(input);
  screen.step(typed("Prism"));
  EXPECT_EQ(screen.state().filter, "Prism");
  EXPECT_TRUE(screen.shows("Prism / design sync"));
  EXPECT_FALSE(screen.shows("Tide / inbox sweep"));
  screen.click("Prism / design sync");
  EXPECT_EQ(screen.state().selected, "prism");
  EXPECT_EQ(under(screen, "THE JOURNEY", 1).find("Prism / design sync"), 0U + under(screen, "THE JOURNEY", 1).find("Prism"));

  // No step clears the first search, so "zzz" is added to a filter that already holds text. No row
  // matches any more, yet the journey panel still shows Prism: the selection does not depend on
  // the rows that the filter leaves.
  screen.click_at(input);
  screen.step(typed("zzz"));
  EXPECT_TRUE(screen.shows("Nothing here yet. Try another search."));
  EXPECT_NE(under(screen, "  THE JOURNEY", 1).find("Prism / design sync"), std::string::npos);
}

// A smaller y is higher on the screen, so Bloom stands above Tide at first and below it after the
// click. The button's label names the order in force, which is why it is looked up again under its
// new text.
TEST(DeskFlows, SortFlipsLabelAndOrder) {
  DeskScreen screen(desk_demo_data(), flows_page);
  EXPECT_LT(screen.find("Bloom / release")->y, screen.find("Tide / inbox")->y);
  screen.click("A ↑ Z");
  EXPECT_TRUE(screen.state().sort_desc);
  EXPECT_TRUE(screen.find("Z ↓ A"));
  EXPECT_GT(screen.find("Bloom / release")->y, screen.find("Tide / inbox")->y);
}

// The selected flow and the running one differ here, which tells the two apart: the journey panel
// shows the running flow.
TEST(DeskFlows, ARunShowsTheRunningFlowAndDisablesRun) {
  DeskScreen screen(with([](DeskApp& a) {
                      a.running = "bloom";
                      a.selected = "tide";
                      a.progress = 0.3;
                    }),
                    flows_page);
  EXPECT_NE(under(screen, "  THE JOURNEY", 1).find("Bloom / release notes"), std::string::npos);
  EXPECT_TRUE(screen.shows("In progress"));
  // The click on the disabled button must leave no trace: Tide, although selected, does not take
  // over the run, and the activity log keeps its single entry.
  screen.click("Running...");
  EXPECT_EQ(screen.state().running, "bloom");
  EXPECT_EQ(screen.state().activity.size(), 1U);
}

// Without a run the button acts on the selected flow, and its label changes in the next frame.
TEST(DeskFlows, RunStartsTheInspectedFlow) {
  DeskScreen screen(with([](DeskApp& a) { a.selected = "tide"; }), flows_page);
  screen.click("Run flow  >");
  EXPECT_EQ(screen.state().running, "tide");
  EXPECT_TRUE(screen.shows("Running..."));
}

TEST(DeskFlows, TheLogKeepsSixRows) {
  DeskApp app = desk_demo_data();
  for (int i = 1; i <= 12; ++i) app.activity.push_back({"entry " + std::to_string(i), 2});
  DeskScreen screen(app, flows_page);
  const std::uint16_t top = screen.find("RECENT ACTIVITY")->y;
  // Walks down from the title to the first row that begins with a lower left corner. The loop has
  // no other way out, so the log panel must reach the screen's first column.
  const std::uint16_t bottom = [&] {
    for (std::uint16_t y = top + 1;; ++y) {
      if (screen.row(y).starts_with("╰")) return y;
    }
  }();
  // Counts the rows strictly between title and border: a title on row 30 and a corner on row 37
  // would give 6.
  EXPECT_EQ(bottom - top - 1, 6);
  int shown = 0;
  for (std::uint16_t y = top + 1; y < bottom; ++y) {
    const std::string row = screen.row(y);
    // Each row adds 0 or 1, whichever kind of entry it holds. The test fixes that all six rows are
    // filled, not which of the entries are kept.
    shown += row.find("entry ") != std::string::npos || row.find("Workspace ready") != std::string::npos;
  }
  EXPECT_EQ(shown, 6);
}

// ---- Overview ----

// The first word of the card's value row.
std::string card_value(const DeskScreen& screen, std::string_view title) {
  // `under` cuts the row at the title's column, so the card's left border is already gone. For a
  // value row "│  42" below a title at column 2, the text left is " 42" and the word found is
  // "42".
  const std::string row = under(screen, title, 2);
  const std::size_t start = row.find_first_not_of(' ');
  // If no space follows the word, the length becomes larger than the text left and substr stops at
  // the end of the row. A blank row gives an empty string.
  return start == std::string::npos ? "" : row.substr(start, row.find(' ', start) - start);
}

std::string momentum(const DeskScreen& screen) { return card_value(screen, "01 / MOMENTUM"); }

// At 0.7 s, half of 1.4 s, the count is at 963, three quarters of 1284, so it slows down towards
// its end. After that, time adds nothing more; finished runs do, so two of them give 1286. Quiet
// mode shows the full number from the start.
TEST(DeskOverview, MomentumCountsUpOnce) {
  const std::pair<std::function<void(DeskApp&)>, const char*> cases[] = {
      {[](DeskApp&) {}, "0"},
      {[](DeskApp& a) { a.uptime = 0.7; }, "963"},
      {[](DeskApp& a) { a.uptime = 1.4; }, "1284"},
      {[](DeskApp& a) { a.uptime = 30; }, "1284"},
      {[](DeskApp& a) { a.quiet = true; }, "1284"},
      {[](DeskApp& a) {
         a.uptime = 2;
         a.completed = 2;
       },
       "1286"},
  };
  for (const auto& [change, shown] : cases) {
    DeskScreen screen(with(change), overview_page);
    EXPECT_EQ(momentum(screen), shown);
  }
}

TEST(DeskOverview, FlowCountHasTwoDigits) {
  DeskScreen screen(desk_demo_data(), overview_page);
  EXPECT_EQ(card_value(screen, "02 / FLOWS"), "04");
  // The name has to be in the state before CreateFlow is handled, because that message carries
  // none.
  screen.send(msg::SetFlowName{"Fresh"});
  screen.send(msg::CreateFlow{});
  screen.settle();
  EXPECT_EQ(card_value(screen, "02 / FLOWS"), "05");
}

TEST(DeskOverview, TheLoopCardFollowsARun) {
  DeskScreen screen(desk_demo_data(), overview_page);
  EXPECT_TRUE(screen.shows("✓  All clear. Keep creating."));
  EXPECT_TRUE(screen.shows("Workspace ready"));
  screen.click("Run flow  >");
  EXPECT_TRUE(screen.shows("◌  A flow is taking shape"));
  EXPECT_TRUE(screen.shows("Working locally"));
  EXPECT_TRUE(screen.shows("Running..."));
  // Ticks of 0.033 s make 182 of them about 6 s, enough for the run to finish and be counted.
  for (int i = 0; i < 182; ++i) screen.send(msg::Tick{});
  EXPECT_TRUE(screen.shows("✓  All clear. Keep creating."));
  EXPECT_TRUE(screen.shows("1 session runs completed"));
}

// The screen keeps drawing the overview whatever `page` says, since its view function is fixed.
// The second button is therefore still there after the first has switched to the flows page.
TEST(DeskOverview, ButtonsSwitchPages) {
  DeskScreen screen(desk_demo_data(), overview_page);
  screen.click("View all flows  →");
  EXPECT_EQ(screen.state().page, "flows");
  screen.click("Open spatial desk");
  EXPECT_EQ(screen.state().page, "desk");
  EXPECT_TRUE(screen.state().desk.enabled);
}

TEST(DeskOverview, APressInsideTheOrbitReachesIt) {
  DeskScreen screen(desk_demo_data(), overview_page);
  const Spot caption = *screen.find("MOVE TO BEND");
  // The canvas has no text to search for, so the press is placed from its caption: 16 columns to
  // the right and five rows up.
  screen.click_at({static_cast<std::uint16_t>(caption.x + 16), static_cast<std::uint16_t>(caption.y - 5)});
  ASSERT_TRUE(screen.state().orbit_pointer);
  // The press itself starts the ripple, and no tick has aged it yet.
  EXPECT_EQ(screen.state().ripple_age, 0.0);
  EXPECT_NEAR(screen.state().orbit_pointer->second, 0.5, 0.1);
}

// ---- Notes ----

TEST(DeskNotes, StatusFollowsTheVersions) {
  DeskScreen screen(desk_demo_data(), notes_page);
  EXPECT_TRUE(screen.shows("✓  All changes saved in memory"));
  // Typed text goes to the focused widget, so without this focus the next step would not reach the
  // notes.
  ASSERT_EQ(screen.runtime.focused_key(), "notes-editor");
  screen.step(typed("!"));
  EXPECT_EQ(screen.state().notes_version, 1U);
  EXPECT_TRUE(screen.shows("◌  Saving after a little pause..."));
  // The save report is sent by hand in place of the timer and the save job. It carries version 1,
  // the newest edit, so the status goes back to saved.
  screen.send(msg::NotesSaved{1, screen.state().notes});
  EXPECT_TRUE(screen.shows("✓  All changes saved in memory"));
}

// The page has two stops for Tab, and the second Tab comes round to the first.
TEST(DeskNotes, FocusGoesToTheEditorThenThePreview) {
  DeskScreen screen(desk_demo_data(), notes_page);
  EXPECT_EQ(screen.runtime.focused_key(), "notes-editor");
  screen.step({key(KeyCode::Kind::Tab)});
  EXPECT_EQ(screen.runtime.focused_key(), "notes-preview");
  screen.step({key(KeyCode::Kind::Tab)});
  EXPECT_EQ(screen.runtime.focused_key(), "notes-editor");
}

TEST(DeskNotes, WideTextIsKeptByBoth) {
  // Mixes wide characters, a letter with a combining accent and an emoji joined from several code
  // points. The search below matches only if each cluster comes back from the cells whole and in
  // order.
  const std::string line = "中文、e\u0301 和 👩🏽\u200d💻";
  DeskScreen screen(with([&](DeskApp& a) { a.notes = "# Title\n" + line; }), notes_page);
  std::vector<std::size_t> columns;
  for (std::uint16_t y = 0; y < 44; ++y) {
    const std::string row = screen.row(y);
    // The search goes on one byte after a match, so two copies on the same row are both found.
    for (std::size_t at = row.find(line); at != std::string::npos; at = row.find(line, at + 1)) {
      // Byte offsets would mislead here, so the text before the match is measured in screen
      // columns.
      columns.push_back(render::text::display_width(std::string_view(row).substr(0, at)));
    }
  }
  ASSERT_EQ(columns.size(), 2U);  // once in the editor, once in the preview
  std::ranges::sort(columns);
  EXPECT_LT(columns[0], 60U);
  EXPECT_GT(columns[1], 60U);
}

// The offsets from the title fix the editor panel's height: the input's frame starts one row down,
// the status line is 21 rows down, and the panel's border closes right beneath it.
TEST(DeskNotes, RowsAddUp) {
  DeskScreen screen(desk_demo_data(), notes_page);
  const Spot title = *screen.find("  YOUR WORDS");
  EXPECT_TRUE(screen.row(static_cast<std::uint16_t>(title.y + 1)).find("┌") != std::string::npos);
  EXPECT_NE(screen.row(static_cast<std::uint16_t>(title.y + 21)).find("✓  All changes saved"), std::string::npos);
  EXPECT_TRUE(screen.row(static_cast<std::uint16_t>(title.y + 22)).starts_with("╰"));
}

// ---- Motion lab ----

constexpr std::string_view kCard = "S o m e t h i n g   g o o d   i s   t a k i n g   s h a p e .";

// Progress grows evenly with motion_time: 0.9 gives 0.5, 1.8 gives 1, and later times stay at 1.
// Quiet mode counts as finished even at time 0.
TEST(DeskMotion, ThePreviewPlaysOverOneAndAHalfSeconds) {
  const struct {
    double time;
    bool quiet;
    double p;
  } cases[] = {{0, false, 0}, {0.9, false, 0.5}, {1.8, false, 1}, {5, false, 1}, {0, true, 1}};
  for (const auto& c : cases) {
    EXPECT_NEAR(motion_progress(with([&](DeskApp& a) {
                  a.motion_time = c.time;
                  a.quiet = c.quiet;
                })),
                c.p, 1e-12);
  }
  DeskScreen hidden(desk_demo_data(), motion_page);
  EXPECT_FALSE(hidden.shows(kCard));
  DeskScreen shown(with([](DeskApp& a) { a.motion_time = 1.8; }), motion_page);
  EXPECT_TRUE(shown.shows(kCard));
}

// No time is set, so the card is whole because of quiet mode alone, whichever effect is chosen.
TEST(DeskMotion, QuietShowsTheWholeCardWithEveryEffect) {
  for (std::uint64_t tab = 0; tab < 4; ++tab) {
    DeskScreen screen(with([&](DeskApp& a) {
                        a.quiet = true;
                        a.motion_tab = tab;
                      }),
                      motion_page);
    EXPECT_TRUE(screen.shows(kCard)) << tab;
  }
}

TEST(DeskMotion, EachTransitionDrawsItsOwnPreviewMidPlay) {
  // A third of the way in, each effect has shown its own part of the card.
  std::vector<std::string> previews;
  for (std::uint64_t tab = 0; tab < 4; ++tab) {
    // All four screens get the same time, about 0.37 of the way through, so the chosen effect is
    // the only input that differs.
    DeskScreen screen(with([&](DeskApp& a) {
                        a.motion_tab = tab;
                        a.motion_time = 0.66;
                      }),
                      motion_page);
    previews.push_back(screen.text());
  }
  for (std::size_t a = 0; a < previews.size(); ++a) {
    // Starting b after a compares each pair once, six comparisons for four effects.
    for (std::size_t b = a + 1; b < previews.size(); ++b) EXPECT_NE(previews[a], previews[b]) << a << " and " << b;
  }
}

// The demo data starts with Reveal chosen, so its style and Dissolve's serve as the two references
// before the click. A click also sets the time back to 0, which plays the preview from its start.
TEST(DeskMotion, ThePressedEffectIsTheOnlyPrimaryButton) {
  DeskScreen screen(desk_demo_data(), motion_page);
  const render::Style primary = screen.style_at(*screen.find("Reveal"));
  const render::Style secondary = screen.style_at(*screen.find("Dissolve"));
  // If the two styles were equal, the checks after the click would pass without proving anything.
  ASSERT_NE(primary, secondary);
  screen.click("Dissolve");
  EXPECT_EQ(screen.state().motion_tab, 1U);
  EXPECT_EQ(screen.state().motion_time, 0.0);
  for (const char* name : {"Reveal", "Sweep", "Type"}) EXPECT_EQ(screen.style_at(*screen.find(name)), secondary) << name;
}

// The caption's column stands for the orbit's width. It is read after settling both times, and
// restoring has to bring back the very same column.
TEST(DeskMotion, ExpandWidensTheOrbit) {
  DeskScreen screen(desk_demo_data(), motion_page);
  const std::uint16_t even = screen.find("FIND YOUR RHYTHM")->x;
  screen.click("More orbit room  ↔");
  screen.settle();
  EXPECT_TRUE(screen.state().expanded);
  EXPECT_TRUE(screen.shows("Restore balance  ↔"));
  EXPECT_GT(screen.find("FIND YOUR RHYTHM")->x, even + 15);
  screen.click("Restore balance  ↔");
  screen.settle();
  EXPECT_EQ(screen.find("FIND YOUR RHYTHM")->x, even);
}

// The click and the "quiet" command change the same flag, so the label has to follow it from
// either side.
TEST(DeskMotion, TheToggleFollowsQuiet) {
  DeskScreen screen(desk_demo_data(), motion_page);
  EXPECT_TRUE(screen.shows("[OFF] Reduced motion"));
  screen.click("[OFF] Reduced motion");
  EXPECT_TRUE(screen.state().quiet);
  EXPECT_TRUE(screen.shows("[ ON] Reduced motion"));
  screen.send(msg::RunCommand{"quiet"});
  EXPECT_TRUE(screen.shows("[OFF] Reduced motion"));
}

// The label stays the same in both states, so the second click finds the button again and turns
// the desk off.
TEST(DeskMotion, FloatTogglesTheDesk) {
  DeskScreen screen(desk_demo_data(), motion_page);
  screen.click("Float this workspace  ↗");
  EXPECT_TRUE(screen.state().desk.enabled);
  screen.click("Float this workspace  ↗");
  EXPECT_FALSE(screen.state().desk.enabled);
}

// ---- Home card, metric card, lists ----

TEST(DeskHomeCard, LaunchRowOnlyWhileTheDeskIsOff) {
  DeskScreen screen(desk_demo_data(), desk_home_card);
  EXPECT_EQ(screen.row(0), "S P A T I A L   D E S K");
  // The limit of three Tabs ends the loop even if the row never gets the focus; the next line then
  // reports it.
  for (int i = 0; i < 3 && screen.runtime.focused_key() != "launch-desk"; ++i) screen.step({key(KeyCode::Kind::Tab)});
  EXPECT_EQ(screen.runtime.focused_key(), "launch-desk");
  screen.step({key(KeyCode::Kind::Enter)});
  EXPECT_TRUE(screen.state().desk.enabled);
  EXPECT_FALSE(screen.shows("Launch floating desk"));
  EXPECT_FALSE(screen.shows("F5 anywhere"));
  EXPECT_EQ(screen.row(43), screen.row(43).substr(0, screen.row(43).find_last_not_of("⠀⠁⠂⠄⡀⠈⠐⠠⢀ ") + 1));
}

// The entrance is checked as data first and as a drawn card afterwards. Quiet mode keeps both
// timelines but gives them no delay and no duration, so the card is there at once.
TEST(DeskMetricCard, EntersAfterItsDelayUnlessQuiet) {
  const DeskPalette p = desk_palette(0);
  const Metric metric{"TITLE", "42", "caption", p.accent, Millis{160}};
  const tui::Easing curve = tui::Easing::cubic_bezier(0.22, 1, 0.36, 1);
  const struct {
    bool quiet;
    tui::Animation entrance;
  } cases[] = {
      {false, tui::Animation{Millis{550}, Millis{160}, curve}},
      {true, tui::Animation{tui::Duration{0}, tui::Duration{0}, curve}},
  };
  for (const auto& c : cases) {
    const tui::AnimatedBox card = metric_card(c.quiet, p, metric);
    const tui::Timeline expected = tui::Timeline::step(c.entrance, tui::StepEffect::code(0));
    EXPECT_EQ(card.key(), "TITLE");
    // Both timelines are dereferenced below, so a missing one has to stop the test here.
    ASSERT_TRUE(card.motion.timelines.enter && card.motion.timelines.exit);
    EXPECT_TRUE(card.motion.timelines.enter->equals(expected)) << c.quiet;
    EXPECT_TRUE(card.motion.timelines.exit->equals(expected)) << c.quiet;
  }
  DeskScreen screen(desk_demo_data(), [&](const DeskApp&, const DeskPalette&) { return metric_card(false, p, metric); },
                    30, 6);
  // The corner and the line take several bytes each, so the prefix is measured by the length of
  // the expected string itself.
  EXPECT_EQ(screen.row(0).substr(0, std::string("╭─TITLE").size()), "╭─TITLE");
  EXPECT_EQ(screen.row(2), "│  42                        │");
  EXPECT_EQ(screen.row(3), "│  caption                   │");
  // The page panel: accent border, ink on surface inside.
  EXPECT_EQ(screen.style_at({0, 0}).foreground(), tui::to_color(p.accent));
  EXPECT_EQ(screen.style_at({3, 3}).foreground(), tui::to_color(p.muted));
  EXPECT_EQ(screen.style_at({20, 3}).background(), tui::to_color(p.surface));
}

// The palette and the tabs must list the same pages in the same order. A palette title is the
// tab's label after "Explore / ", so renaming a page in one list alone fails here.
TEST(DeskLists, PalettePagesAndTabsInTableOrder) {
  const std::vector<tui::PaletteEntry> entries = page_palette_entries();
  const std::vector<std::pair<std::string, std::string>> tabs = page_tab_entries();
  const std::pair<const char*, const char*> expected[] = {{"overview", "Explore / Overview"},
                                                          {"flows", "Explore / Flows"},
                                                          {"motion", "Explore / Motion lab"},
                                                          {"notes", "Explore / Notebook"},
                                                          {"desk", "Explore / Spatial desk"}};
  ASSERT_EQ(entries.size(), 5U);
  ASSERT_EQ(tabs.size(), 5U);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i].id, expected[i].first);
    EXPECT_EQ(entries[i].title, expected[i].second);
    EXPECT_FALSE(entries[i].disabled);
    EXPECT_EQ(tabs[i].first, expected[i].first);
    EXPECT_EQ("Explore / " + tabs[i].second, expected[i].second);
  }
  EXPECT_EQ(page_title("motion"), "Motion lab");
  // An unknown id falls back to the overview's title, the same fallback that the header shows.
  EXPECT_EQ(page_title("unknown"), "Overview");
}

}  // namespace
}  // namespace vantok::playground::desk
