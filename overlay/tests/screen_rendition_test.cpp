// Every rendition a cell can carry comes back in a repaint: a table of SGR
// and OSC 8 inputs, one a row, fed to a mirror and repainted; the repaint
// and the inputs themselves, each fed to an independent VT screen and to
// tmux, must give the same cells. Links neither of them keeps are checked
// in the repaint's bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "screen/screen.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/tmux_server.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;
using test_support::TmuxServer;
using test_support::VtScreen;

constexpr std::uint16_t kRenditionColumns = 24;

struct RenditionCase {
  const char* name;
  std::string bytes;
  // The VT screen reads it as the terminals do: it knows neither SGR 6 nor
  // the underline colour, and reads "58;5;n" as blink.
  bool vt = true;
};

// Each case writes "a", text in the rendition under test, and "z" in the
// rendition the case leaves.
const std::vector<RenditionCase>& rendition_cases() {
  static const std::vector<RenditionCase> table = {
      {"blink", "a\x1b[5mblink\x1b[25mz"},
      {"rapid blink", "a\x1b[6mrapid\x1b[25mz", false},
      {"conceal", "a\x1b[8msecret\x1b[28mz"},
      {"strike", "a\x1b[9mstruck\x1b[29mz"},
      {"double by 21", "a\x1b[21mdouble\x1b[24mz"},
      {"double by 4:2", "a\x1b[4:2mdouble\x1b[4:0mz"},
      {"curly", "a\x1b[4:3mcurly\x1b[24mz"},
      {"dotted", "a\x1b[4:4mdotted\x1b[24mz"},
      {"dashed", "a\x1b[4:5mdashed\x1b[24mz"},
      {"4 after a style is single", "a\x1b[4:3mc\x1b[4ms\x1b[24mz"},
      {"24 ends a style", "a\x1b[4:3mc\x1b[24;4ms\x1b[mz"},
      {"underline colour rgb", "a\x1b[4;58:2::10:20:30mrgb\x1b[59mz"},
      {"underline colour rgb no space id", "a\x1b[4;58:2:10:20:30mrgb\x1b[59mz"},
      {"underline colour indexed ;", "a\x1b[4:3;58;5;99mix\x1b[59mz", false},
      {"underline colour indexed :", "a\x1b[4;58:5:7mix\x1b[0mz"},
      {"underline colour without underline", "a\x1b[58;5;3mno\x1b[4mu\x1b[mz", false},
      {"overline", "a\x1b[53mover\x1b[55mz"},
      // More than one SGR of some terminals holds, written back in two.
      {"everything", "a\x1b[1;3;4:3;5;7;8;9;53m\x1b[38;5;1;48;2;1;2;3;58:2::9:8:7mall\x1b[mz"},
      {"reset ends all", "a\x1b[5;8;9;21;53;58:5:1mx\x1b[0mz"},
      {"wide in a style", "a\x1b[4:3;58:5:2;9m\u4E00\x1b[mz"},
  };
  return table;
}

// The table, case k on row k + 1, and a last row to tell when it is drawn.
std::string rendition_screen() {
  std::string out;
  for (std::size_t k = 0; k < rendition_cases().size(); ++k) {
    out += fmt::format("\x1b[{};1H{}\x1b[0m", k + 1, rendition_cases()[k].bytes);
  }
  return out + fmt::format("\x1b[{};1Hdone", rendition_cases().size() + 1);
}

std::uint16_t rendition_rows() { return static_cast<std::uint16_t>(rendition_cases().size() + 1); }

std::string repaint_of(std::string_view bytes, std::uint16_t rows, std::uint16_t columns) {
  auto mirror = ScreenMirror::new_restore(rows, columns, 1, 1);
  EXPECT_TRUE(mirror.has_value());
  mirror->feed(bytes);
  std::string out;
  ScreenMirror::repaint_area(render::Rect{0, 0, columns, rows}, columns, rows, &*mirror, out);
  return out;
}

std::string rendition_of(const VTermScreenCell& c) {
  return fmt::format("'{}' b{} u{} i{} k{} r{} s{} fg{} bg{}", VtScreen::text_of(c), c.attrs.bold + 0,
                     c.attrs.underline + 0, c.attrs.italic + 0, c.attrs.blink + 0, c.attrs.reverse + 0,
                     c.attrs.strike + 0, VTERM_COLOR_IS_DEFAULT_FG(&c.fg) ? -1 : c.fg.indexed.idx,
                     VTERM_COLOR_IS_DEFAULT_BG(&c.bg) ? -1 : c.bg.rgb.blue);
}

