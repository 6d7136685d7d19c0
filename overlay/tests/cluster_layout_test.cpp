// The mirror lays emoji clusters out as the terminal it mirrors does: each
// terminal's measured widths (the advance over each probe sample, taken from
// xterm 379, kitty 0.26.5 and tmux 3.3a) put the text after a cluster where
// that terminal put it, and a sequence the terminal draws in several cells
// takes several cells.

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/overlay/resize_reading.hpp"
#include "vantok/overlay/screen_mirror.hpp"
#include "vantok/render/cluster_widths.hpp"

namespace vantok::overlay {
namespace {

using render::ClusterKind;
using render::ClusterWidths;

template <std::size_t N>
ClusterWidths measured(const std::uint8_t (&advance)[N]) {
  static_assert(N == render::kClusterKinds, "each cluster kind needs the terminal's advance");
  ClusterWidths w;
  for (std::size_t k = 0; k < N; ++k) w.advance[k] = advance[k];
  return w;
}

// In the order of ClusterKind: emoji selector, text selector, modifier,
// joiner, keycap, flag pair, jamo.
const ClusterWidths kXterm = measured({1, 2, 4, 6, 1, 2, 2});
const ClusterWidths kKitty = measured({2, 1, 2, 6, 2, 2, 3});
const ClusterWidths kTmux = measured({1, 2, 4, 2, 1, 2, 2});

// The texts of the cells from column 0 up to the bar that follows the sample
// ("" for the second half of a wide cell).
std::vector<std::string> cells_before_bar(const ScreenMirror& m) {
  std::vector<std::string> texts;
  for (std::uint16_t x = 0; x < m.columns(); ++x) {
    const auto cell = m.cell(0, x);
    if (!cell || cell->text == "|") break;
    texts.push_back(cell->continuation ? "" : cell->text);
  }
  return texts;
}

TEST(ClusterLayout, EachTerminalsWidthsPlaceTheTextAfterTheCluster) {
  const std::string heart = "\u2764\uFE0F", watch = "\u231A\uFE0E", thumb = "\U0001F44D", tone = "\U0001F3FD";
  const std::string man = "\U0001F468", woman = "\U0001F469", girl = "\U0001F467", zwj = "\u200D";
  const std::string keycap = "1\uFE0F\u20E3", flag = "\U0001F1EB\U0001F1F7", jamo = "\u1100\u1161";
  struct Case {
    const char* terminal;
    ClusterWidths widths;
    ClusterKind kind;
    std::vector<std::string> cells;
  } cases[] = {
      {"xterm", kXterm, ClusterKind::EmojiSelector, {heart}},
      {"xterm", kXterm, ClusterKind::TextSelector, {watch, ""}},
      {"xterm", kXterm, ClusterKind::Modifier, {thumb, "", tone, ""}},
      {"xterm", kXterm, ClusterKind::Joiner, {man + zwj, "", woman + zwj, "", girl, ""}},
      {"xterm", kXterm, ClusterKind::Keycap, {keycap}},
      {"xterm", kXterm, ClusterKind::FlagPair, {flag, ""}},
      {"kitty", kKitty, ClusterKind::EmojiSelector, {heart, ""}},
      {"kitty", kKitty, ClusterKind::TextSelector, {watch}},
      {"kitty", kKitty, ClusterKind::Modifier, {thumb + tone, ""}},
      {"kitty", kKitty, ClusterKind::Joiner, {man + zwj, "", woman + zwj, "", girl, ""}},
      {"kitty", kKitty, ClusterKind::Keycap, {keycap, ""}},
      {"kitty", kKitty, ClusterKind::FlagPair, {flag, ""}},
      {"tmux", kTmux, ClusterKind::EmojiSelector, {heart}},
      {"tmux", kTmux, ClusterKind::TextSelector, {watch, ""}},
      {"tmux", kTmux, ClusterKind::Modifier, {thumb, "", tone, ""}},
      {"tmux", kTmux, ClusterKind::Joiner, {man + zwj + woman + zwj + girl, ""}},
      {"tmux", kTmux, ClusterKind::Keycap, {keycap}},
      {"tmux", kTmux, ClusterKind::FlagPair, {flag, ""}},
      {"xterm", kXterm, ClusterKind::Jamo, {jamo, ""}},
      {"kitty", kKitty, ClusterKind::Jamo, {"\u1100", "", "\u1161"}},
      {"tmux", kTmux, ClusterKind::Jamo, {jamo, ""}},
      // A terminal that draws each half of a flag on its own.
      {"split flags", measured({2, 1, 2, 2, 2, 4, 2}), ClusterKind::FlagPair, {"\U0001F1EB", "", "\U0001F1F7", ""}},
      // Unmeasured: one cell per cluster, as wide as the text rules say.
      {"unmeasured", {}, ClusterKind::EmojiSelector, {heart, ""}},
      {"unmeasured", {}, ClusterKind::TextSelector, {watch}},
      {"unmeasured", {}, ClusterKind::Modifier, {thumb + tone, ""}},
      {"unmeasured", {}, ClusterKind::Joiner, {man + zwj + woman + zwj + girl, ""}},
  };
  for (const Case& c : cases) {
    const auto sample = std::string(render::cluster_sample(c.kind));
    // Whole, and one byte at a time (a terminal's output arrives in pieces).
    for (const bool bytewise : {false, true}) {
      auto m = ScreenMirror::create(4, 20, false).value();
      m.set_cluster_widths(c.widths);
      if (bytewise) {
        for (char ch : sample + "|") m.feed(std::string(1, ch));
      } else {
        m.feed(sample + "|");
      }
      EXPECT_EQ(cells_before_bar(m), c.cells) << c.terminal << " " << sample << (bytewise ? " bytewise" : "");
      EXPECT_EQ(m.cursor_column(), c.cells.size() + 1) << c.terminal << " " << sample;
    }
  }
}

// Clusters no sample stands for, with the columns xterm 379, kitty 0.26.5
// and tmux 3.3a advanced over each: the mirror puts what follows where each
// terminal did, from that terminal's measured samples alone.
TEST(ClusterLayout, UnsampledClustersAdvanceAsEachTerminalDid) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t xterm, kitty, tmux;
  } cases[] = {
      {"letter with emoji selector", "a\uFE0F", 1, 1, 1},
      {"keycap base with emoji selector", "#\uFE0F", 1, 2, 1},
      {"copyright with emoji selector", "\u00A9\uFE0F", 1, 2, 1},
      {"wide ideograph with text selector", "\u4E00\uFE0E", 2, 1, 2},
      {"keycap without selector", "1\u20E3", 1, 1, 1},
      {"letter with keycap", "a\u20E3", 1, 1, 1},
      {"letter with skin tone", "a\U0001F3FD", 3, 1, 3},
      {"toned pictograph joined to a laptop", "\U0001F469\U0001F3FD\u200D\U0001F4BB", 6, 4, 4},
      {"pictograph joined to a laptop", "\U0001F469\u200D\U0001F4BB", 4, 4, 2},
      {"letter joined to a letter", "a\u200Db", 2, 2, 2},
      {"letter joined to a laptop", "a\u200D\U0001F4BB", 3, 3, 1},
      {"jamo syllable with a final", "\u1100\u1161\u11A8", 2, 4, 2},
      {"two leading jamo and a vowel", "\u1100\u1100\u1161", 4, 5, 4},
      {"vowel jamo after a letter", "x\u1161", 1, 2, 1},
      {"vowel jamo alone", "\u1161", 0, 1, 0},
      {"vowel and final jamo alone", "\u1161\u11A8", 0, 2, 0},
      {"final jamo after a syllable", "\uAC00\u11A8", 2, 3, 2},
      {"vowel and final jamo after a space", " \u1161\u11A8", 1, 3, 1},
  };
  for (const Case& c : cases) {
    for (const auto& [terminal, widths, advance] :
         {std::tuple{"xterm", kXterm, c.xterm}, std::tuple{"kitty", kKitty, c.kitty},
          std::tuple{"tmux", kTmux, c.tmux}}) {
      auto m = ScreenMirror::create(4, 20, false).value();
      m.set_cluster_widths(widths);
      m.feed(c.text + "|");
      EXPECT_EQ(m.cursor_column(), advance + 1) << terminal << ": " << c.name;
    }
  }
}

