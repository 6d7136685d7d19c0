/*
 * Drives the whole desk on an in-memory screen and checks what a user would see at given terminal
 * sizes. Most tests adjust the demo data, open it at a fixed width and height, send keys or
 * clicks, and then read either the application state or the drawn cells. Sizes of framed parts are
 * measured from the frame itself, by finding a known text and walking to the corners of the border
 * around it. The expected numbers therefore depend on the texts, border glyphs and layout limits
 * of the view, and change with them.
 */
#include <functional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "desk/ui/modal.hpp"
#include "desk/ui/view.hpp"
#include "desk_screen.hpp"

namespace vantok::playground::desk {
namespace {

using namespace test_support;
using testing::DeskScreen;
using testing::Spot;
using testing::with;
using testing::WholeDesk;

// The desk as `run_desk` starts it on a width × height terminal.
DeskScreen open_desk(DeskApp app, std::uint16_t width, std::uint16_t height) {
  // The viewport and the floating windows are fitted to the size before the app is moved into the
  // screen, so the very first frame already has the right layout. The app is taken by value, which
  // leaves the caller's data alone.
  app.viewport = {width, height};
  app.desk.clamp_windows(width, height);
  return DeskScreen(std::move(app), WholeDesk{}, width, height);
}

// Position and size in cells, with the border counted in the width and height.
struct Box {
  std::uint16_t x = 0, y = 0, width = 0, height = 0;
};

// The box around the first `marker`: its top edge `up` rows above the
// marker, its corners found by walking the frame's cells.
std::optional<Box> box_at(const DeskScreen& screen, std::string_view marker, std::uint16_t up, std::string_view corner,
                          std::string_view top_right, std::string_view bottom_left) {
  // Searching for the marker gives a cell inside the box or on its top edge. From there the walk
  // goes left along the top row, then right along it, then down the left edge, so a marker must
  // start at or to the right of the wanted left corner.
  const render::Buffer& frame = screen.runtime.frame();
  const auto symbol = [&](std::uint16_t x, std::uint16_t y) { return frame.cell(x, y).content.symbol_text(); };
  const std::optional<Spot> at = screen.find(marker);
  // The coordinates are unsigned: with a marker in row 0 and `up` 1, the subtraction below would
  // end at 65535 and read far outside the frame.
  if (!at || at->y < up) return std::nullopt;
  const auto top = static_cast<std::uint16_t>(at->y - up);
  std::uint16_t left = at->x;
  while (left > 0 && symbol(left, top) != corner) --left;
  // The walk also stops at column 0, so the cell has to be checked once more to tell a corner from
  // the edge of the frame.
  if (symbol(left, top) != corner) return std::nullopt;
  // This walk and the one downwards end at the last column or row when no corner matches. The box
  // then reaches to the edge of the frame.
  std::uint16_t right = left + 1;
  while (right + 1 < frame.width() && symbol(right, top) != top_right) ++right;
  std::uint16_t bottom = top + 1;
  while (bottom + 1 < frame.height() && symbol(left, bottom) != bottom_left) ++bottom;
  // Both ends belong to the box, hence the added one: corners in columns 30 and 89 give a width of
  // 60.
  return Box{left, top, static_cast<std::uint16_t>(right - left + 1), static_cast<std::uint16_t>(bottom - top + 1)};
}

// The palette has a double border and its marker lies one row below the top edge. The dialog and
// the toast have round corners and carry their marker in the top edge itself, so they pass 0.
std::optional<Box> palette_box(const DeskScreen& s) { return box_at(s, "Go somewhere", 1, "╔", "╗", "╚"); }
std::optional<Box> dialog_box(const DeskScreen& s) { return box_at(s, "A fresh little beginning", 0, "╭", "╮", "╰"); }
std::optional<Box> toast_box(const DeskScreen& s) { return box_at(s, "A LITTLE UPDATE", 0, "╭", "╮", "╰"); }

TEST(DeskView, SidebarAbove107ColumnsElseTabs) {
  // 107 and 108 lie on the two sides of the switch. The sidebar's three texts and the tab strip
  // must exclude each other at every width tried here.
  for (const auto& [width, sidebar] : {std::pair<std::uint16_t, bool>{108, true}, {200, true}, {107, false}}) {
    DeskScreen screen = open_desk(with([](DeskApp& a) { a.page = "flows"; }), width, 44);
    EXPECT_EQ(screen.shows("◈  N I M B R A"), sidebar) << width;
    EXPECT_EQ(screen.shows("LOCAL STUDIO"), sidebar) << width;
    EXPECT_EQ(screen.shows("No cloud needed."), sidebar) << width;
    EXPECT_EQ(screen.shows("Overview   Flows   Motion lab   Notebook   Spatial desk") ||
                  screen.shows("Overview  [Flows]  Motion lab   Notebook   Spatial desk"),
              !sidebar)
        << screen.row(0);
  }
}

TEST(DeskView, TheTabStripOpensTheChosenPage) {
  // At 80 columns there is no sidebar, so the strip is the way to change pages by mouse. The
  // brackets mark the selected tab and give the row in which the strip lies.
  DeskScreen screen = open_desk(desk_demo_data(), 80, 24);
  const std::optional<Spot> selected = screen.find("[Overview]");
  ASSERT_TRUE(selected);
  // No choice is the page already shown; the spatial desk comes last, as its
  // windows may cover the strip of a small screen.
  for (const std::size_t at : {3, 2, 1, 0, 4}) {
    const Page* page = &kPages[at];
    // The title is looked up in the strip's row alone, because the same word also stands in the
    // "studio  /" line of its page.
    const std::size_t x = column_of(screen.row(selected->y), page->title);
    ASSERT_NE(x, std::string::npos) << page->title;
    screen.click_at({static_cast<std::uint16_t>(x), selected->y});
    EXPECT_EQ(screen.state().page, page->id);
    EXPECT_TRUE(screen.shows(fmt::format("studio  /  {}", page->title))) << page->title;
  }
}

TEST(DeskView, ACompactPageScrollsFromTheKeyboard) {
  DeskScreen screen = open_desk(with([](DeskApp& a) { a.page = "motion"; }), 80, 24);
  // The bound of 45 presses ends the loop even if the viewport can't be reached, and the assertion
  // after it then reports the key that has the focus.
  for (int i = 0; i < 45 && screen.runtime.focused_key() != "viewport-motion"; ++i) {
    screen.step({key(KeyCode::Kind::Tab)});
  }
  ASSERT_EQ(screen.runtime.focused_key(), "viewport-motion");
  const std::string before = screen.text();
  screen.step({key(KeyCode::Kind::PageDown)});
  EXPECT_NE(screen.text(), before);
}

TEST(DeskView, NarrowTerminalsScrollAPageOf78Columns) {
  // The page keeps its 78 columns when the terminal is narrower. At 70 its right border lies
  // beyond the edge and the corner is missing from the row; at 84 the row shows it.
  const std::pair<std::uint16_t, bool> cases[] = {{70, false}, {84, true}};
  for (const auto& [width, whole] : cases) {
    DeskScreen screen = open_desk(with([](DeskApp& a) { a.page = "overview"; }), width, 44);
    const std::optional<Spot> hello = screen.find("HELLO, EXPLORER");
    ASSERT_TRUE(hello) << width;
    EXPECT_EQ(screen.row(hello->y).find("╮") != std::string::npos, whole) << screen.row(hello->y);
  }
}

TEST(DeskView, StatusBarFollowsQuiet) {
  DeskScreen screen = open_desk(with([](DeskApp& a) { a.quiet = true; }), 120, 44);
  // Row 43 is the last of 44. The test looks at the end of the row because the hints on the left
  // take up the rest of it.
  EXPECT_TRUE(screen.row(43).ends_with("STILL  ·  Esc exit"));
  screen.step({key(KeyCode::function(3))});
  EXPECT_FALSE(screen.state().quiet);
  EXPECT_TRUE(screen.row(43).ends_with("LIVE  ·  Esc exit"));
}

TEST(DeskView, ToastWidthFollowsTheScreen) {
  // At 40 columns the toast takes 36 and starts in column 1, since 1 + 36 = 37 leaves three
  // columns free on its right. At 120 it is 48 wide and starts in column 69, again with three
  // free.
  for (const auto& [width, toast] : {std::pair<std::uint16_t, std::uint16_t>{40, 36}, {120, 48}}) {
    DeskScreen screen = open_desk(with([](DeskApp& a) {
                                    a.page = "overview";
                                    a.toast = Toast{3, "Flow complete. A little more done."};
                                  }),
                                  width, 44);
    const std::optional<Box> box = toast_box(screen);
    ASSERT_TRUE(box) << width;
    EXPECT_EQ(box->width, toast) << width;
    EXPECT_EQ(box->height, 5) << width;
    EXPECT_EQ(box->x + box->width, width - 3) << width;
    // With five rows ending two above the bottom of a 44-row screen, the top edge lies in row 37.
    EXPECT_EQ(box->y + box->height, 44 - 2) << width;
  }
}

TEST(DeskView, ModalSizes) {
  // On narrow terminals a modal leaves two columns free, 28 of 30 and 38 of 40, and at 120 it
  // stops at 60. The palette is 17 rows high and the dialog 13 where there is room; on a 10-row
  // terminal both take all ten.
  const struct {
    DeskModal modal;
    std::uint16_t width, height, box_width, box_height;
  } cases[] = {
      {DeskModal::Commands, 30, 44, 28, 17}, {DeskModal::Commands, 120, 44, 60, 17},
      {DeskModal::Commands, 120, 10, 60, 10}, {DeskModal::NewFlow, 120, 44, 60, 13},
      {DeskModal::Commands, 40, 10, 38, 10}, {DeskModal::NewFlow, 40, 10, 38, 10},
  };
  for (const auto& c : cases) {
    DeskScreen screen = open_desk(with([&](DeskApp& a) {
                                    a.page = "overview";
                                    a.modal = c.modal;
                                  }),
                                  c.width, c.height);
    // The two modals differ in marker and border glyphs, so each needs its own way of measuring.
    const std::optional<Box> box = c.modal == DeskModal::Commands ? palette_box(screen) : dialog_box(screen);
    ASSERT_TRUE(box) << c.width << "x" << c.height;
    EXPECT_EQ(box->width, c.box_width) << c.width << "x" << c.height;
    EXPECT_EQ(box->height, c.box_height) << c.width << "x" << c.height;
  }
}

TEST(DeskView, ThePaletteListsElevenEntriesAndLeaves) {
  DeskScreen screen = open_desk(with([](DeskApp& a) { a.page = "overview"; }), 120, 44);
  screen.step({key(KeyCode::function(1))});
  ASSERT_EQ(screen.state().modal, DeskModal::Commands);
  const char* labels[] = {"Explore / Overview", "Explore / Flows", "Explore / Motion lab", "Explore / Notebook",
                          "Explore / Spatial desk", "Create a new flow", "Run selected flow", "Change color palette",
                          "Toggle reduced motion", "Toggle floating windows / F5", "Leave Nimbra"};
  // Starting at 0 with a strict comparison demands that the labels stand in this order, one row or
  // more apart, and that none lies in the top row.
  std::uint16_t last = 0;
  for (const char* label : labels) {
    const std::optional<Spot> at = screen.find(label);
    ASSERT_TRUE(at) << label;
    EXPECT_GT(at->y, last) << label;
    last = at->y;
  }
  EXPECT_EQ(command_entries().size(), 11U);
  // Typing narrows the list, and Enter runs the entry that is left selected. "Notebook" must
  // therefore lead to the page whose id is "notes" and close the palette behind it.
  screen.step(typed("Notebook"));
  screen.step({key(KeyCode::Kind::Enter)});
  EXPECT_EQ(screen.state().page, "notes");
  EXPECT_FALSE(screen.state().modal);
  // Ctrl+K opens the same palette as F1, now from another page. Its last entry ends the
  // application instead of changing the state.
  screen.step({chr(U'k', KeyModifiers::CONTROL)});
  EXPECT_EQ(screen.state().modal, DeskModal::Commands);
  screen.step(typed("Leave"));
  screen.step({key(KeyCode::Kind::Enter)});
  EXPECT_TRUE(screen.runtime.exit_reason());
}

TEST(DeskView, EscapeClosesTheModalThenQuits) {
  DeskScreen screen = open_desk(with([](DeskApp& a) { a.modal = DeskModal::Commands; }), 120, 44);
  screen.click_at({0, 0});
  EXPECT_EQ(screen.state().modal, DeskModal::Commands);  // outside presses are ignored
  // Without a modal F4 would move on to the next page, so an unchanged "overview" shows that the
  // modal holds the key back.
  screen.step({key(KeyCode::function(4))});
  EXPECT_EQ(screen.state().page, "overview");  // no binding while a modal is open
  // The same key has two meanings in turn: the first press closes the modal and must leave the
  // runtime going, the second finds no modal and ends it.
  screen.step({key(KeyCode::Kind::Esc)});
  EXPECT_FALSE(screen.state().modal);
  EXPECT_FALSE(screen.runtime.exit_reason());
  screen.step({key(KeyCode::Kind::Esc)});
  EXPECT_TRUE(screen.runtime.exit_reason());
}

TEST(DeskView, CtrlCQuitsWhereEscapeWould) {
  DeskScreen open = open_desk(with([](DeskApp& a) { a.modal = DeskModal::NewFlow; }), 120, 44);
  open.step({chr(U'c', KeyModifiers::CONTROL)});
  EXPECT_FALSE(open.runtime.exit_reason());
  DeskScreen idle = open_desk(desk_demo_data(), 120, 44);
  // The modifiers have to match exactly: with Shift added, the combination does not quit. The same
  // screen then quits on plain Ctrl+C, so it was able to.
  idle.step({chr(U'c', KeyModifiers::CONTROL | KeyModifiers::SHIFT)});
  EXPECT_FALSE(idle.runtime.exit_reason());
  idle.step({chr(U'c', KeyModifiers::CONTROL)});
  EXPECT_TRUE(idle.runtime.exit_reason());
}

TEST(DeskView, TheDialogKeepsFocusAmongItsControls) {
  DeskScreen screen = open_desk(with([](DeskApp& a) { a.modal = DeskModal::NewFlow; }), 120, 44);
  EXPECT_EQ(screen.runtime.focused_key(), "flow-name");
  // With a blank name the click must neither add to the four demo flows nor take the focus away
  // from the name field.
  screen.click("Create flow  >");
  EXPECT_EQ(screen.state().flows.size(), 4U);  // disabled on a blank name
  EXPECT_EQ(screen.runtime.focused_key(), "flow-name");
  screen.step(typed("Aurora"));
  EXPECT_EQ(screen.state().new_flow_name, "Aurora");
  // Seven presses are more than twice round the three controls, so the focus has to wrap inside
  // the dialog instead of passing on to the page behind it.
  for (int i = 0; i < 7; ++i) {
    screen.step({key(KeyCode::Kind::Tab)});
    const auto focused = screen.runtime.focused_key();
    EXPECT_TRUE(focused == "flow-name" || focused == "cancel" || focused == "create") << focused.value_or("-");
  }
  screen.click("Create flow  >");
  // The new flow goes to the end of the list. Creating it also closes the dialog and shows the
  // flows page, wherever the dialog was opened.
  EXPECT_EQ(screen.state().flows.back().name, "Aurora");
  EXPECT_EQ(screen.state().page, "flows");
  EXPECT_FALSE(screen.state().modal);
}

TEST(DeskView, TheDockAndWindowsFollowTheDesk) {
  DeskScreen off = open_desk(with([](DeskApp& a) { a.page = "overview"; }), 120, 44);
  EXPECT_FALSE(off.shows("◈ Lens"));
  EXPECT_FALSE(off.shows("Spatial lens"));
  EXPECT_FALSE(off.shows("Live signal"));

  // Window 0 is the lens. Closed beforehand, it must stay hidden while the desk is on and the
  // signal window shows, until the dock opens it.
  DeskScreen on = open_desk(with([](DeskApp& a) {
                              a.page = "desk";
                              a.desk.enabled = true;
                              a.desk.windows[0].open = false;
                            }),
                            120, 44);
  EXPECT_TRUE(on.shows("× Desk"));
  EXPECT_FALSE(on.shows("Spatial lens"));
  EXPECT_TRUE(on.shows("Live signal"));
  on.click("◈ Lens");
  EXPECT_TRUE(on.state().desk.windows[0].open);
  // Opening a window from the dock gives it the desk's focus too. The focus is kept as a key built
  // from the window's index.
  EXPECT_EQ(on.state().desk.focus, "floating-0");
  EXPECT_TRUE(on.shows("Spatial lens"));
  on.click("× Desk");
  EXPECT_FALSE(on.state().desk.enabled);
  EXPECT_FALSE(on.shows("Spatial lens"));
  // Switching the desk off hides the windows but does not close them: the lens opened above is
  // back as soon as F5 turns the desk on again.
  on.step({key(KeyCode::function(5))});
  EXPECT_TRUE(on.shows("Spatial lens"));
}

TEST(DeskView, TheActiveWindowWearsTheAccentBorder) {
  const DeskPalette p = desk_palette(0);
  DeskScreen screen = open_desk(with([](DeskApp& a) { a.desk.enabled = true; }), 120, 44);
  // Finds a window by its title, which stands one row below the top edge, and gives the foreground
  // of its top left corner, or nothing if no such box is on the screen.
  const auto corner_color = [&](std::string_view title) {
    const std::optional<Box> box = box_at(screen, title, 1, "╭", "╮", "╰");
    return box ? screen.style_at({box->x, box->y}).foreground() : std::nullopt;
  };
  // The demo data starts with the signal window active. The test relies on that, because the click
  // below must move the accent from one window to the other.
  ASSERT_EQ(screen.state().desk.focus, "floating-1");
  EXPECT_EQ(corner_color("≋  Live signal"), tui::to_color(p.accent));
  EXPECT_NE(corner_color("◈  Spatial lens"), tui::to_color(p.accent));
  screen.click("◈  Spatial lens");
  screen.settle();
  ASSERT_EQ(screen.state().desk.focus, "floating-0");
  EXPECT_EQ(corner_color("◈  Spatial lens"), tui::to_color(p.accent));
  EXPECT_NE(corner_color("≋  Live signal"), tui::to_color(p.accent));
}

TEST(DeskView, TheDockFitsNarrowScreens) {
  DeskScreen screen = open_desk(with([](DeskApp& a) {
                                  a.page = "overview";
                                  a.desk.enabled = true;
                                }),
                                50, 44);
  // The label is looked for two rows below the dock's top edge. On 50 columns the dock must use
  // the full width from column 0; on 120 its content ends at a border of its own.
  const std::optional<Box> dock = box_at(screen, "◈ Lens", 2, "╭", "╮", "╰");
  ASSERT_TRUE(dock);
  EXPECT_EQ(dock->x, 0);
  EXPECT_EQ(dock->width, 50);
  DeskScreen wide = open_desk(with([](DeskApp& a) {
                                a.page = "overview";
                                a.desk.enabled = true;
                              }),
                              120, 44);
  EXPECT_TRUE(wide.shows("× Desk  │ │"));
}

TEST(DeskView, NavigationMarksTheCurrentPage) {
  const DeskPalette p = desk_palette(0);
  DeskScreen screen = open_desk(with([](DeskApp& a) { a.page = "desk"; }), 120, 44);
  const Spot active = *screen.find("◇  Spatial desk");
  // The bar at the left marks the current page, which also has the accent colour on a raised
  // background. Other entries keep plain ink on the normal background.
  EXPECT_NE(screen.row(active.y).find("▍  ◇  Spatial desk"), std::string::npos);
  EXPECT_EQ(screen.style_at(active).foreground(), tui::to_color(p.accent));
  EXPECT_EQ(screen.style_at(active).background(), tui::to_color(p.raised));
  const Spot other = *screen.find("⇄  Flows");
  EXPECT_EQ(screen.style_at(other).foreground(), tui::to_color(p.ink));
  EXPECT_EQ(screen.style_at(other).background(), tui::to_color(p.background));
  screen.click("⇄  Flows");
  EXPECT_EQ(screen.state().page, "flows");
  EXPECT_TRUE(screen.shows("  studio  /  Flows"));
}

TEST(DeskView, TheFocusedRowShowsItsMarkerBesideTheActiveOne) {
  DeskScreen screen = open_desk(with([](DeskApp& a) { a.page = "flows"; }), 120, 44);
  // The focus is on the first navigation entry although the page shown is Flows. The two are
  // separate states, so the focused row gets "›" and the row of the current page keeps "▍".
  ASSERT_EQ(screen.runtime.focused_key(), "overview");
  const Spot focused = *screen.find("◉  Overview");
  EXPECT_NE(screen.row(focused.y).find("›  ◉  Overview"), std::string::npos) << screen.row(focused.y);
  EXPECT_NE(screen.text().find("▍  ⇄  Flows"), std::string::npos);
  EXPECT_EQ(screen.text().find("▍  ◉  Overview"), std::string::npos);
}

// Cut from the end, whole hints go first; the mode on the right stays whole.
TEST(DeskView, StatusBarKeepsTwoColumnsBeforeTheMode) {
  // `hints` is the text expected on the left, without the two columns of indent that the
  // comparison adds.
  struct Case {
    std::uint16_t width;
    std::string_view hints;
  };
  // With its indent the text up to F3 takes 38 columns. It fits at 60, but one column less drops
  // the whole F3 hint, and at 30 not even the first one fits.
  const Case cases[] = {
      {120, "  F1 commands  F2 palette  F3 motion  F4 explore  F5 float"},
      {96, "  F1 commands  F2 palette  F3 motion  F4 explore  F5 float"},
      {80, "  F1 commands  F2 palette  F3 motion  F4 explore"},
      {60, "  F1 commands  F2 palette  F3 motion"},
      {59, "  F1 commands  F2 palette"},
      {30, ""},
  };
  for (const Case& c : cases) {
    DeskScreen screen = open_desk(with([](DeskApp& a) { a.quiet = false; }), c.width, 24);
    const std::string bar = screen.row(23);
    const std::size_t mode = bar.find("LIVE  ·  Esc exit");
    ASSERT_NE(mode, std::string::npos) << c.width << ": " << bar;
    const std::string left = bar.substr(0, mode);
    const std::size_t end = left.find_last_not_of(' ');
    // A blank left side gives npos and counts as 0. The hints are ASCII, so these byte offsets are
    // also columns, and the difference to `mode` below is the gap in columns.
    const std::size_t used = end == std::string::npos ? 0 : end + 1;
    EXPECT_EQ(left.substr(0, used), used == 0 ? "" : "  " + std::string(c.hints)) << c.width << ": " << bar;
    EXPECT_GE(mode - used, 2U) << c.width << ": " << bar;
  }
}

TEST(DeskView, F4WalksThePagesAndEachPageHasItsViewport) {
  DeskScreen screen = open_desk(with([](DeskApp& a) { a.page = "overview"; }), 120, 44);
  const char* headings[] = {"Good things, on repeat.", "A terminal with a little soul.",
                            "Catch a thought before it drifts.", "S P A T I A L   D E S K", "HELLO, EXPLORER"};
  // Five presses from the overview pass the four other pages and come back, which is why the
  // overview's own heading stands last.
  for (const char* heading : headings) {
    screen.step({key(KeyCode::function(4))});
    screen.settle();
    EXPECT_TRUE(screen.shows(heading)) << heading;
  }
  screen.step({key(KeyCode::function(2))});
  EXPECT_EQ(screen.state().theme, 1U);
  EXPECT_TRUE(screen.shows("Dusk"));
}

// Inline, the runtime sizes the viewport by the desk's measured height.
TEST(DeskView, InlineTakesTheDesksHeight) {
  // The clock and the executor are declared before the runtime that is built on them, so they
  // outlive it.
  tui::ManualClock clock;
  tui::ManualExecutor executor;
  DeskRuntime runtime = build_desk(desk_builder(desk_demo_data()).clock(clock).executor(executor).inline_mode(true));
  const std::vector<render::Event> resize{render::ResizeEvent{120, 44}};
  ASSERT_TRUE(runtime.step(resize));
  // The second argument is 1, yet the answer has to lie between 35 and 50 rows: it comes from the
  // desk's content and not from that number.
  const std::optional<render::Size> size = runtime.core().inline_height(120, 1);
  ASSERT_TRUE(size);
  EXPECT_GE(size->height, 35);
  EXPECT_LE(size->height, 50);
}

}  // namespace
}  // namespace vantok::playground::desk