TEST(ScreenRendition, RepaintGivesTheVtScreenTheSameCells) {
  const std::string bytes = rendition_screen();
  const std::string repaint = repaint_of(bytes, rendition_rows(), kRenditionColumns);
  VtScreen direct(rendition_rows(), kRenditionColumns);
  VtScreen repainted(rendition_rows(), kRenditionColumns);
  direct.feed(bytes);
  repainted.feed(repaint);
  for (int y = 0; y + 1 < rendition_rows(); ++y) {
    if (!rendition_cases()[static_cast<std::size_t>(y)].vt) continue;
    for (int x = 0; x < kRenditionColumns; ++x) {
      const std::string want = rendition_of(direct.cell(y, x));
      const std::string got = rendition_of(repainted.cell(y, x));
      EXPECT_EQ(got, want) << rendition_cases()[static_cast<std::size_t>(y)].name << " at column " << x;
    }
  }
}

// tmux keeps conceal, overline, every underline style and the underline
// colour, which the VT screen does not model.
TEST(ScreenRendition, RepaintGivesTmuxTheSameCells) {
  if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  const std::string bytes = rendition_screen();
  const auto dir = std::filesystem::temp_directory_path() / fmt::format("vantok-rendition-{}", getpid());
  std::filesystem::create_directories(dir);
  auto captured = [&](const std::string& name, const std::string& content) {
    const auto file = dir / name;
    std::ofstream(file, std::ios::binary) << content;
    TmuxServer tmux;
    tmux.start("cat " + file.string() + "; sleep infinity", kRenditionColumns, rendition_rows());
    EXPECT_TRUE(tmux.wait_for("done")) << tmux.screen();
    return test_support::lines_of(tmux.styled_screen());
  };
  const auto direct = captured("direct", bytes);
  const auto repainted = captured("repainted", repaint_of(bytes, rendition_rows(), kRenditionColumns));
  std::filesystem::remove_all(dir);
  ASSERT_EQ(direct.size(), repainted.size());
  for (std::size_t y = 0; y < rendition_cases().size(); ++y) {
    EXPECT_EQ(escape_debug(repainted[y]), escape_debug(direct[y])) << rendition_cases()[y].name;
  }
}

// Neither keeps OSC 8 links: the repaint opens each link where its cells
// begin, with the parameters it came with, and closes it after them.
TEST(ScreenRendition, RepaintWritesLinksBack) {
  struct LinkCase {
    const char* name;
    std::string fed;
    std::string row;  // the repaint of row 1 after its erase
  };
  const std::string open = "\x1b]8;;http://e.x/\x1b\\";
  const std::string close = "\x1b]8;;\x1b\\";
  const LinkCase table[] = {
      {"ESC \\ ends it", "a\x1b]8;;http://e.x/\x1b\\link\x1b]8;;\x1b\\z",
       "\x1b[0ma\x1b[0m" + open + "link\x1b[0m" + close + "z"},
      {"BEL ends it", "a\x1b]8;;http://e.x/\alink\x1b]8;;\az", "\x1b[0ma\x1b[0m" + open + "link\x1b[0m" + close + "z"},
      {"C1 ST ends it", "a\x1b]8;;http://e.x/\x9clink\x1b]8;;\x9cz",
       "\x1b[0ma\x1b[0m" + open + "link\x1b[0m" + close + "z"},
      {"parameters kept", "\x1b]8;id=7:k=v;http://e.x/\x1b\\ab",
       "\x1b[0m\x1b]8;id=7:k=v;http://e.x/\x1b\\ab\x1b[0m" + close},
      {"outlives SGR 0, styled", "\x1b[1m\x1b]8;;http://e.x/\x1b\\b\x1b[0mp\x1b]8;;\x1b\\",
       "\x1b[0;1m" + open + "b\x1b[0mp\x1b[0m" + close},
      {"two links side by side", "\x1b]8;;http://e.x/\x1b\\a\x1b]8;;http://f.x/\x1b\\b\x1b]8;;\x1b\\",
       "\x1b[0m" + open + "a\x1b[0m\x1b]8;;http://f.x/\x1b\\b\x1b[0m" + close},
      {"a linked space", "\x1b]8;;http://e.x/\x1b\\ \x1b]8;;\x1b\\", "\x1b[0m" + open + " \x1b[0m" + close},
      {"no ';': ignored", "\x1b]8;http://e.x/\x1b\\a", "\x1b[0ma"},
      {"a control inside ends it", "\x1b]8;;http://e.x/\x1b\\a\x1b]8;;http://\x01/\x1b\\b",
       "\x1b[0m" + open + "a\x1b[0m" + close + "b"},
      {"too long ends it", "\x1b]8;;http://e.x/\x1b\\a\x1b]8;;" + std::string(3000, 'u') + "\x1b\\b",
       "\x1b[0m" + open + "a\x1b[0m" + close + "b"},
      {"RIS ends it", "\x1b]8;;http://e.x/\x1b\\\x1b" "cb", "\x1b[0mb"},
  };
  for (const auto& c : table) {
    const std::string out = repaint_of(c.fed, 1, 10);
    EXPECT_EQ(escape_debug(out), escape_debug("\x1b[0m\x1b[1;1H\x1b[10X\x1b[1;1H" + c.row)) << c.name;
  }
}

