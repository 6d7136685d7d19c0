#include "vantok/overlay/output_compose.hpp"

#include <gtest/gtest.h>

#include "vantok/render/signal_restore.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;

const std::string kSave = "\x1b" "7\x0f\x1b(B\x1b[?6l\x1b[4l";
const std::string kBack = "\x1b" "8";

TEST(OutputCompose, WriteOverlayKeepsTheChildsModesAway) {
  std::string out;
  write_overlay("", false, out);
  EXPECT_EQ(out, "");
  write_overlay("X", false, out);
  EXPECT_EQ(out, kSave + "X" + kBack);
  out.clear();
  write_overlay("X", true, out);
  EXPECT_EQ(out, kSave + "X" + kBack + "\x1b[4h");
}

TEST(OutputCompose, WritePatchedReplacesTheChildsSyncEnds) {
  const std::string filtered = "a\x1b[?2026lb\x1b[?25;2026lc";
  const std::vector<SyncPatch> patches = {{std::nullopt, 1, 9}, {"\x1b[?25l", 10, 21}};
  std::string out;
  write_patched(filtered, patches, out);
  EXPECT_EQ(out, "ab\x1b[?25lc");
}

TEST(OutputCompose, Modes) {
  const std::vector<SyncPatch> patch = {{std::nullopt, 1, 9}};
  const std::string filtered = "a\x1b[?2026lb";
  struct Case {
    ComposeMode mode;
    std::string clear, tick, expected;
  };
  const Case cases[] = {
      {ComposeMode::Wrapped, "", "", filtered},
      {ComposeMode::Wrapped, "C", "T", "\x1b[?2026h" + kSave + "C" + kBack + "ab" + kSave + "T" + kBack + "\x1b[?2026l"},
      {ComposeMode::Wrapped, "", "T", "\x1b[?2026hab" + kSave + "T" + kBack + "\x1b[?2026l"},
      {ComposeMode::InsideChild, "", "T", "ab" + kSave + "T" + kBack + "\x1b[?2026l"},
      {ComposeMode::Separate, "C", "T",
       "\x1b[?2026h" + kSave + "C" + kBack + "\x1b[?2026l" + filtered + "\x1b[?2026h" + kSave + "T" + kBack +
           "\x1b[?2026l"},
      {ComposeMode::Separate, "", "", filtered},
  };
  for (const auto& c : cases) {
    std::string out;
    compose_output(c.clear, filtered, patch, c.tick, c.mode, false, out);
    EXPECT_EQ(out, c.expected) << static_cast<int>(c.mode) << " " << escape_debug(out);
  }
}

TEST(OutputCompose, FilterOutputSplicesAndClearsBothCopies) {
  OutputScanner scanner;
  scanner.clear_pending[0] = true;
  std::string output = "\x1b[1mab\x07\x1b[?1049h";
  std::string filtered;
  std::vector<SyncPatch> patches = {{std::nullopt, 5, 6}};
  auto r = filter_output(scanner, output, true, false, filtered, patches);
  EXPECT_TRUE(r.bell);
  EXPECT_FALSE(r.unpatched);
  EXPECT_TRUE(patches.empty());
  EXPECT_EQ(filtered, "\x1b[2J\x1b[H\x1b[1mab\x07\x1b[?1049h\x1b[?1003l\x1b[?1006l");
  EXPECT_EQ(output, "\x1b[2J\x1b[H\x1b[1mab\x07\x1b[?1049h");

  std::string tail = "\x1b[?20", end = "26lz";
  filtered.clear();
  filter_output(scanner, tail, true, false, filtered, patches);
  filtered.clear();
  auto u = filter_output(scanner, end, true, false, filtered, patches);
  EXPECT_TRUE(u.unpatched);
  EXPECT_EQ(filtered, end);
}

