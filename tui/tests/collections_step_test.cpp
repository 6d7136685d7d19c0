// The collections app stepped headless: real key and mouse events through
// `Runtime::step`, the frame read back after each script line.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_test_widgets.hpp"
#include "support/collections_view.hpp"

namespace vantok::tui {
namespace {

namespace fs = std::filesystem;
namespace app = vantok::testing::collections;
using render::Event;
using render::KeyCode;
using render::KeyModifiers;
using render::MouseEvent;
using render::MouseEventKind;
using testing::key;
using testing::mouse;
using testing::press;
using testing::release;
using testing::row;
using Kind = KeyCode::Kind;
constexpr KeyModifiers kCtrl{KeyModifiers::CONTROL};


std::vector<Event> typed_scalars(std::u32string_view text) {
  std::vector<Event> out;
  for (char32_t c : text) out.push_back(key(c));
  return out;
}

// A small tree on disk: docs (three files), src (two), readme.md.
struct Collections : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("vantok-collections-" + std::to_string(getpid()));
  ManualClock clock;
  ManualExecutor executor;
  app::Rt rt = start();

  app::Rt start() {
    for (const char* file : {"docs/guide.txt", "docs/notes.txt", "docs/todo.txt", "src/main.cpp", "src/util.cpp",
                             "readme.md"}) {
      fs::create_directories((root / file).parent_path());
      std::ofstream(root / file) << "x\n";
    }
    app::Model model;
    model.root = root;
    return app::build(RuntimeBuilder<app::Model, std::string>(std::move(model)).clock(clock).executor(executor));
  }
  ~Collections() override { fs::remove_all(root); }

