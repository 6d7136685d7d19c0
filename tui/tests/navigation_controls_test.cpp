/*
 * Drives the file explorer, toggle, tabs and command palette through a harness that feeds them
 * keys and mouse events, keeps their state between calls and draws them into a small frame.
 * Callbacks turn events into tagged strings, which take() hands over and clears, so a test can
 * compare the exact messages since the last take(). The widgets' public fields play the app's
 * part: a test changes them by hand where an app would answer a message.
 */
#include <gtest/gtest.h>

#include "vantok/tui/widgets/collections/file_explorer.hpp"
#include "vantok/tui/widgets/controls/toggle.hpp"
#include "vantok/tui/widgets/navigation/command_palette.hpp"
#include "vantok/tui/widgets/navigation/tabs.hpp"
#include "vantok/test_support/leaf_harness.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using render::KeyCode;
using render::MouseEventKind;
using Kind = render::KeyCode::Kind;
using testing::Harness;

// The tag tells callbacks apart in the shared message list: tagged("hl") turns the id d11 into
// "hl:d11".
auto tagged(std::string tag) {
  return handler<std::string>([tag](std::string id) { return tag + ":" + id; });
}

// A chain a > b > ... nested `depth` levels, each folder holding one leaf.
ExplorerEntry chain(std::size_t depth, std::size_t level = 0) {
  // depth must be at least 1, because the recursion ends when level + 1 reaches it. chain(12)
  // gives the folders d0 to d10 and the leaf d11.
  const std::string id = "d" + std::to_string(level);
  if (level + 1 == depth) return ExplorerEntry::leaf(id, "leaf");
  ExplorerEntry folder = ExplorerEntry::folder(id, "dir" + std::to_string(level), {chain(depth, level + 1)});
  return folder;
}

TEST(FileExplorer, DeepTreeExpandsStepByStepAndClipsLabels) {
  Harness h(20, 12);
  FileExplorer e({chain(12)});
  e.on_highlight = tagged("hl");
  // Eleven rounds open the eleven folders. The first Right already works on d0, so the highlight
  // starts on the first entry without a key.
  for (int i = 0; i < 11; ++i) {
    EXPECT_TRUE(h.key(e, Kind::Right));  // expand
    EXPECT_TRUE(h.key(e, Kind::Down));   // into the child
  }
  EXPECT_EQ(h.state<FileExplorerState>().active, "d11");
  EXPECT_EQ(h.take().back(), "hl:d11");
  const auto rows = FileExplorer::visible_rows(e.entries, h.state<FileExplorerState>().expanded);
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[11].depth, 11u);
  EXPECT_EQ(rows[11].parent, "d10");
  h.draw(e);
  // The borders leave 10 of the 12 lines for the body, so the 12 visible rows scroll by two and
  // dir2 comes first, indented two cells per level.
  EXPECT_EQ(h.row(1), "\u2502    - dir2        \u2502");  // scrolled to keep d11 in view
  // Indent 16 + marker 2 fill the inner width 18: no label text is left.
  EXPECT_EQ(h.row(10), "\u2502                  \u2502");
  // Left on the leaf goes to its parent; Left on an expanded folder collapses it.
  EXPECT_TRUE(h.key(e, Kind::Left));
  EXPECT_EQ(h.state<FileExplorerState>().active, "d10");
  EXPECT_TRUE(h.key(e, Kind::Left));
  EXPECT_FALSE(h.state<FileExplorerState>().expanded.contains("d10"));
  EXPECT_EQ(h.state<FileExplorerState>().active, "d10");
}