TEST(OutputCompose, ExitRestore) {
  const std::string mouse = "\x18\x1b[?2026l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1006l\x1b[?1016l";
  const std::string focus = "\x1b[?9001l\x1b[?1004l";
  const std::string part = mouse + focus;
  const std::uint16_t every_setting = (CursorBlink << 1) - 1;
  const std::string modes = "\x1b[?25h\x1b[?2004l\x1b[?1l\x1b>\x1b[4l\x1b[?7h\x0f\x1b(B\x1b" "7\x1b[r\x1b" "8";
  const std::string plain = "\x1b[0m";
  struct Case {
    ExitRestore state;
    std::string expected;
  };
  const Case cases[] = {
      {{}, part + modes + plain},
      {{"EXIT", true, false, false, 0}, part + "EXIT\x1b[?25h\x1b[?1049l" + modes + plain},
      {{"", false, true, false, 1}, part + "\x1b[?1049l" + modes + "\x1b[=0;1u" + plain},
      {{"", false, false, true, 3}, part + "\x1b[?1049l" + modes + "\x1b[=0;1u\x1b[>4;0m" + plain},
      {{"", false, false, false, 0, every_setting},
       mouse + "\x1b[?9l\x1b[?1001l\x1b[?1005l\x1b[?1015l" + focus + modes + "\x1b[?6l" +
           "\x1b[?1007l\x1b[?5l\x1b[?69l\x1b[?12l\x1b]104\x1b\\\x1b]110\x1b\\\x1b]111\x1b\\\x1b]112\x1b\\\x1b[0 q" +
           plain},
      {{"", false, false, false, 0, ReverseVideo | CursorColour}, part + modes + "\x1b[?5l\x1b]112\x1b\\" + plain},
      {{"", false, false, false, 0, 0, true}, part + modes + plain + "\r\n"},
      // Origin mode's reset homes the cursor: after DECRC, which would bring
      // it back, and with the cursor put back where it stood; on the
      // session's own alternate screen, before leaving it.
      {{.settings_changed = OriginMode, .fresh_line = true, .cursor_row = 5, .cursor_column = 7},
       part + modes + "\x1b[?6l\x1b[5;7H" + plain + "\r\n"},
      {{.child_alternate = true, .settings_changed = OriginMode, .cursor_row = 12, .cursor_column = 1},
       part + "\x1b[?1049l" + modes + "\x1b[?6l\x1b[12;1H" + plain},
      {{.host_alternate = true, .settings_changed = OriginMode, .cursor_row = 5, .cursor_column = 7},
       part + "\x1b[?6l\x1b[?1049l" + modes + plain},
      {{.settings_changed = CursorBlink}, part + modes + "\x1b[?12l" + plain},
      {{.title_pushes = 3}, part + modes + "\x1b[23t\x1b[23t\x1b[23t" + plain},
      // Keyboard entries go from the screen they were pushed on.
      {{.keyboard_modes = 1, .keyboard_pushes = {2, 0}}, part + modes + "\x1b[<2u\x1b[=0;1u" + plain},
      {{.child_alternate = true, .keyboard_modes = 1, .keyboard_pushes = {2, 4}},
       part + "\x1b[<4u\x1b[?1049l" + modes + "\x1b[<2u\x1b[=0;1u" + plain},
      {{.host_alternate = true, .keyboard_modes = 1, .keyboard_pushes = {2, 4}},
       part + "\x1b[<6u\x1b[?1049l" + modes + "\x1b[=0;1u" + plain},
      {{.keyboard_modes = 1, .keyboard_pushes = {0, 4}}, part + modes + "\x1b[=0;1u" + plain},
  };
  for (const auto& c : cases) {
    std::string out;
    append_exit_restore(c.state, out);
    EXPECT_EQ(out, c.expected) << escape_debug(out);
  }
}

// The signal handler writes what a registration holds, cut at its size.
TEST(OutputCompose, TheLongestExitRestoreFitsTheSignalRegistration) {
  std::string deletions;
  for (int i = 0; i < 6; ++i) deletions += "\x1b_Ga=d,d=I,i=4294967295,q=2\x1b\\";
  ExitRestore longest{deletions, true, false, true, 3, (CursorBlink << 1) - 1, true};
  longest.title_pushes = OutputScanner::kTitleStack;
  longest.keyboard_pushes = {255, 255};
  longest.cursor_row = longest.cursor_column = 65535;
  std::string out;
  append_exit_restore(longest, out);
  EXPECT_LE(out.size(), render::SignalRestore::MAX_BYTES);
}

}  // namespace
}  // namespace vantok::overlay