// A selector that narrows the cluster at the right edge takes the pending
// wrap back; one that widens it there wraps nothing already written.
TEST(ClusterLayout, NarrowingAtTheRightEdge) {
  auto m = ScreenMirror::create(4, 6, false).value();
  m.set_cluster_widths(kKitty);
  m.feed("abcd\u231A\uFE0Ex");
  EXPECT_EQ(m.cell(0, 4)->text, "\u231A\uFE0E");
  EXPECT_EQ(m.cell(0, 5)->text, "x");
  EXPECT_EQ(m.cursor_row(), 0);
}

// The row the box repaints writes each cluster where the terminal has it:
// after an xterm-wide heart the digits follow at once, with no jump.
TEST(ClusterLayout, RepaintWritesTheRowAsTheTerminalHasIt) {
  auto m = ScreenMirror::create(2, 20, false).value();
  m.set_cluster_widths(kXterm);
  m.feed("\u2764\uFE0F 0123456789");
  std::string out;
  ScreenMirror::repaint_row(&m, 1, 1, 20, out);
  EXPECT_EQ(out, "\x1b[1;1H\x1b[20X\x1b[1;1H\x1b[0m\u2764\uFE0F\x1b[1;3H0123456789");
}

// A vowel and a final jamo after a space: xterm and tmux draw them in the
// space's cell (measured), and the repaint writes them there again.
TEST(ClusterLayout, RepaintWritesAJamoDrawnInASpacesCell) {
  for (const auto& [terminal, widths] : {std::pair{"xterm", kXterm}, std::pair{"tmux", kTmux}}) {
    auto m = ScreenMirror::create(2, 20, false).value();
    m.set_cluster_widths(widths);
    m.feed("ab \u1161\u11A8cd");
    EXPECT_EQ(m.cell(0, 2)->text, " \u1161\u11A8") << terminal;
    std::string out;
    ScreenMirror::repaint_row(&m, 1, 1, 20, out);
    EXPECT_EQ(out, "\x1b[1;1H\x1b[20X\x1b[1;1H\x1b[0mab \u1161\u11A8cd") << terminal;
  }
}