TEST(FileExplorer, LeavesFoldersLazyFoldersAndMarkers) {
  Harness h(20, 8);
  FileExplorer e({ExplorerEntry::leaf("a", "alpha"), ExplorerEntry::lazy_folder("l", "lazy"),
                  ExplorerEntry::leaf("b", "beta")});
  e.on_open = tagged("open");
  e.on_expand = tagged("expand");
  e.on_highlight = tagged("hl");
  h.draw(e);
  EXPECT_EQ(h.row(2), "\u2502+ lazy            \u2502");
  EXPECT_TRUE(h.key(e, Kind::Left));  // top-level leaf: no move, still handled
  EXPECT_TRUE(h.key(e, Kind::Enter));
  // The unhandled move matters here too: Left sent no message, so the open from Enter stands
  // alone.
  EXPECT_EQ(h.take(), (std::vector<std::string>{"open:a"}));
  EXPECT_TRUE(h.key(e, Kind::Down));
  EXPECT_TRUE(h.key(e, Kind::Enter));
  EXPECT_TRUE(h.key(e, Kind::Enter));  // sends expand every time
  // Enter does not close the lazy folder again while its children are still to come, so the app
  // can be asked once more.
  EXPECT_EQ(h.take(), (std::vector<std::string>{"hl:l", "expand:l", "expand:l"}));
  h.draw(e);
  EXPECT_EQ(h.row(2), "\u2502~ lazy            \u2502");
  // A click on the "~ " marker collapses it.
  EXPECT_TRUE(h.mouse(e, MouseEventKind::Press, 1, 2));
  EXPECT_FALSE(h.state<FileExplorerState>().expanded.contains("l"));
  EXPECT_FALSE(h.key(e, KeyCode::character(U' ')));
  // Single selection: a click on a leaf highlights, selects and opens it.
  h.take();
  EXPECT_TRUE(h.mouse(e, MouseEventKind::Press, 5, 3));
  EXPECT_EQ(h.take(), (std::vector<std::string>{"hl:b", "open:b"}));
}

TEST(FileExplorer, DisabledTreeAndEmptyTree) {
  Harness h(20, 5);
  FileExplorer e({ExplorerEntry::leaf("a", "alpha")});
  e.entries[0].disabled = true;
  // With its one entry disabled the tree has nothing to highlight, so it takes neither focus nor
  // keys.
  EXPECT_EQ(e.focus_policy(), FocusPolicy::none());
  EXPECT_FALSE(h.key(e, Kind::Down));
  FileExplorer empty;
  h.draw(empty);
  EXPECT_EQ(h.row(1), "\u2502No files          \u2502");
}

TEST(FileExplorer, WheelAndPages) {
  Harness h(20, 6);  // four body rows
  std::vector<ExplorerEntry> entries;
  for (int i = 0; i < 10; ++i) entries.push_back(ExplorerEntry::leaf(std::to_string(i), "row"));
  entries[3].disabled = true;
  FileExplorer e(std::move(entries));
  h.draw(e);
  EXPECT_TRUE(h.key(e, Kind::PageDown));
  // A page is the four body rows and counts the disabled one: 0 + 4 = 4.
  EXPECT_EQ(h.state<FileExplorerState>().active, "4");
  EXPECT_TRUE(h.key(e, Kind::PageUp));
  EXPECT_EQ(h.state<FileExplorerState>().active, "0");
  EXPECT_TRUE(h.mouse(e, MouseEventKind::ScrollDown, 3, 3));
  EXPECT_EQ(h.state<FileExplorerState>().active, "4");  // row 3 is disabled
  // One wheel notch moves the window by three rows, which puts row 4 in second place on screen.
  EXPECT_EQ(h.state<FileExplorerState>().scroll, 3u);
}

TEST(Toggle, TextsEventsAndSize) {
  Harness h(7, 1);
  Toggle t("Audio", false);
  // "[OFF] " takes 6 cells and "Audio" 5. The frame is 7 wide, so the drawn label is cut after its
  // first letter.
  EXPECT_EQ(t.size_spec().content_width, 11);
  h.draw(t);
  EXPECT_EQ(h.row(0), "[OFF] A");
  t.on = true;
  t.label.clear();
  // An empty label also drops the space before it. ON is padded to the width of OFF, which keeps a
  // label from shifting when the state changes.
  EXPECT_EQ(t.text(), "[ ON]");
  EXPECT_TRUE(h.key(t, Kind::Enter));  // consumed without a callback
  t.on_toggle = handler<bool>([](bool on) { return std::string(on ? "on" : "off"); });
  EXPECT_TRUE(h.key(t, KeyCode::character(U' '), render::KeyModifiers::CONTROL));
  EXPECT_TRUE(h.mouse(t, MouseEventKind::Press, 3, 0));
  // The callback gets the wanted value, and the toggle does not change its own field. It stays on
  // until the app sets it, so both events ask for off.
  EXPECT_EQ(h.take(), (std::vector<std::string>{"off", "off"}));
  EXPECT_FALSE(h.key(t, KeyCode::character(U'x')));
  t.disabled = true;
  EXPECT_FALSE(h.key(t, Kind::Enter));
  EXPECT_EQ(t.focus_policy(), FocusPolicy::none());
}

