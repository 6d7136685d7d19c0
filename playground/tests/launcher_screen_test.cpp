/*
 * Draws the launcher into in-memory buffers, with no terminal, and checks the resulting text,
 * colours and app state. DrawnScreen pairs a buffer with an app: its draw fills the buffer, and
 * rows, fg, bg and bold read it back. Whole-screen tests compare against the stored screens or
 * look for texts derived from the selection; panel and footer tests skip the app's own draw and
 * call the drawing functions directly. The preview state is moved into an app on construction and
 * moved back on destruction, so the lifetime of one fixture affects what the next one gets.
 * Reading rows before a draw would use a layout that does not yet match the buffer.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/frame_text.hpp"
#include "launcher/catalog.hpp"
#include "launcher/launch_plan.hpp"
#include "launcher/launcher_app.hpp"
#include "launcher/screen.hpp"
#include "vantok/render/buffer.hpp"

namespace vantok::playground::launcher {
namespace {

// Built on first use and then passed from one app to the next, so create runs once per process.
// While an app holds the state, what remains here is the moved-from value.
ScenePreviews& previews() {
  static ScenePreviews shared = ScenePreviews::create();
  return shared;
}

// An app at time 0 with a fixed probe value and the shared preview state.
struct DrawnScreen {
  // Sized from the constructor's arguments; draw and rows take the screen size from this buffer,
  // not from the app.
  render::Buffer buffer;
  LauncherApp app;
  // The app borrows the shared previews and hands them back.
  DrawnScreen(std::uint16_t w, std::uint16_t h, std::uint8_t support = 1)
      : buffer(w, h), app(support, std::move(previews())) {}
  // Without this the next DrawnScreen would start from the moved-from previews. Locals are
  // destroyed in reverse order, so the fixture built first in a scope is the last to write the
  // state back.
  ~DrawnScreen() { previews() = std::move(app.previews); }
  // A copy would have its own destructor run and overwrite the shared previews a second time.
  DrawnScreen(const DrawnScreen&) = delete;
  DrawnScreen& operator=(const DrawnScreen&) = delete;

  // Draws one frame from the app's present state. Call it again after each event or change to app,
  // because the buffer does not follow by itself. The assertion inside returns from draw only: a
  // failure is recorded, but the calling test goes on.
  void draw() {
    // A fresh buffer of the same size keeps cells of the previous frame from passing as part of
    // this one.
    buffer = render::Buffer(buffer.area().width, buffer.area().height);
    render::Chunk chunk(buffer);
    ASSERT_TRUE(app.draw(chunk));
  }
  // Rows as text; the scene inside the preview frame (tested on its own)
  // shows as dots.
  std::vector<std::string> rows() const {
    // The rectangle comes from the app's layout, so masking fits the last size drawn. Panel sets
    // it by hand because it bypasses the app's draw.
    const render::Rect p = app.layout.preview;
    std::vector<std::string> out;
    for (std::uint16_t y = 0; y < buffer.area().height; ++y) {
      std::string row;
      for (std::uint16_t x = 0; x < buffer.area().width; ++x) {
        // Strictly inside the border: with p.x = 0 and p.width = 40, columns 1 to 38 count as
        // scene and 0 and 39 stay as frame. A rectangle of zero width or height masks nothing.
        const bool scene = x > p.x && x + 1 < p.x + p.width && y > p.y && y + 1 < p.y + p.height;
        const render::Cell& cell = buffer.cell(x, y);
        const std::string symbol = cell.content.symbol_text();
        // Masks just the three block glyphs, so a tagline or hint written over the scene stays
        // readable in the rows and can be tested.
        row += scene && (symbol == "▀" || symbol == "█" || symbol == "▄") ? std::string(".") : symbol;
      }
      out.push_back(row);
    }
    return out;
  }
  render::Rgb fg(std::uint16_t x, std::uint16_t y) const { return rgb(buffer.cell(x, y).content.style.foreground()); }
  render::Rgb bg(std::uint16_t x, std::uint16_t y) const { return rgb(buffer.cell(x, y).content.style.background()); }
  bool bold(std::uint16_t x, std::uint16_t y) const {
    const auto& attr = buffer.cell(x, y).content.style.attr;
    return attr && attr->has(render::Attribute::Bold);
  }
  // An absent colour, or one that is not RGB, reads as a default Rgb instead of failing here; the
  // comparison in the test then has to tell it apart.
  static render::Rgb rgb(std::optional<render::Color> c) {
    if (!c || !c->is_rgb()) return {};
    return c->rgb_value();
  }
};

// Support 1 (no raster graphics), time 0, card 0 selected, tour on.
const std::vector<std::string> kScreen100x30{
    R"( ▀▀▀▀▀▀▀▀  VANTOK PLAYGROUND                                                          ✦ AUTO-TOUR   )",
    R"( ▀▀▀▀▀▀▀▀  ● Terminal UI, 3D & Overlay · Unicode mode                               $ vantok voxel  )",
    R"(────────────────────────────────────────────────────────────────────────────────────────────────────)",
    R"(  EXPERIENCES                 1/8  ╭─ ▣ Voxel Sandbox · Daylight Meadow ────────────────── ● ○ ○ ─╮ )",
    R"(  ───────────────────────────────  │..............................................................│ )",
    R"( ▌ 1 ▣ Voxel Sandbox            ▸  │..............................................................│ )",
    R"( ▌    ◂ Daylight Meadow ▸          │..............................................................│ )",
    R"( │ 2 ◈ Clockwork        3D Spring  │..............................................................│ )",
    R"( │   132-part kinetic creatures    │..............................................................│ )",
    R"( │ 3 ⊞ Nimbra Desk    Desktop TUI  │..............................................................│ )",
    R"( │   Floating windows & TUI FX     │..............................................................│ )",
    R"( │ 4 ▤ Shell HUD        POSIX pty  │..............................................................│ )",
    R"( │   Files, tasks & live timer     │..............................................................│ )",
    R"( │ 5 ◆ Wavelorn Pet   Kitty/Sixel  │..............................................................│ )",
    R"( │   Needs Kitty or Sixel termi…   │..............................................................│ )",
    R"( │ 6 ƒ Function Plot… Kitty/Sixel  │..............................................................│ )",
    R"( │   Needs Kitty or Sixel termi…   │..............................................................│ )",
    R"( │ 7 ◎ Jellyfish        HalfBlock  │..............................................................│ )",
    R"( │   Bioluminescent deep-sea dr…   │..............................................................│ )",
    R"( │ 8 ✦ Terminal Doct… Diagnostics  │..............................................................│ )",
    R"( │   Probe Kitty, Sixel & backe…   │..............................................................│ )",
    R"(                                   │..............................................................│ )",
    R"(                                   │..............................................................│ )",
    R"(                                   │..............................................................│ )",
    R"(                                   │..............................................................│ )",
    R"(                                   │..............................................................│ )",
    R"(                                   │..............................................................│ )",
    R"(                                   │................................... Space flyover jump & sky .│ )",
    R"(   ↵ Enter  Launch Voxel Sandbox   ╰──────────────────────────────────────────────── ✦ NEXT 6.5s ─╯ )",
    R"(  ↑↓  Move ·  Enter  Launch ·  Space  Interact ·  ←→  Variant ·  a  Pause Tour ·  1-8  Jump         )",
};
// At this width the card list becomes a single row of tabs, with a heavy underline below the
// selected one. Both screens agree on 6.5 s left, since the tour timer starts at 0.
const std::vector<std::string> kScreen60x12{
    R"( ▀▀▀▀  VANTOK PLAYGROUND                      ✦ AUTO-TOUR   )",
    R"( ▀▀▀▀   $ vantok voxel                                      )",
    R"(    1 ▣ Voxel     2 ◈   3 ⊞   4 ▤   5 ◆   6 ƒ   7 ◎   8 ✦   )",
    R"( ━━━━━━━━━━━━━━━─────────────────────────────────────────── )",
    R"( ╭─ ▣ Voxel Sandbox · Daylight Meadow ──────────── ● ○ ○ ─╮ )",
    R"( │........................................................│ )",
    R"( │........................................................│ )",
    R"( │........................................................│ )",
    R"( │........................................................│ )",
    R"( │........................................................│ )",
    R"( ╰────────────────────────────────────────── ✦ NEXT 6.5s ─╯ )",
    R"(  ↑↓  Switch ·  ↵  Launch ·  Space  Act ·  a  Tour          )",
};
// The smallest full layout tested: the tab underline is gone, the frame touches both edges, the
// variant name is cut with an ellipsis and the footer has lost its tour entry.
const std::vector<std::string> kScreen40x8{
    R"(VANTOK PLAYGROUND               ✦ TOUR  )",
    R"( $ vantok voxel                         )",
    R"( 1 ▣ Voxel  2 ◈ 3 ⊞ 4 ▤ 5 ◆ 6 ƒ 7 ◎ 8 ✦ )",
    R"(╭─ ▣ Voxel Sandbox · Dayligh… ─ ● ○ ○ ─╮)",
    R"(│......................................│)",
    R"(│......................................│)",
    R"(╰──────────────────────── ✦ NEXT 6.5s ─╯)",
    R"( ↑↓  Switch ·  ↵  Launch ·  Space  Act  )",
};

// Compares complete rows, trailing spaces included, so a shift of one column anywhere outside the
// masked scene fails. The stored screens must be edited whenever a label, a width or the catalogue
// changes.
TEST(LauncherScreen, RowsAtThreeSizes) {
  struct Case {
    std::uint16_t w, h;
    // A reference, which is fine because the stored screens live as long as the program.
    const std::vector<std::string>& rows;
  };
  for (const Case& c : {Case{100, 30, kScreen100x30}, Case{60, 12, kScreen60x12}, Case{40, 8, kScreen40x8}}) {
    DrawnScreen s(c.w, c.h);
    s.draw();
    const std::vector<std::string> rows = s.rows();
    // Must stop here on a mismatch, since the loop below indexes both vectors by the same row.
    ASSERT_EQ(rows.size(), c.rows.size());
    for (std::size_t y = 0; y < rows.size(); ++y) EXPECT_EQ(rows[y], c.rows[y]) << c.w << "x" << c.h << " row " << y;
    // Drawing also stores the screen's height in the app.
    EXPECT_EQ(s.app.viewport_rows, c.h);
  }
}

// Every text the screen derives from the selected card and its variant, read
// back from a drawn 100×30 screen: the heading's counter, the preview's title,
// the selected card's variant pill, the launch row and the header's command.
void expect_texts_name_the_selection(const DrawnScreen& s) {
  // Zero-based, while the heading counts from one: selected 2 must show as " 3/8  ".
  const std::uint8_t k = s.app.selected;
  const std::uint64_t v = s.app.cards[k].variant;
  const Card& card = catalog_entry(k);
  const std::string_view variant = variant_name(k, v);
  std::string frame;
  // The newline after each row keeps a text from matching across the end of one row and the start
  // of the next.
  for (const std::string& row : s.rows()) frame += row + "\n";
  // The spaces and frame pieces around each value are part of the match, so a name cut short, or
  // one that merely begins with the expected name, is not accepted. This needs a screen wide
  // enough to show the names in full.
  for (const std::string& text : {fmt::format(" {}/8  ", k + 1), fmt::format("╭─ {} {} · {} ─", card.icon, card.title, variant),
                                  fmt::format(" ◂ {} ▸ ", variant), fmt::format("Launch {} ", card.title),
                                  fmt::format("$ {} ", launch_plan(k, v).command_line)}) {
    EXPECT_NE(frame.find(text), std::string::npos) << "card " << int(k) << " variant " << v << ": no \"" << text << "\" in\n"
                                                    << frame;
  }
}

// Each key of a pair moves the selection or the variant one way and its
// partner brings it, and the drawn screen, back, from either side of the
// start: a middle variant of the third card, with the tour paused. At each
// step the texts naming the selection follow it.
TEST(LauncherScreen, PairedKeysMoveOppositeWaysAndBack) {
  using render::KeyCode;
  const auto press = [](KeyCode code, std::uint8_t modifiers = 0) -> render::Event {
    return render::KeyEvent{code, render::KeyModifiers{modifiers}, render::KeyEventKind::Press, {}};
  };
  // Cell (10, 10) lies on the second row of the third card in the 100×30 layout, the card the test
  // starts from.
  const auto wheel = [](render::MouseEventKind kind) -> render::Event {
    return render::MouseEvent{kind, render::MouseButton::Left, 10, 10, {}};
  };
  struct Pair {
    const char* name;
    render::Event forth, back;
  };
  const Pair pairs[] = {
      {"↓ and ↑", press(KeyCode::Kind::Down), press(KeyCode::Kind::Up)},
      {"j and k", press(KeyCode::character('j')), press(KeyCode::character('k'))},
      {"Tab and Shift+Tab", press(KeyCode::Kind::Tab), press(KeyCode::Kind::Tab, render::KeyModifiers::SHIFT)},
      {"wheel down and up", wheel(render::MouseEventKind::ScrollDown), wheel(render::MouseEventKind::ScrollUp)},
      {"→ and ←", press(KeyCode::Kind::Right), press(KeyCode::Kind::Left)},
      {"l and h", press(KeyCode::character('l')), press(KeyCode::character('h'))},
  };
  for (const Pair& p : pairs) {
    // Running each pair in both orders checks the step to either side of the start; a start at the
    // end of a range would bring in what happens at that end.
    for (const bool forth_first : {true, false}) {
      SCOPED_TRACE(fmt::format("{}, {} first", p.name, forth_first ? "forth" : "back"));
      // A new app for each order, so that selection, variant and tour state do not carry over.
      DrawnScreen s(100, 30);
      // The first draw lays the screen out for 100×30 before any event arrives.
      s.draw();
      // The digit selects card index 2 and Right steps its variant from 0 to 1, giving the (2, 1)
      // asserted below.
      const std::vector<render::Event> to_start{press(KeyCode::character('3')), press(KeyCode::Kind::Right)};
      ASSERT_TRUE(s.app.dispatch_event(to_start));
      // Captures the screen by reference, so each call reads the app's current state.
      const auto at = [&] { return std::pair(s.app.selected, s.app.cards[s.app.selected].variant); };
      ASSERT_EQ(at(), std::pair(std::uint8_t{2}, std::uint64_t{1}));
      s.draw();
      expect_texts_name_the_selection(s);
      const std::vector<std::string> start = s.rows();
      ASSERT_TRUE(s.app.dispatch_event(std::vector{forth_first ? p.forth : p.back}));
      // Without this check a key that did nothing would pass the return test below.
      EXPECT_NE(at(), std::pair(std::uint8_t{2}, std::uint64_t{1}));
      s.draw();
      EXPECT_NE(s.rows(), start);
      expect_texts_name_the_selection(s);
      ASSERT_TRUE(s.app.dispatch_event(std::vector{forth_first ? p.back : p.forth}));
      EXPECT_EQ(at(), std::pair(std::uint8_t{2}, std::uint64_t{1}));
      s.draw();
      // Works on text with the scene masked, so it holds whatever picture the preview shows.
      EXPECT_EQ(s.rows(), start);
    }
  }
}

TEST(LauncherScreen, ColoursAt100x30) {
  DrawnScreen s(100, 30);
  s.draw();
  using render::Rgb;
  // The three background samples are taken at blank cells, away from any label.
  EXPECT_EQ(s.bg(50, 0), (Rgb{13, 18, 30})) << "header band";
  EXPECT_EQ(s.bg(20, 22), (Rgb{9, 12, 20})) << "screen";
  EXPECT_EQ(s.bg(99, 29), (Rgb{11, 15, 25})) << "footer";
  EXPECT_EQ(s.fg(3, 5), (Rgb{116, 226, 134})) << "selected digit in the voxel accent";
  EXPECT_TRUE(s.bold(3, 5));
  // Cards start at column 1: digit at 3, icon at 5, title at 7, second row at 5.
  EXPECT_EQ(s.fg(7, 9), (Rgb{194, 206, 226})) << "idle title";
  EXPECT_EQ(s.fg(7, 13), (Rgb{112, 127, 155})) << "title of a card that needs raster graphics";
  EXPECT_EQ(s.fg(5, 14), (Rgb{150, 122, 98})) << "warning line";
  EXPECT_EQ(s.fg(5, 8), (Rgb{112, 127, 155})) << "description";
  // Badges are right-aligned to column 32: "Kitty/Sixel" has 11 letters and starts at 22, "3D
  // Spring" has 9 and starts at 24.
  EXPECT_EQ(s.fg(22, 13), (Rgb{198, 138, 92})) << "warning badge, ending at x + w - 2";
  EXPECT_EQ(s.fg(24, 7), (Rgb{74, 88, 116})) << "plain badge";
  EXPECT_EQ(s.fg(2, 3), (Rgb{74, 88, 116})) << "heading";
  EXPECT_TRUE(s.bold(2, 3));
}

// The fixture's default support of 1 gives the warning text and colour; the other three values
// must give the fifth card its ordinary description on row 14 and the plain badge colour on row
// 13.
TEST(LauncherScreen, WarningsOnlyWithoutRasterGraphics) {
  for (std::uint8_t support : {0, 2, 3}) {
    DrawnScreen s(100, 30, support);
    s.draw();
    EXPECT_NE(s.rows()[14].find("│   Interactive shell whale pet "), std::string::npos) << int(support);
    EXPECT_EQ(s.fg(22, 13), (render::Rgb{74, 88, 116})) << int(support);
  }
}

TEST(LauncherScreen, TinyScreensShowOnlyTheName) {
  // Either dimension alone is enough: the first size is tall but too narrow, the second wide but
  // too short.
  for (auto [w, h] : {std::pair{9, 30}, std::pair{80, 3}}) {
    DrawnScreen s(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
    s.draw();
    EXPECT_EQ(s.rows()[0].substr(0, 6), "vantok");
    // A default layout means that no areas of the normal screen were laid out.
    EXPECT_EQ(s.app.layout, LauncherLayout{});
    EXPECT_TRUE(s.bold(0, 0));
  }
}

TEST(LauncherScreen, FooterWidths) {
  struct Case {
    std::uint16_t w;
    const char* text;
  };
  const Case cases[]{
      // From column 1 the fourth entry would end past column 49.
      {50, "  ↑↓  Switch ·  ↵  Launch ·  Space  Act           "},
      {49, " ↑↓  Switch ·  ↵  Launch ·  Space  Act ·  a  Tour"},
  };
  for (const Case& c : cases) {
    DrawnScreen s(c.w, 1);
    render::Chunk chunk(s.buffer);
    draw_footer(chunk, s.app, pack_rgb(116, 226, 134));
    // Takes the row as c.w cells in sequence from the first; the accent passed above does not
    // matter, as only text is compared.
    EXPECT_EQ(row_text(std::span(&s.buffer.cell(0, 0), c.w)), c.text) << c.w;
  }
}

// The panel alone in a buffer one row taller than it.
struct Panel {
  DrawnScreen s;
  // The buffer is exactly w by h. The tests below pass draw a rectangle that covers all of it.
  Panel(std::uint16_t w, std::uint16_t h) : s(w, h) {}
  // Draws over whatever the buffer already holds, unlike DrawnScreen::draw. It returns a value, so
  // it has to use EXPECT: a fatal assertion needs a void function.
  std::vector<std::string> draw(const render::Rect& rect) {
    s.app.layout.preview = rect;
    render::Chunk chunk(s.buffer);
    EXPECT_TRUE(draw_preview_panel(s.app, rect, KIND_ACCENTS[0], chunk));
    return s.rows();
  }
};

TEST(LauncherPreviewPanel, DotsLabelsAndCountdown) {
  {
    // The 26 columns are a space, the 15 of icon and title, 3 for the separator, 6 for the cut
    // name and a closing space.
    Panel p(31, 8);
    // No dots: avail 26, the variant name cut to 6 columns.
    EXPECT_EQ(p.draw({0, 0, 31, 8})[0], "╭─ ▣ Voxel Sandbox · Dayli… ──╮");
  }
  {
    // One column more makes room for the dots, whose 7 columns come out of the title: 32 - 5 - 7 =
    // 20. Icon, title and spaces use 17, and the 3 left would hold just the separator.
    Panel p(32, 8);
    // Dots leave avail 20: no room for the variant name.
    EXPECT_EQ(p.draw({0, 0, 32, 8})[0], "╭─ ▣ Voxel Sandbox ──── ● ○ ○ ─╮");
  }
  {
    Panel p(27, 8);
    // The timer counts up, so 2.0 means two of the 6.5 seconds have passed. At this width the
    // label is dropped and the bar gets all 25 cells between the corners.
    p.s.app.tour_timer = 2.0;
    const std::string bottom = p.draw({0, 0, 27, 8})[7];
    EXPECT_EQ(bottom.find("NEXT"), std::string::npos);
    // round(25 · 2 / 6.5) = 8 cells, the last one the thin head.
    EXPECT_EQ(bottom, "╰━━━━━━━╸─────────────────╯");
  }
  {
    Panel p(60, 8);
    p.s.app.tour_timer = 2.0;
    // n = 58, label 13 wide, bar 44: round(44 · 2 / 6.5) = 14 cells.
    EXPECT_EQ(p.draw({0, 0, 60, 8})[7], "╰━━━━━━━━━━━━━╸────────────────────────────── ✦ NEXT 4.5s ─╯");
  }
  {
    Panel p(60, 8);
    // With the tour off the label names the key instead of a countdown, and the bar shows no
    // progress.
    p.s.app.tour_on = false;
    EXPECT_EQ(p.draw({0, 0, 60, 8})[7], "╰────────────────────────────────────────── [a] AUTO-TOUR ─╯");
  }
}

TEST(LauncherPreviewPanel, TaglineAndHintNeedSixInnerRows) {
  for (auto [h, shown] : {std::pair{7, false}, std::pair{8, true}}) {
    // 80 wide: room for the HUD's idle tagline and its hint side by side.
    Panel p(80, static_cast<std::uint16_t>(h));
    p.s.app.selected = 3;
    const std::vector<std::string> rows = p.draw({0, 0, 80, static_cast<std::uint16_t>(h)});
    // Row h - 1 is the bottom border, so h - 2 is the last row inside it. Height 7 leaves 5 inner
    // rows and height 8 leaves 6, the two sides of the limit.
    const std::string& last_inner = rows[static_cast<std::size_t>(h) - 2];
    EXPECT_EQ(last_inner.find("Draggable tree") != std::string::npos, shown) << last_inner;
    EXPECT_EQ(last_inner.find("Space run command & tab") != std::string::npos, shown) << last_inner;
  }
  // 60 wide: the hint would run into the tagline and is left out.
  Panel narrow(60, 8);
  narrow.s.app.selected = 3;
  const std::string last = narrow.draw({0, 0, 60, 8})[6];
  EXPECT_NE(last.find("Draggable tree"), std::string::npos);
  EXPECT_EQ(last.find("run command"), std::string::npos);
  Panel small(5, 2);
  // Two rows are all border, with no inner area to draw in, and the call must still succeed.
  // Dereferencing the unique_ptr gives an lvalue chunk that lives until the statement ends.
  EXPECT_TRUE(draw_preview_panel(small.s.app, {0, 0, 5, 2}, KIND_ACCENTS[0], *std::make_unique<render::Chunk>(small.s.buffer)));
}

TEST(LauncherPreviewPanel, TransitionEndsShowEachScene) {
  Panel p(40, 10);
  const render::Rect rect{0, 0, 40, 10};
  p.s.app.selected = 6;
  const std::vector<std::string> jelly = p.draw(rect);
  // Copies the cells, because the next draw writes into the same buffer.
  const auto cells = [&] { return std::vector<render::Cell>(p.s.buffer.cells().begin(), p.s.buffer.cells().end()); };
  const auto jelly_cells = cells();
  // Progress 0 going from card 6 to card 1. The app's time is not advanced between the draws, so
  // the old scene can be compared cell by cell, colours included.
  p.s.app.transition = SelectionTransition{0.0f, 6, 1};
  p.s.app.selected = 1;
  p.draw(rect);
  const auto start = cells();
  // With progress 0 the inner area equals the jellyfish scene.
  // The last inner row holds the card's own hint.
  for (std::uint16_t y = 1; y < 8; ++y) {
    for (std::uint16_t x = 1; x < 39; ++x) {
      // Cells are stored row by row, 40 to a row. A fatal assertion stops at the first difference
      // instead of reporting up to 266 of them.
      ASSERT_EQ(start[y * 40 + x], jelly_cells[y * 40 + x]) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace vantok::playground::launcher