// A regional indicator alone: kitty draws it in two columns, xterm and tmux
// in one; a pair is a flag of two in each (measured). The terminal's
// reading, told from the same samples, lays it out.
TEST(ClusterLayout, ALoneRegionalIndicatorIsAsWideAsTheTerminalDrawsIt) {
  const std::string lone = "\U0001F1E6", pair = "\U0001F1E6\U0001F1E7";
  struct Case {
    const char* terminal;
    ClusterWidths widths;
    TerminalKind reading;
    std::uint16_t lone_bar, pair_bar;  // the column of the bar after each
  };
  const Case cases[] = {{"xterm", kXterm, TerminalKind::Xterm, 1, 2},
                        {"kitty", kKitty, TerminalKind::Kitty, 2, 2},
                        {"tmux", kTmux, TerminalKind::Tmux, 1, 2}};
  for (const Case& c : cases) {
    auto m = ScreenMirror::create(4, 20, false).value();
    m.set_cluster_widths(c.widths);
    m.set_terminal_kind(c.reading);
    m.feed(lone + "|\r\n" + pair + "|\r\n" + lone + "x" + lone);
    EXPECT_EQ(m.cell(0, c.lone_bar)->text, "|") << c.terminal;
    EXPECT_EQ(m.cell(1, c.pair_bar)->text, "|") << c.terminal;
    EXPECT_EQ(m.cell(2, c.lone_bar)->text, "x") << c.terminal;
    EXPECT_EQ(m.cursor_column(), 2 * c.lone_bar + 1) << c.terminal;
  }
}

}  // namespace
}  // namespace vantok::overlay