Tabs three_tabs() {
  Tabs t({Tab{"home", "Home"}, Tab{"notes", "Notes"}, Tab{"more", "More"}});
  t.on_select = tagged("tab");
  return t;
}

// Two values are in play: selected belongs to the app, while picked in the state follows the user.
// Moves start from picked, but a message is sent when the result differs from selected, even if it
// was sent before.
TEST(Tabs, KeysAndTheAppsSelection) {
  Harness h(30, 1);
  Tabs t = three_tabs();
  t.selected = "notes";
  EXPECT_TRUE(h.key(t, Kind::Right));
  EXPECT_EQ(h.take(), (std::vector<std::string>{"tab:more"}));
  EXPECT_TRUE(h.key(t, Kind::Right));  // still the app's "notes": sent again
  EXPECT_EQ(h.take(), (std::vector<std::string>{"tab:more"}));
  t.selected = "more";
  EXPECT_TRUE(h.key(t, Kind::Right));
  // The move stays on the last tab, which the app has already selected, so there is nothing to
  // tell it.
  EXPECT_TRUE(h.take().empty());
  EXPECT_TRUE(h.key(t, Kind::Home));
  EXPECT_TRUE(h.key(t, Kind::Left));  // first tab: kept, handled
  EXPECT_EQ(h.take(), (std::vector<std::string>{"tab:home", "tab:home"}));
  t.tabs[1].disabled = true;
  EXPECT_TRUE(h.key(t, Kind::Right));  // skips the disabled tab
  EXPECT_TRUE(h.take().empty());
  // The pick moved from home to more without a message, because more is still the app's selection.
  EXPECT_EQ(h.state<TabsState>().picked, "more");
}

TEST(Tabs, DrawnGeometryAndClicksAgree) {
  Harness h(20, 1);
  Tabs t({Tab{"home", "Home"}, Tab{"notes", "Notes"}});
  t.on_select = tagged("tab");
  t.selected = "notes";
  EXPECT_EQ(t.size_spec().content_width, 16);
  h.draw(t);
  EXPECT_EQ(h.row(0).substr(0, 14), " Home  [Notes]");
  // Column 6 is the untouched column between the two drawn tabs; column 7
  // is the "[" of Notes, already Notes by the drawn geometry.
  EXPECT_FALSE(h.mouse(t, MouseEventKind::Press, 6, 0));
  EXPECT_TRUE(h.mouse(t, MouseEventKind::Press, 0, 0));
  EXPECT_EQ(h.take(), (std::vector<std::string>{"tab:home"}));
  EXPECT_TRUE(h.mouse(t, MouseEventKind::Press, 7, 0));
  EXPECT_TRUE(h.take().empty());  // Notes is the app's selection
  // The click still updates the pick, although it sends nothing.
  EXPECT_EQ(h.state<TabsState>().picked, "notes");
}

CommandPalette flows_palette() {
  CommandPalette p({PaletteEntry::create("create", "Create a new flow"), PaletteEntry::create("run", "Run selected flow")});
  p.on_highlight = tagged("hl");
  p.on_select = tagged("pick");
  p.on_close = handler<>([] { return std::string("close"); });
  return p;
}

// filtered() returns positions in entries, in display order; mapping them to ids makes the
// expected lists readable.
std::vector<std::string> ids(const CommandPalette& p, std::string_view query) {
  std::vector<std::string> out;
  for (std::size_t i : p.filtered(query)) out.push_back(p.entries[i].id);
  return out;
}

// Letters need not be adjacent: "re" finds "Run selected flow" too. Results are ranked, as "ne"
// puts run before create, while "fl", found at the same place in both labels, and the empty query
// keep the entry order.
TEST(CommandPalette, FilteringOrder) {
  CommandPalette p = flows_palette();
  EXPECT_EQ(ids(p, "run"), (std::vector<std::string>{"run"}));
  EXPECT_EQ(ids(p, "re"), (std::vector<std::string>{"create", "run"}));
  EXPECT_EQ(ids(p, "fl"), (std::vector<std::string>{"create", "run"}));
  EXPECT_EQ(ids(p, "ne"), (std::vector<std::string>{"run", "create"}));
  EXPECT_EQ(ids(p, ""), (std::vector<std::string>{"create", "run"}));
  p.entries[1].disabled = true;
  // Disabled entries are left out of the list altogether, not shown as inactive.
  EXPECT_EQ(ids(p, ""), (std::vector<std::string>{"create"}));
  p.entries[0].keywords = {"zzz"};
  EXPECT_EQ(CommandPalette::score_entry(p.entries[0], "zz", true), 0u);
}

