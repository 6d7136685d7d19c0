// The HUD's repaints against the terminal itself: a child writes a case's
// bytes under `vantok hud` in one tmux pane and alone in another of the same
// size. After the box is dragged away, after the terminal gets smaller and
// after the HUD closes, every cell the box does not cover is the same in
// both panes, text and rendition, and so is the cursor. The cases run
// together, a few at a time, when the whole suite runs.

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hud_mirror_steps.hpp"
#include "temp_dir.hpp"

namespace vantok::playground {
namespace {

using Tmux = test_support::TmuxServer;

// The panes before and after the resize; the box starts in the top-right
// corner (one free column) and is dragged to the bottom-left one.
constexpr int kColumns = 100;
constexpr int kRows = 30;
constexpr int kSmallColumns = 90;
constexpr int kSmallRows = 26;

struct ByteCase {
  std::string name;
  // Written at row 4, column 49 (beside the box's first place and under
  // it) after a page of text on rows 1 to 13.
  std::string bytes;
  // Rows as wide as the pane (a fill, or an insert, which tmux counts as
  // using the row to its end): tmux rewraps them on a narrower pane, xterm
  // cuts them, so the resize keeps the width.
  bool full_width = false;
};

void PrintTo(const ByteCase& c, std::ostream* out) { *out << c.name; }

std::string esc(std::string_view rest) { return "\x1b" + std::string(rest); }

// `word` three times in rendition `sgr`, then plain text.
std::string styled(std::string_view sgr, std::string_view word) {
  const std::string w(word);
  return esc("[" + std::string(sgr) + "m") + w + " " + w + " " + w + esc("[0m") + " plain";
}

// The cases: what the mirror must lay out and draw back as the terminal did.
const std::vector<ByteCase>& cases() {
  static const std::vector<ByteCase> table = {
      // Controls: what the mirror has always modelled.
      {"plain", "plain text 0123456789"},
      {"wide_cjk", "漢字 かな 0123456789"},
      {"bold_italic_reverse_colours",
       esc("[1mbold") + esc("[0;3mitalic") + esc("[0;7mreverse") + esc("[0;38;5;208mfg208") + esc("[48;2;10;20;30mbg") +
           esc("[0m after")},
      // Cluster kinds whose width terminals disagree on.
      {"emoji_vs16_heart", "\u2764\uFE0F 0123456789"},
      {"emoji_vs16_smile", "\u263A\uFE0F 0123456789"},
      {"emoji_vs16_check", "\u2714\uFE0F 0123456789"},
      {"emoji_skin_tone", "\U0001F44D\U0001F3FD 0123456789"},
      {"emoji_zwj", "\U0001F469\u200D\U0001F4BB 0123456789"},
      {"emoji_keycap", "1\uFE0F\u20E3 0123456789"},
      {"emoji_flag", "\U0001F1EB\U0001F1F7 0123456789"},
      // Modes a whole repaint must not write through.
      {"origin_mode_and_region", esc("[5;10r") + esc("[?6h") + esc("[2;3Hin region")},
      {"scroll_region", esc("[5;10r") + esc("[4;49Hregion 5-10")},
      {"g0_line_drawing", esc("(0") + "lqqk x"},
      {"g1_shifted_in", esc(")0") + "\x0e" + "lqqk x"},
      {"g0_uk", esc("(A") + "#1 #2"},
      {"insert_mode", esc("[4h") + "inserted", true},
      // A child that never closes what it opened.
      {"saved_cursor_open", esc("7") + "saved" + esc("[6;49Hafter save")},
      {"synchronized_update_open", esc("[?2026h") + "in update"},
      // Renditions.
      {"blink", styled("5", "blink")},
      {"conceal", styled("8", "hidden")},
      {"strike", styled("9", "strike")},
      {"double_underline", styled("21", "double")},
      {"curly_underline", styled("4:3", "curly")},
      {"dotted_underline", styled("4:4", "dotted")},
      {"dashed_underline", styled("4:5", "dashed")},
      {"underline_colour_256", styled("4;58;5;196", "red line")},
      {"underline_colour_rgb", styled("4;58:2::1:2:3", "rgb line")},
      {"overline", styled("53", "over")},
      {"hyperlink", esc("]8;;https://example.com/") + esc("\\") + "link link link" + esc("]8;;") + esc("\\") + " plain"},
      // Smaller.
      {"alignment_fill", esc("#8"), true},
      {"repeat_after_repeat", "+" + esc("[0b") + esc("[10b") + "|"},
  };
  return table;
}

// The page under the case: rows 1 to 13, shorter than the small width, so
// that tmux has nothing to rewrap on the resize.
std::string page() {
  std::string out = esc("[H") + esc("[2J");
  constexpr std::string_view kFill = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int row = 1; row <= 13; ++row) {
    out += esc("[" + std::to_string(row) + ";1H");
    std::string line = (row < 10 ? "0" : "") + std::to_string(row) + " ";
    for (std::size_t i = 0; line.size() < 86; ++i) line += kFill[(static_cast<std::size_t>(row) + i) % kFill.size()];
    out += line;
  }
  return out + esc("[4;49H");
}

// One case through start, drag, resize and close: what went wrong, empty
// when the panes agreed at every step.
std::vector<std::string> run_case(const ByteCase& c) {
  TempDir dir("vantok-mirror");
  const std::filesystem::path bytes = dir.path() / "bytes";
  std::ofstream(bytes, std::ios::binary) << page() << c.bytes;
  // The title is set after the bytes: it says they all went through.
  const std::string child = "cat " + Tmux::quote(bytes.string()) + "; printf '\\033]2;shown\\007'; exec sleep infinity";
  const std::string env = "exec env -i VANTOK_TEST_OWNER=\"$VANTOK_TEST_OWNER\" PATH=/usr/bin:/bin TERM=screen LC_ALL=C.UTF-8 ";
  PanePair panes(kColumns, kRows);
  panes.start(env + "sh -c " + Tmux::quote(std::string("'") + VANTOK_EXECUTABLE + "' hud -- sh -c " +
                                           Tmux::quote(child) + "; printf '\\033]2;closed\\007'; exec sleep infinity"),
              env + "sh -c " + Tmux::quote(child));
  HudSteps steps(panes);

  const std::pair first(kColumns - 1 - kHudWidth, 0);
  if (!steps.step(
          "start",
          [&](const PaneShot& o, const PaneShot& a) {
            return o.title == "shown" && a.title == "shown" && locate(o, kHudTitle) == first;
          },
          "the child's bytes and the box in the top-right corner never both showed", hud_box_at(first))) {
    return steps.failures();
  }
  // Dragged by the title to the bottom-left corner.
  steps.drag(first, {6, kRows});
  const std::pair low(0, kRows - kHudHeight);
  if (!steps.box_step("dragged", low, "the box never reached the bottom-left corner")) return steps.failures();
  panes.resize(c.full_width ? kColumns : kSmallColumns, kSmallRows);
  steps.box_step("resized", {0, kSmallRows - kHudHeight}, "the box never came back at the bottom of the smaller pane");
  panes.keys_overlaid("C-]");
  steps.step(
      "closed", [](const PaneShot& o, const PaneShot&) { return o.title == "closed"; },
      "the HUD never ended on Ctrl+]", std::nullopt, false);
  return steps.failures();
}

class HudMirror : public ::testing::TestWithParam<ByteCase> {
 protected:
  // The cases this run selected, run at once a few at a time.
  static void SetUpTestSuite() {
    results_.clear();
    if (Tmux::available()) results_ = run_selected<ByteCase>(cases(), run_case, 6);
  }

  static inline std::map<std::string, std::vector<std::string>> results_;
};

TEST_P(HudMirror, PanesAgreeAfterDragResizeAndClose) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const auto found = results_.find(GetParam().name);
  ASSERT_NE(found, results_.end());
  for (const std::string& failure : found->second) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Cases, HudMirror, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<ByteCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vantok::playground