  void go(std::vector<Event> events = {}) { testing::step(rt, std::move(events)); }
  std::string line(std::uint16_t y) const { return row(rt.frame(), y); }
  const std::string& last() const { return rt.state().seen.back(); }
  void focus(std::string_view widget) {
    for (int i = 0; i < 8 && rt.focused_key() != widget; ++i) go({key(KeyCode(Kind::Tab))});
    ASSERT_EQ(rt.focused_key(), widget);
  }
};

// Table page: filter field rows 1-3, table rows 4-13 (header 5, separator
// 6, body 7-12) at its natural width of 28; columns Name, Size, Kind of
// widths 8, 8, 8 at x 1, 10, 19.
TEST_F(Collections, TableFiltersSortsMovesAndResizes) {
  go();
  EXPECT_EQ(line(0), "[Table]  Files   Input   Toggle");
  EXPECT_NE(line(5).find("│Name    |Size    |Kind"), std::string::npos) << line(5);
  EXPECT_NE(line(6).find("--------+--------+-----"), std::string::npos) << line(6);
  EXPECT_NE(line(7).find("│alpha   |12      |file"), std::string::npos) << line(7);
  EXPECT_NE(line(2).find("Filter rows"), std::string::npos);

  focus("filter");
  go(typed_scalars(U"BET"));
  EXPECT_EQ(last(), "filter:BET");
  EXPECT_NE(line(7).find("│Beta    |3 "), std::string::npos) << line(7);
  EXPECT_NE(line(8).find("│beta    |5 "), std::string::npos) << line(8);
  EXPECT_EQ(line(9), "│" + std::string(26, ' ') + "│");
  go(typed_scalars(U"x"));
  EXPECT_NE(line(7).find("│No rows"), std::string::npos) << line(7);
  go({key(KeyCode(Kind::Backspace), {}), key(KeyCode(Kind::Backspace)), key(KeyCode(Kind::Backspace)),
      key(KeyCode(Kind::Backspace))});
  EXPECT_EQ(last(), "filter:");
  EXPECT_NE(line(12).find("│epsilon "), std::string::npos) << line(12);

  // Sorting: equal keys (Beta, beta) keep their order in both directions.
  focus("table");
  go({key(U's')});
  EXPECT_NE(line(5).find("│Name ^  |"), std::string::npos) << line(5);
  std::vector<std::string> names;
  for (std::uint16_t y = 7; y <= 12; ++y) names.push_back(line(y).substr(3, 7));
  EXPECT_EQ(names, (std::vector<std::string>{"alpha  ", "Beta   ", "beta   ", "delta  ", "epsilon", "gamma  "}));
  go({key(U's')});
  EXPECT_NE(line(5).find("│Name v  |"), std::string::npos) << line(5);
  names.clear();
  for (std::uint16_t y = 7; y <= 12; ++y) names.push_back(line(y).substr(3, 7));
  EXPECT_EQ(names, (std::vector<std::string>{"gamma  ", "epsilon", "delta  ", "Beta   ", "beta   ", "alpha  "}));

  // Down keys move the cursor from the implicit first row.
  go({key(KeyCode(Kind::Down))});
  EXPECT_EQ(last(), "row:epsilon");
  go({key(KeyCode(Kind::Down)), key(KeyCode(Kind::Down))});
  EXPECT_EQ(last(), "row:Beta");
  EXPECT_NE(line(23).find("status row:Beta"), std::string::npos) << line(23);
  go({key(KeyCode(Kind::End))});
  EXPECT_EQ(last(), "row:alpha");

  // Dragging the gap after Name (x 9 on the header) three columns left: the
  // last column takes up the room.
  go({press(9, 5), mouse(MouseEventKind::Drag, 6, 5), release(6, 5)});
  EXPECT_NE(line(5).find("│Name |Size    |Kind       │"), std::string::npos) << line(5);
  // Below the minimum of 3 the column stops.
  go({press(6, 5), mouse(MouseEventKind::Drag, 1, 5), release(1, 5)});
  EXPECT_NE(line(5).find("│Nam|Size    |"), std::string::npos) << line(5);
  // Ctrl+Right and Ctrl+Left resize the active cell column by one.
  const std::size_t seen = rt.state().seen.size();
  go({key(KeyCode(Kind::Right), kCtrl), key(KeyCode(Kind::Right), kCtrl)});
  EXPECT_NE(line(5).find("│Name |Size    |"), std::string::npos) << line(5);
  go({key(KeyCode(Kind::Left), kCtrl)});
  EXPECT_NE(line(5).find("│Name|Size    |"), std::string::npos) << line(5);
  EXPECT_EQ(rt.state().seen.size(), seen) << "a resize is no cursor move";
  // Right moves the active cell to Size: the cursor reports again.
  go({key(KeyCode(Kind::Right))});
  EXPECT_EQ(rt.state().seen.size(), seen + 1);
  EXPECT_EQ(last(), "row:alpha");
}

// Files page: the explorer fills rows 1-8 (body rows 2-7, six rows).
TEST_F(Collections, ExplorerKeysLazyExpansionAndWheel) {
  go({press(10, 0)});
  EXPECT_EQ(last(), "tab:files");
  EXPECT_EQ(line(0), " Table  [Files]  Input   Toggle");
  EXPECT_NE(line(2).find("│+ docs"), std::string::npos) << line(2);
  EXPECT_NE(line(3).find("│+ src"), std::string::npos) << line(3);
  EXPECT_NE(line(4).find("│  readme.md"), std::string::npos) << line(4);
  focus("files");

  go({key(KeyCode(Kind::Enter))});
  EXPECT_EQ(last(), "expand:docs");
  EXPECT_NE(line(2).find("│- docs"), std::string::npos) << line(2);
  EXPECT_NE(line(3).find("│    guide.txt"), std::string::npos) << line(3);
  EXPECT_NE(line(6).find("│+ src"), std::string::npos) << line(6);
  go({key(KeyCode(Kind::Down))});
  EXPECT_EQ(last(), "entry:docs/guide.txt");
  go({key(KeyCode(Kind::Left))});
  EXPECT_EQ(last(), "entry:docs");
  go({key(KeyCode(Kind::Left))});
  EXPECT_NE(line(3).find("│+ src"), std::string::npos) << "collapsed: " << line(3);
  go({key(KeyCode(Kind::Right))});
  EXPECT_NE(line(3).find("│    guide.txt"), std::string::npos) << "a loaded folder expands again without a request";
  EXPECT_EQ(last(), "entry:docs");

  go({key(KeyCode(Kind::Down)), key(KeyCode(Kind::Down)), key(KeyCode(Kind::Down)), key(KeyCode(Kind::Down))});
  EXPECT_EQ(last(), "entry:src");
  go({key(KeyCode(Kind::Right))});
  EXPECT_EQ(last(), "expand:src");
  EXPECT_NE(line(6).find("│- src"), std::string::npos) << line(6);
  EXPECT_NE(line(7).find("│    main.cpp"), std::string::npos) << line(7);
  go({key(KeyCode(Kind::Down)), key(KeyCode(Kind::Enter))});
  EXPECT_EQ(last(), "open:src/main.cpp");

  // Eight rows in a window of six: from the top, the wheel moves the window
  // by two (its end) and the cursor sticks to the new first row.
  go({key(KeyCode(Kind::Home))});
  go({mouse(MouseEventKind::ScrollDown, 5, 4)});
  EXPECT_EQ(last(), "entry:docs/notes.txt");
  EXPECT_NE(line(2).find("│    notes.txt"), std::string::npos) << line(2);
  EXPECT_NE(line(7).find("│  readme.md"), std::string::npos) << line(7);
  go({mouse(MouseEventKind::ScrollUp, 5, 4)});
  EXPECT_NE(line(2).find("│- docs"), std::string::npos) << line(2);
}

// Input page: "name" rows 1-3 and the masked "secret" rows 4-6, both 20
// columns wide (text at x 2..17).
TEST_F(Collections, TextInputTypingScrollDragAndMask) {
  go({press(18, 0)});
  EXPECT_EQ(last(), "tab:input");
  EXPECT_NE(line(2).find("│ Your name"), std::string::npos) << line(2);
  EXPECT_NE(line(5).find("│ Password"), std::string::npos) << line(5);
  focus("name");
  EXPECT_EQ(line(2), "│" + std::string(18, ' ') + "│") << "focused and empty: only the cursor cell";

  go(typed_scalars(U"Ada Lovelace of Byron"));
  EXPECT_EQ(last(), "name:Ada Lovelace of Byron");
  EXPECT_EQ(line(2), "│ velace of Byron  │") << "scrolled to keep the cursor at the last column";
  go({key(KeyCode(Kind::Home))});
  EXPECT_EQ(line(2), "│ Ada Lovelace of  │");

  // A drag over "Love" selects it; typing replaces the selection.
  go({press(6, 2), mouse(MouseEventKind::Drag, 10, 2)});
  const render::Style plain = rt.frame().cell(3, 2).content.style;
  EXPECT_NE(rt.frame().cell(6, 2).content.style, plain);
  EXPECT_NE(rt.frame().cell(9, 2).content.style, plain);
  EXPECT_EQ(rt.frame().cell(11, 2).content.style, plain);
  go({release(10, 2)});
  go(typed_scalars(U"X"));
  EXPECT_EQ(last(), "name:Ada Xlace of Byron");
  // Dragging past the right edge scrolls one column per drag event.
  go({press(3, 2), mouse(MouseEventKind::Drag, 19, 2), mouse(MouseEventKind::Drag, 19, 2),
      mouse(MouseEventKind::Drag, 19, 2), release(19, 2)});
  EXPECT_EQ(line(2), "│  Xlace of Byron  │");

  focus("secret");
  go(typed_scalars(U"ae\u0301b"));
  EXPECT_EQ(last(), "secret:ae\u0301b");
  EXPECT_EQ(line(5), "│ •••" + std::string(14, ' ') + "│") << "one bullet per grapheme";
}

TEST_F(Collections, ToggleFlipsByKeysAndClicks) {
  go({press(26, 0)});
  EXPECT_EQ(line(1), "[OFF] Dark mode");
  focus("dark");
  go({key(U' ')});
  EXPECT_EQ(line(1), "[ ON] Dark mode");
  EXPECT_NE(line(23).find("dark on"), std::string::npos);
  go({key(KeyCode(Kind::Enter))});
  EXPECT_EQ(line(1), "[OFF] Dark mode");
  go({press(2, 1), release(2, 1)});
  EXPECT_EQ(line(1), "[ ON] Dark mode");
}

// The palette: 40 x 10 centred (rows 7-16): title 8, prompt 9, separator
// 10, five list rows 11-15.
TEST_F(Collections, PaletteFiltersRunsAndCloses) {
  go({key(KeyCode::character(U'p'), kCtrl)});
  EXPECT_EQ(rt.focused_key(), "palette");
  EXPECT_NE(line(8).find("Command Palette"), std::string::npos) << line(8);
  EXPECT_NE(line(9).find("> Type to search commands"), std::string::npos) << line(9);
  EXPECT_NE(line(11).find("> Show table"), std::string::npos) << line(11);
  EXPECT_NE(line(12).find("  Show files"), std::string::npos) << line(12);
  go(typed_scalars(U"fil"));
  EXPECT_NE(line(9).find("> fil "), std::string::npos) << line(9);
  EXPECT_NE(line(11).find("> Show files"), std::string::npos) << line(11);
  EXPECT_EQ(line(12).find("Show"), std::string::npos) << line(12);
  go(typed_scalars(U"zz"));
  EXPECT_NE(line(11).find("No matching commands"), std::string::npos) << line(11);
  go({key(KeyCode(Kind::Enter))});
  EXPECT_TRUE(rt.state().palette) << "Enter on an empty list does nothing";
  go({key(KeyCode(Kind::Backspace)), key(KeyCode(Kind::Backspace)), key(KeyCode(Kind::Enter))});
  EXPECT_EQ(last(), "run:files");
  EXPECT_FALSE(rt.state().palette);
  EXPECT_EQ(line(0), " Table  [Files]  Input   Toggle");

  // Esc closes the palette, and only then quits the app.
  go({key(KeyCode::character(U'p'), kCtrl)});
  EXPECT_NE(line(8).find("Command Palette"), std::string::npos);
  go({key(KeyCode(Kind::Esc))});
  EXPECT_FALSE(rt.state().palette);
  EXPECT_EQ(line(8).find("Command Palette"), std::string::npos);
  EXPECT_FALSE(rt.exit_reason());
  EXPECT_TRUE(testing::step(rt, {key(KeyCode(Kind::Esc))}).should_quit);
}

TEST_F(Collections, TabsFollowKeysAndTheDrawnGeometry) {
  go();
  ASSERT_EQ(rt.focused_key(), "tabs");
  go({key(KeyCode(Kind::Right))});
  EXPECT_EQ(last(), "tab:files");
  go({key(KeyCode(Kind::End))});
  EXPECT_EQ(line(0), " Table   Files   Input  [Toggle]");
  go({key(KeyCode(Kind::Home))});
  EXPECT_EQ(last(), "tab:table");
  go({key(KeyCode(Kind::Left))});
  EXPECT_EQ(last(), "tab:table") << "no wrap-around, nothing sent";
  // Column 15 lies between " Files " and " Input ": no tab is drawn there.
  const std::size_t seen = rt.state().seen.size();
  go({press(15, 0), release(15, 0)});
  EXPECT_EQ(rt.state().seen.size(), seen);
  go({press(22, 0)});
  EXPECT_EQ(last(), "tab:input");
}

}  // namespace
}  // namespace vantok::tui