TEST(CommandPalette, TypingMovingPickingAndClosing) {
  Harness h(40, 10);
  CommandPalette p = flows_palette();
  EXPECT_TRUE(h.key(p, Kind::Down));
  EXPECT_TRUE(h.key(p, KeyCode::character(U'n')));  // highlight back to the first position
  // Down moves to the second entry, run. Typing n ranks run first, so returning to the first
  // position highlights run again and the same message is repeated.
  EXPECT_EQ(h.take(), (std::vector<std::string>{"hl:run", "hl:run"}));
  EXPECT_EQ(h.state<CommandPaletteState>().query, "n");
  EXPECT_TRUE(h.key(p, Kind::Enter));
  // Enter reports the highlight before the pick, so the app sees the two in that order.
  EXPECT_EQ(h.take(), (std::vector<std::string>{"hl:run", "pick:run"}));
  EXPECT_TRUE(h.key(p, KeyCode::character(U'q')));
  // Nothing matches "nq", so there is no highlight left for Enter to pick. Esc works regardless.
  EXPECT_EQ(h.state<CommandPaletteState>().selected, std::nullopt);
  EXPECT_FALSE(h.key(p, Kind::Enter));  // empty list
  EXPECT_TRUE(h.key(p, Kind::Esc));
  EXPECT_EQ(h.take(), (std::vector<std::string>{"close"}));
  h.draw(p);
  EXPECT_EQ(h.row(1), "\u2551Command Palette                       \u2551");
  EXPECT_EQ(h.row(2), "\u2551> nq                                  \u2551");
  EXPECT_EQ(h.row(4), "\u2551No matching commands                  \u2551");
  EXPECT_TRUE(h.key(p, Kind::Backspace));
  EXPECT_TRUE(h.key(p, Kind::Backspace));
  EXPECT_TRUE(h.key(p, Kind::Backspace));  // on an empty query
  h.take();
  h.draw(p);
  EXPECT_EQ(h.row(2), "\u2551> Type to search commands             \u2551");
  // Clearing the query brings the full list back with the highlight on its first entry.
  EXPECT_EQ(h.row(4), "\u2551> Create a new flow                   \u2551");
  // Rows 1 title, 2 prompt, 3 separator: not entries.
  EXPECT_FALSE(h.mouse(p, MouseEventKind::Press, 3, 3));
  EXPECT_TRUE(h.mouse(p, MouseEventKind::Press, 3, 5));
  EXPECT_EQ(h.take(), (std::vector<std::string>{"hl:run", "pick:run"}));
}

TEST(CommandPalette, PagesAndTooSmallForTheMouse) {
  Harness h(40, 5);
  std::vector<PaletteEntry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back(PaletteEntry::create(std::to_string(i), "cmd"));
  CommandPalette p(std::move(entries));
  // The page step is known before anything is drawn: PageDown goes from entry 0 to 5, and at the
  // end it stops at 19.
  EXPECT_EQ(p.page_size(), 5u);
  EXPECT_TRUE(h.key(p, Kind::PageDown));
  EXPECT_EQ(h.state<CommandPaletteState>().selected, "5");
  EXPECT_TRUE(h.key(p, Kind::End));
  EXPECT_TRUE(h.key(p, Kind::PageDown));
  EXPECT_EQ(h.state<CommandPaletteState>().selected, "19");
  h.draw(p);  // five rows with a title leave no list rows
  EXPECT_FALSE(h.mouse(p, MouseEventKind::ScrollDown, 3, 3));
  EXPECT_EQ(h.row(3), "\u2551" + std::string(38, '-') + "\u2551");
  // The border character takes several bytes in UTF-8, so the line is built by appending it 38
  // times; std::string's repeat constructor takes a single char.
  EXPECT_EQ(h.row(4), "\u255a" + [] {
    std::string line;
    for (int i = 0; i < 38; ++i) line += "\u2550";
    return line;
  }() + "\u255d") << "no list row over the bottom border";
}

}  // namespace
}  // namespace vantok::tui
