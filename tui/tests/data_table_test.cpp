/*
 * Checks the data table from its row and column calculations up to drawing, keys, mouse and sync.
 * The calculations are called on the table itself, while the other tests go through Harness, which
 * holds the DataTableState between calls and collects the handlers' messages until take empties
 * them. A test can therefore change the table between two calls and see how the new settings meet
 * the old state. Key and mouse tests draw before their first event, and mouse positions count
 * buffer cells, border included.
 */
#include <gtest/gtest.h>

#include "vantok/tui/widgets/collections/data_table.hpp"
#include "vantok/test_support/leaf_harness.hpp"

namespace vantok::tui::testing {
using namespace test_support;
}  // namespace vantok::tui::testing

namespace vantok::tui {
namespace {

using render::KeyCode;
using Kind = render::KeyCode::Kind;
using testing::Harness;

TableRow row(std::string key, std::vector<std::string> cells, bool disabled = false) {
  return TableRow{std::move(key), std::move(cells), disabled};
}

// visible_rows gives positions in t.rows, not keys; mapping them back lets a test state the
// expected order without depending on where a row is stored.
std::vector<std::string> keys_of(const DataTable& t, const std::vector<std::size_t>& positions) {
  std::vector<std::string> out;
  for (std::size_t p : positions) out.push_back(t.rows[p].key);
  return out;
}

DataTable fruit_table() {
  DataTable t({TableColumn::create("Name"), TableColumn::create("Kind")},
              {row("1", {"apple", "tree"}), row("2", {"Banana", "herb"}), row("3", {"cherry", "tree"})});
  return t;
}

TEST(DataTableView, ColumnDefaults) {
  // The name is the lowercased title with the space and the tab turned into dashes. "Last Changed"
  // takes 12 columns, the tab advances to 16 and "At" ends at 18; a short title such as "Id" gets
  // 8.
  const TableColumn c = TableColumn::create("Last Changed\tAt");
  EXPECT_EQ(c.name, "last-changed-at");
  EXPECT_EQ(c.width, 18);  // the tab reaches the next stop
  EXPECT_EQ(TableColumn::create("Id").width, 8);
  const DataTable t;
  EXPECT_EQ(t.empty_text, "No rows");
  EXPECT_EQ(t.height, 10);
  EXPECT_EQ(t.border, BorderKind::Plain);
}

TEST(DataTableView, FilterLooksAtFilterableColumnsOrEveryCell) {
  DataTable t = fruit_table();
  // The query is trimmed and compared without case, so this finds "Banana". A query of blanks
  // alone filters nothing out.
  t.filter = "  BA ";
  EXPECT_EQ(keys_of(t, t.visible_rows()), (std::vector<std::string>{"2"}));
  t.filter = "   ";
  EXPECT_EQ(t.visible_rows().size(), 3u);
  t.filter = "tree";
  EXPECT_EQ(keys_of(t, t.visible_rows()), (std::vector<std::string>{"1", "3"}));
  // Once a column is marked filterable the other cells stop counting, so "tree", found only under
  // Kind, matches no row.
  t.columns[0].filterable = true;  // now only names count
  EXPECT_TRUE(t.visible_rows().empty());
}

TEST(DataTableView, StableSortInBothDirections) {
  // "A" and "a" compare equal, so they show whether ties keep their stored order. They must do so
  // in both directions, which means descending order is not the ascending list reversed.
  DataTable t({TableColumn::create("Name")}, {row("b", {"b"}), row("A", {"A"}), row("a", {"a"}), row("C", {"C"})});
  t.sort_column = "name";
  EXPECT_EQ(keys_of(t, t.visible_rows()), (std::vector<std::string>{"A", "a", "b", "C"}));
  t.sort_descending = true;
  EXPECT_EQ(keys_of(t, t.visible_rows()), (std::vector<std::string>{"C", "b", "A", "a"}));
  // An unknown sort column leaves the rows in stored order and puts no arrow on the header.
  t.sort_column = "missing";
  EXPECT_EQ(keys_of(t, t.visible_rows()), (std::vector<std::string>{"b", "A", "a", "C"}));
  EXPECT_EQ(t.header_label(0), "Name");
  t.sort_column = "name";
  EXPECT_EQ(t.header_label(0), "Name v");
  t.sort_descending = false;
  EXPECT_EQ(t.header_label(0), "Name ^");
}

TEST(DataTableView, ColumnWidths) {
  DataTable t({TableColumn::create("a"), TableColumn::create("b"), TableColumn::create("c")}, {});
  for (TableColumn& c : t.columns) c.width = 10;
  DataTableState state;
  const auto cols = t.visible_columns();
  // Two one-column gaps leave 18 of the 20 columns, or 6 each. With 40 there are 38 to share, so
  // the first two keep their 10 and the last takes the remaining 18.
  EXPECT_EQ(t.column_widths(cols, 20, state), (std::vector<std::uint16_t>{6, 6, 6}));
  EXPECT_EQ(t.column_widths(cols, 40, state), (std::vector<std::uint16_t>{10, 10, 18}));
  // Some width is always given unless the space is 0, where the result is empty, so callers must
  // expect a sum larger than the space.
  EXPECT_EQ(t.column_widths(cols, 2, state), (std::vector<std::uint16_t>{1, 1, 1}));
  EXPECT_EQ(t.column_widths(cols, 0, state), (std::vector<std::uint16_t>{}));
  EXPECT_EQ(t.column_widths(cols, 5, state), (std::vector<std::uint16_t>{3, 3, 3}));  // wider than given
  // A stored width is raised to the minimum of 3.
  state.set_column_width("b", 1);
  EXPECT_EQ(state.column_width("b"), 3);
}

TEST(DataTableRender, HeaderSeparatorRowsAndEmptyTexts) {
  Harness h(24, 6);
  DataTable t = fruit_table();
  // The border leaves 22 columns: 8 for Name, 1 for the gap and the remaining 13 for Kind.
  t.columns[0].width = 8;
  t.sort_column = "name";
  h.draw(t);
  EXPECT_EQ(h.row(1), "\u2502Name ^  |Kind         \u2502");
  EXPECT_EQ(h.row(2), "\u2502--------+-------------\u2502");
  EXPECT_EQ(h.row(3), "\u2502apple   |tree         \u2502");
  t.filter = "zzz";
  h.draw(t);
  EXPECT_EQ(h.row(3), "\u2502No rows               \u2502");
  // With every column hidden there is no header either, so the hint moves up to row 1, and it
  // takes precedence over the filter that still matches nothing.
  t.hidden_columns = {"name", "kind"};
  h.draw(t);
  EXPECT_EQ(h.row(1), "\u2502Add columns to render \u2502");
}

TEST(DataTableKeys, ImplicitActiveRowBecomesExplicit) {
  Harness h(30, 8);
  DataTable t = fruit_table();
  // With row "2" disabled, Down has to go from "1" straight to "3".
  t.rows[1].disabled = true;
  t.on_active_change = handler<std::optional<std::string>>(
      [](std::optional<std::string> k) { return "active:" + k.value_or("-"); });
  t.on_highlight = handler<std::string>([](std::string k) { return "hl:" + k; });
  h.draw(t);
  // Up on the implicit first row: no move, but it becomes explicit.
  EXPECT_TRUE(h.key(t, Kind::Up));
  // Only the active change is reported, since the highlight did not move. A real move reports the
  // highlight first and then the active change.
  EXPECT_EQ(h.take(), (std::vector<std::string>{"active:1"}));
  EXPECT_FALSE(h.key(t, Kind::Up));
  EXPECT_TRUE(h.take().empty());
  // Down skips the disabled row.
  EXPECT_TRUE(h.key(t, Kind::Down));
  EXPECT_EQ(h.take(), (std::vector<std::string>{"hl:3", "active:3"}));
}

TEST(DataTableKeys, EnterSpaceAndSelectionMessages) {
  Harness h(30, 8);
  DataTable t = fruit_table();
  t.on_activate = handler<std::string>([](std::string k) -> std::optional<std::string> { return "open:" + k; });
  t.on_selection_change = handler<std::vector<std::string>>([](std::vector<std::string> ks) {
    std::string s = "sel:";
    for (auto& k : ks) s += k;
    return s;
  });
  h.draw(t);
  EXPECT_TRUE(h.key(t, Kind::Enter));
  // Enter both activates and selects, and the activation message comes first.
  EXPECT_EQ(h.take(), (std::vector<std::string>{"open:1", "sel:1"}));
  EXPECT_FALSE(h.key(t, KeyCode::character(U' ')));  // not multi-select
  t.multi_select = true;
  // Down moves the active row to "2" without touching the selection, so Space adds "2" to the "1"
  // that Enter selected.
  EXPECT_TRUE(h.key(t, Kind::Down));
  EXPECT_TRUE(h.key(t, KeyCode::character(U' ')));
  EXPECT_EQ(h.take(), (std::vector<std::string>{"sel:12"}));
}

TEST(DataTableKeys, CtrlArrowsResizeTheActiveColumnAndCountAsHandled) {
  Harness h(30, 8);
  DataTable t = fruit_table();
  t.cell_navigation = true;
  // Starting at the minimum width makes Ctrl+Left a resize that changes nothing, which is reported
  // as not handled.
  t.columns[0].width = 3;
  t.default_active = std::optional<std::string>("1");
  h.sync(t, SyncPhase::Mounted);
  h.draw(t);
  EXPECT_FALSE(h.key(t, Kind::Left, render::KeyModifiers::CONTROL));  // already at the minimum
  EXPECT_EQ(h.state<DataTableState>().column_width("name"), 3);
  EXPECT_TRUE(h.key(t, Kind::Right, render::KeyModifiers::CONTROL));
  EXPECT_EQ(h.state<DataTableState>().column_width("name"), 4);
  EXPECT_TRUE(h.key(t, Kind::Right));
  EXPECT_EQ(h.state<DataTableState>().active_column, 1u);
  // The second column is the last, so Right has nowhere to go and is not handled.
  EXPECT_FALSE(h.key(t, Kind::Right));
}

TEST(DataTableMouse, HeaderGapDragResizesWithAMinimum) {
  Harness h(30, 8);
  DataTable t = fruit_table();
  h.draw(t);
  // Inner widths 8 and 19; the gap is at inner column 8, buffer column 9.
  EXPECT_TRUE(h.mouse(t, render::MouseEventKind::Press, 9, 1));
  ASSERT_TRUE(h.state<DataTableState>().resize.has_value());
  EXPECT_TRUE(h.mouse(t, render::MouseEventKind::Drag, 12, 1));
  // The drag from column 9 to 12 adds 3 to the starting width of 8. Dragging to column 0 would
  // make it negative, so it stops at 3.
  EXPECT_EQ(h.state<DataTableState>().column_width("name"), 11);
  EXPECT_TRUE(h.mouse(t, render::MouseEventKind::Drag, 0, 1));
  EXPECT_EQ(h.state<DataTableState>().column_width("name"), 3);
  EXPECT_TRUE(h.mouse(t, render::MouseEventKind::Release, 0, 1));
  // The first release ended the resize, so a second one has nothing to finish.
  EXPECT_FALSE(h.mouse(t, render::MouseEventKind::Release, 0, 1));
}

TEST(DataTableMouse, ClickOnDisabledRowMovesOnlyTheColumn) {
  Harness h(30, 8);
  DataTable t = fruit_table();
  t.rows[1].disabled = true;
  t.on_highlight = handler<std::string>([](std::string k) { return "hl:" + k; });
  h.draw(t);
  // Border, header and separator fill buffer rows 0 to 2, so row "2" is at 4. Column 12 lies past
  // the gap at 9. The press counts as not handled although the active column changes.
  EXPECT_FALSE(h.mouse(t, render::MouseEventKind::Press, 12, 4));  // row "2", second column
  EXPECT_EQ(h.state<DataTableState>().active_column, 1u);
  EXPECT_TRUE(h.take().empty());
  EXPECT_TRUE(h.mouse(t, render::MouseEventKind::Press, 2, 5));
  EXPECT_EQ(h.take(), (std::vector<std::string>{"hl:3"}));
  EXPECT_EQ(h.state<DataTableState>().selected.keys()[0], "3");
}

TEST(DataTableSync, ControlledValuesWinAndStaleKeysGo) {
  Harness h(30, 8);
  DataTable t = fruit_table();
  t.selected = std::vector<std::string>{"3", "1", "2"};
  h.sync(t, SyncPhase::Mounted);
  EXPECT_EQ(h.state<DataTableState>().selected.size(), 1u);  // single selection keeps the first
  t.selected.reset();
  t.multi_select = true;
  // Row "3" goes away while "3" is still the last controlled selection, so the next sync restores
  // a key that has no row.
  t.rows.pop_back();
  h.state<DataTableState>().selected.replace({"1", "9"});
  h.sync(t, SyncPhase::Resynced);  // returns to the last controlled value once
  EXPECT_EQ(h.state<DataTableState>().selected.keys()[0], "3");
  h.sync(t, SyncPhase::Resynced);  // then stale keys are dropped
  // The restored value was the single "3", not the full list passed at first; otherwise "1" and
  // "2", whose rows still exist, would remain here.
  EXPECT_TRUE(h.state<DataTableState>().selected.empty());
}

}  // namespace
}  // namespace vantok::tui
