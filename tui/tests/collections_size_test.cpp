// The sizes the collection widgets and controls declare, as layout measures
// them.
#include <gtest/gtest.h>

#include "vantok/tui/layout_ctx.hpp"
#include "vantok/tui/widgets/collections/data_table.hpp"
#include "vantok/tui/widgets/controls/text_input.hpp"
#include "vantok/tui/widgets/controls/toggle.hpp"
#include "vantok/tui/widgets/navigation/command_palette.hpp"
#include "vantok/tui/widgets/navigation/tabs.hpp"
#include "vantok/tui/widgets/textarea.hpp"

namespace vantok::tui {
namespace {

// Measures the widgets through their common base, with no shared state in the context.
TEST(CollectionSizes, MeasuredAsDeclared) {
  Toggle toggle;
  toggle.label = "Notes";
  const Tabs tabs({{"home", "Home", false}, {"notes", "Notes", false}});
  const CommandPalette palette({PaletteEntry::create("create", "Create a new flow"),
                                PaletteEntry::create("run", "Run selected flow")});
  const DataTable table({TableColumn::create("Name"), TableColumn::create("Owner"), TableColumn::create("State")}, {});
  struct Case {
    const char* name;
    // A reference, so the widgets are named locals declared before the table of cases and not
    // temporaries.
    const Widget& widget;
    AvailableSize available;
    MeasuredSize size;
  };
  const TextInput input;
  const TextArea area("");
  const AxisLimit open = AxisLimit::unbounded();
  // An upper limit does not shrink the input below its 20 columns, but an exact width is taken
  // over. The toggle is 5 + 6 = 11 wide. The tabs are 4 + 3 and 5 + 3 with a gap of 1, so 16. The
  // table is 3 × 8 plus 2 gaps and 2 border columns, so 28.
  const Case cases[] = {
      {"input, narrow room", input, {AxisLimit::at_most(10), open}, {20, 3}},
      {"input, exact wider room", input, {AxisLimit::exactly(30), open}, {30, 3}},
      {"toggle: label + 6", toggle, {}, {11, 1}},
      {"tabs: labels + 3 each, gaps of 1", tabs, {}, {16, 1}},
      {"palette: prompt + placeholder + 7", palette, {}, {31, 10}},
      {"area: 20 columns and the box", area, {}, {22, 5}},
      {"area, exact wider room", area, {AxisLimit::exactly(40), open}, {40, 5}},
      {"table: three columns of 8, gaps and border", table, {}, {28, 10}},
  };
  LayoutCtx ctx;
  for (const Case& c : cases) EXPECT_EQ(c.widget.measure(c.available, ctx), c.size) << c.name;
}

}  // namespace
}  // namespace vantok::tui