TEST(ScreenRendition, DumpWritesLinksBackAndTheCursorsLink) {
  screen::Screen s(2, 8, 0);
  s.feed("\x1b]8;;http://e.x/\x1b\\ab\r\n\x1b[4:3mc");
  std::string out;
  s.dump_row(0, out);
  EXPECT_EQ(escape_debug(out), escape_debug("\x1b[0m\x1b]8;;http://e.x/\x1b\\ab\x1b[0m\x1b]8;;\x1b\\"));
  out.clear();
  s.dump_attributes(out);
  // The child goes on writing inside its link.
  EXPECT_EQ(escape_debug(out), escape_debug("\x1b[m\x1b[0;4:3m\x1b]8;;http://e.x/\x1b\\"));
}

// Bytes fed without disturbing the child may name links enough to recycle
// the id of the child's own: it goes on in its link and style.
TEST(ScreenRendition, FeedPreservingStateKeepsTheChildsLink) {
  auto mirror = ScreenMirror::new_restore(2, 10, 1, 1);
  ASSERT_TRUE(mirror.has_value());
  mirror->feed("\x1b]8;;http://child/\x1b\\\x1b[4:3m");
  std::string overlay;
  for (std::size_t i = 0; i < 2 * screen::Decorations::kCapacity; ++i) {
    overlay += fmt::format("\x1b]8;;http://o/{}\x1b\\o", i);
  }
  mirror->feed_preserving_state(overlay + "\x1b]8;;\x1b\\\x1b[m");
  mirror->feed("c");
  std::string out;
  ScreenMirror::repaint_row(&*mirror, 1, 1, 1, out);
  EXPECT_EQ(escape_debug(out), escape_debug("\x1b[1;1H\x1b[1X\x1b[1;1H\x1b[0;4:3m\x1b]8;;http://child/\x1b\\c\x1b[0m"
                                            "\x1b]8;;\x1b\\"));
}

// A child can name any number of distinct links: the table stays bounded,
// links no cell shows any more make room, and a screen full of distinct
// links keeps the ones that fit and drops the link, not the underline, of
// the rest.
TEST(ScreenRendition, DistinctLinksStayBounded) {
  screen::Screen scrolled(3, 20, 0);
  for (int i = 0; i < 3 * static_cast<int>(screen::Decorations::kCapacity); ++i) {
    scrolled.feed(fmt::format("\x1b]8;;http://e.x/{}\x1b\\L\x1b]8;;\x1b\\\r\n", i));
  }
  EXPECT_LT(scrolled.decoration_count(), screen::Decorations::kCapacity);
  std::string out;
  scrolled.dump_row(1, out);
  EXPECT_NE(out.find(fmt::format("http://e.x/{}\x1b\\", 3 * screen::Decorations::kCapacity - 1)), std::string::npos)
      << escape_debug(out);

  screen::Screen full(100, 100, 0);
  full.feed("\x1b[4:3m");
  for (int i = 0; i < 100 * 100; ++i) full.feed(fmt::format("\x1b]8;;http://e.x/{}\x1b\\L", i));
  EXPECT_LT(full.decoration_count(), screen::Decorations::kCapacity);
  out.clear();
  full.dump_row(0, out);
  EXPECT_NE(out.find("\x1b[0;4:3m\x1b]8;;http://e.x/0\x1b\\L"), std::string::npos) << escape_debug(out.substr(0, 80));
  out.clear();
  full.dump_row(99, out);
  EXPECT_EQ(out.find("\x1b]8;;http"), std::string::npos) << escape_debug(out.substr(0, 80));
  EXPECT_TRUE(out.starts_with("\x1b[0;4:3mL")) << escape_debug(out.substr(0, 80));
}

}  // namespace
}  // namespace vantok::overlay
