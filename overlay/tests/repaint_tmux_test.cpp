// The overlay's whole-screen repaints in tmux, beside the same child in tmux
// alone: after a new size, after a stop and continue, and after the box alone
// was drawn again, the screen and the child's modes are what the terminal
// had, and the child's next bytes land where they would have (its saved
// cursor and pending wrap kept). The stop is a SIGSTOP: nothing puts the terminal
// back before it, so the repaint meets every mode the child left on (the
// screen model's test covers a terminal put back).

#include <signal.h>

#include <chrono>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/styled_capture.hpp"
#include "support/overlay_app.hpp"
#include "vantok/test_support/tmux_server.hpp"

namespace vantok::overlay {
namespace {

using testing::kApp;
using testing::kBox;
using testing::kBoxWidth;
using testing::kBoxRows;
using test_support::CapturedRow;
using test_support::CellStyle;
using test_support::lines_of;
using test_support::parse_capture;
using test_support::TmuxServer;


// Redrawn: the box only, after the setup erased it.
enum class Repaint { Resize, Resume, Redrawn };

struct RepaintCase {
  const char* name;
  // As printf reads them: the child's modes and text, then what it writes
  // once the repaint is done.
  std::string setup;
  std::string more;
  Repaint repaint;
  // The setup ends where a word written after it would change what is
  // kept (a pending wrap): the word goes first.
  bool ready_first = false;
  // The session asks the terminal how it lays out text.
  bool asks_layout = false;
};

void PrintTo(const RepaintCase& c, std::ostream* os) { *os << c.name; }

std::string script(const RepaintCase& c) {
  const std::string setup = c.ready_first ? "READY" + c.setup : c.setup + "READY";
  return "stty -echo; printf '" + setup + "'; read x; printf '" + c.more + "DONE'; sleep infinity";
}

std::string text_of(const CapturedRow& row) {
  std::string text;
  for (const auto& cell : row) text += cell.text;
  return text;
}

// The pane's modes and cursor.
std::string modes(const TmuxServer& tmux) {
  return tmux.display(
      "cursor #{cursor_x},#{cursor_y} insert #{insert_flag} origin #{origin_flag} region "
      "#{scroll_region_upper},#{scroll_region_lower}");
}

class RepaintTmux : public ::testing::TestWithParam<RepaintCase> {
 protected:
  void SetUp() override {
    if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(RepaintTmux, ShowsWhatTheTerminalHadAndKeepsTheChildsModes) {
  const RepaintCase& c = GetParam();
  TmuxServer alone;
  TmuxServer overlaid;
  alone.start("sh -c " + TmuxServer::quote(script(c)));
  overlaid.start("exec " + kApp + (c.asks_layout ? " --widths" : "") + " sh -c " + TmuxServer::quote(script(c)));
  ASSERT_TRUE(alone.wait_for("READY")) << alone.screen();
  ASSERT_TRUE(overlaid.wait_for("READY") && overlaid.wait_for(kBox)) << overlaid.screen();

  std::size_t columns = 80;
  if (c.repaint == Repaint::Resize) {
    columns = 100;
    alone.resize(100, 30);
    overlaid.resize(100, 30);
    // The box moves to the new right edge once the screen is back.
    ASSERT_TRUE(overlaid.wait_until([](const std::string& s) {
      const auto lines = lines_of(s);
      return lines.size() > 1 && lines[1].size() >= 100 && lines[1].substr(94, kBoxWidth) == kBox;
    })) << overlaid.screen();
  } else if (c.repaint == Repaint::Resume) {
    const int pid = std::stoi(overlaid.display("#{pane_pid}"));
    // tmux continues a stopped pane at once; the continue is sent here
    // again so that it is pending before the key below, whose echo the
    // session then reads after the resume.
    ASSERT_EQ(kill(pid, SIGSTOP), 0);
    ASSERT_EQ(kill(pid, SIGCONT), 0);
  }
  const std::string repainted = overlaid.styled_screen();

  alone.keys("Enter");
  overlaid.keys("Enter");
  ASSERT_TRUE(alone.wait_for("DONE")) << alone.screen();
  ASSERT_TRUE(overlaid.wait_for("DONE")) << overlaid.screen();

  // Cell by cell, text and rendition; the box's rows without the box.
  const auto width = static_cast<int>(columns);
  const auto rows_alone = parse_capture(alone.styled_screen(), width);
  const auto rows_overlaid = parse_capture(overlaid.styled_screen(), width);
  ASSERT_EQ(rows_overlaid.size(), rows_alone.size());
  for (std::size_t y = 0; y < rows_alone.size(); ++y) {
    auto theirs = rows_alone[y];
    auto ours = rows_overlaid[y];
    if (y < kBoxRows) {
      ours.resize(columns - kBoxWidth);
      theirs.resize(columns - kBoxWidth);
    }
    EXPECT_EQ(text_of(ours), text_of(theirs)) << "row " << y << "\nrepainted:\n" << repainted;
    EXPECT_EQ(ours, theirs) << "row " << y << "\nrepainted:\n" << repainted;
  }
  EXPECT_EQ(modes(overlaid), modes(alone));
}

// The scrolled-back view is drawn in plain placement over a child that left
// the line-drawing set in G0, and the child has it again back on the live
// screen.
TEST(RepaintTmuxView, TheScrolledBackViewIsDrawnInPlainPlacement) {
  if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxServer tmux;
  const std::string child =
      "stty -echo; for i in $(seq 1 60); do echo line$i; done; printf '\\033(0READY'; read x; printf 'lqkDONE'; "
      "sleep infinity";
  tmux.start("exec " + kApp + " --mouse sh -c " + TmuxServer::quote(child));
  ASSERT_TRUE(tmux.wait_for("READY") && tmux.wait_for(kBox)) << tmux.screen();
  for (int i = 0; i < 3; ++i) tmux.keys(test_support::sgr_mouse(64, 10, 10, 'M'));
  ASSERT_TRUE(tmux.wait_for("line30")) << tmux.screen();
  // tmux shows a line-drawing cell shifted in.
  EXPECT_EQ(tmux.styled_screen().find('\x0e'), std::string::npos) << tmux.styled_screen();
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for("DONE")) << tmux.screen();
  const auto rows = parse_capture(tmux.styled_screen(), 80);
  bool drawn = false;
  for (const auto& row : rows) {
    for (std::size_t x = 0; x + 3 < row.size(); ++x) {
      drawn = drawn || (row[x].text == "\u250C" && row[x + 3].text == "D" && row[x + 3].style == CellStyle{});
    }
  }
  EXPECT_TRUE(drawn) << tmux.styled_screen();
}

constexpr const char* kOrigin = "\\033[6;1Htop\\033[5;10r\\033[?6h\\033[3;4H";
constexpr const char* kOriginMore = "\\033[4;1HFIRST\\033[20;3H";
constexpr const char* kG0 = "\\033[4;1Hplain text\\033[5;1H\\033(0lqqk";
constexpr const char* kG1 = "\\033[4;1Hplain text\\033[5;1H\\033)0\\016lqqk";
constexpr const char* kInsert = "\\033[5;1Habcdef\\033[5;3H\\033[4h";
// The box's rows erased, so that the test sees it drawn again.
const std::string kEraseBox = "\\033[1;70H\\033[K\\033[2;70H\\033[K\\033[3;70H\\033[K";
// Row `row` (1-based) filled to the margin: the next character starts the
// next row.
std::string full_row(int row) {
  return "\\033[" + std::to_string(row) + ";1H" + std::string(79, '0') + "X";
}
// A cursor saved with SCOSC, which shares DECSC's slot.
const std::string kScoSave = "\\033[5;10HA\\033[s" + kEraseBox + "\\033[10;1Hmoved\\033[11;1H";
const std::string kPendingWrap = kEraseBox + full_row(12);
const std::string kTabAtTheMargin = full_row(12) + "\\tnext-field" + full_row(15) + "\\033[2Inext";
// G2 and G3 shifted in, locked and single, a single shift left pending and
// G3 in GR: tmux shows the bytes as they are.
const std::string kG2G3 =
    "\\033[4;1Hplain text\\033[5;1H\\033*0\\033nlqqk\\033+0\\033oxqx\\017\\033*0\\033Nqq\\033+0\\033Oqq"
    "\\033|\\033N";
// Double-size lines (tmux shows them single width), text inside the half
// that xterm shows.
const std::string kDoubleSize =
    kEraseBox + "\\033[5;1H\\033#6double width\\r\\n\\033#3tall\\r\\n\\033#4tall\\r\\nplain";
// Text past the half that xterm shows: the session learns that the terminal
// keeps such lines single width.
const std::string kDoubleSizePastHalf =
    kEraseBox + "\\033[5;1H\\033#6" + std::string(60, 'w') + "\\r\\n\\033#3" + std::string(50, 't') + "\\r\\nplain";

// Sequences the mirror and tmux may place the cursor apart after: the box's
// drawing leaves the terminal's own cursor where it was.
const std::string kInsertLineMidRow = kEraseBox + "\\033[8;1Hline8\\033[8;5H\\033[L";
const std::string kDeleteLineMidRow = kEraseBox + "\\033[8;1Hline8\\r\\nline9\\033[8;5H\\033[M";
const std::string kBackspaceAfterAFullRow = kEraseBox + full_row(12) + "\\b";
const std::string kColumnMode = kEraseBox + "\\033[5;5Hxx\\033[?3h";
// Text under the box's rows too, which the repaint puts back from the mirror.
const std::string kColumnModeWithText = "\\033[2;60Hunder the box\\033[5;5Hxx\\033[3;8r\\033[?6h\\033[?3l";
// A full row, then a sequence tmux keeps the pending wrap through: the next
// text starts a row further down (or where IND or RI left the cursor).
std::string wrap_then(const std::string& sequence) { return kEraseBox + full_row(12) + sequence; }
// A region set under origin mode: tmux homes the cursor to the screen's
// corner, outside the region.
const std::string kRegionUnderOrigin = kEraseBox + "\\033[?6h\\033[8;12r";
// A vowel and a final jamo after a space, which tmux draws in the space's
// cell.
constexpr const char* kJamoAfterASpace = "\\033[5;1Hab \\341\\205\\241\\341\\206\\250cd";

INSTANTIATE_TEST_SUITE_P(
    Modes, RepaintTmux,
    ::testing::Values(RepaintCase{"origin_mode_in_a_region_resized", kOrigin, kOriginMore, Repaint::Resize},
                      RepaintCase{"origin_mode_in_a_region_resumed", kOrigin, kOriginMore, Repaint::Resume},
                      RepaintCase{"line_drawing_in_g0_resized", kG0, "\\r\\nxAx", Repaint::Resize},
                      RepaintCase{"line_drawing_in_g0_resumed", kG0, "\\r\\nxAx", Repaint::Resume},
                      RepaintCase{"line_drawing_shifted_in_from_g1_resized", kG1, "\\r\\nxBx\\017xCx", Repaint::Resize},
                      RepaintCase{"line_drawing_shifted_in_from_g1_resumed", kG1, "\\r\\nxBx\\017xCx", Repaint::Resume},
                      RepaintCase{"insert_mode_resized", kInsert, "XY", Repaint::Resize},
                      RepaintCase{"insert_mode_resumed", kInsert, "XY", Repaint::Resume},
                      RepaintCase{"csi_saved_cursor_redrawn", kScoSave, "\\033[uRESTORED-HERE", Repaint::Redrawn},
                      RepaintCase{"csi_saved_cursor_resumed", kScoSave, "\\033[uRESTORED-HERE", Repaint::Resume},
                      RepaintCase{"pending_wrap_redrawn", kPendingWrap, "Q-after-overlay", Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_resumed", kPendingWrap, "Q-after-overlay", Repaint::Resume, true},
                      RepaintCase{"tab_at_the_margin_resumed", kTabAtTheMargin, " tail", Repaint::Resume},
                      RepaintCase{"g2_and_g3_shifted_in_resumed", kG2G3, "q\\033}xAx", Repaint::Resume, true},
                      RepaintCase{"g2_and_g3_shifted_in_resized", kG2G3, "q\\033}xAx", Repaint::Resize, true},
                      RepaintCase{"double_size_lines_redrawn", kDoubleSize, "\\r\\nnext", Repaint::Redrawn},
                      RepaintCase{"double_size_lines_resumed", kDoubleSize, "\\r\\nnext", Repaint::Resume},
                      RepaintCase{"double_size_lines_past_half_resumed", kDoubleSizePastHalf, "\\r\\nnext",
                                  Repaint::Resume, false, true},
                      RepaintCase{"insert_line_mid_row_redrawn", kInsertLineMidRow, "Q-here", Repaint::Redrawn, true},
                      RepaintCase{"delete_line_mid_row_redrawn", kDeleteLineMidRow, "Q-here", Repaint::Redrawn, true},
                      RepaintCase{"backspace_after_a_full_row_redrawn", kBackspaceAfterAFullRow, "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"column_mode_redrawn", kColumnMode, "Q-here", Repaint::Redrawn},
                      RepaintCase{"backspace_after_a_full_row_resumed", kBackspaceAfterAFullRow, "Q-here",
                                  Repaint::Resume, true},
                      RepaintCase{"cursor_back_after_a_full_row_resumed", wrap_then("\\033[2D"), "Q-here",
                                  Repaint::Resume, true},
                      RepaintCase{"column_mode_resumed", kColumnModeWithText, "Q-here", Repaint::Resume},
                      RepaintCase{"region_under_origin_mode_resumed", kRegionUnderOrigin, "Q-here\\r\\nnext",
                                  Repaint::Resume, true},
                      RepaintCase{"pending_wrap_through_ich_redrawn", wrap_then("\\033[@"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_dch_redrawn", wrap_then("\\033[P"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_ech_redrawn", wrap_then("\\033[X"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_el_redrawn", wrap_then("\\033[K"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_el_left_redrawn", wrap_then("\\033[1K"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_ed_redrawn", wrap_then("\\033[J"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_ind_redrawn", wrap_then("\\033D"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_ri_redrawn", wrap_then("\\033M"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_vt_redrawn", wrap_then("\\v"), "Q-here", Repaint::Redrawn,
                                  true},
                      RepaintCase{"pending_wrap_through_vpa_redrawn", wrap_then("\\033[15d"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_il_redrawn", wrap_then("\\033[L"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"pending_wrap_through_dl_redrawn", wrap_then("\\033[M"), "Q-here",
                                  Repaint::Redrawn, true},
                      RepaintCase{"jamo_after_a_space_resumed", kJamoAfterASpace, "\\r\\nnext", Repaint::Resume,
                                  false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vantok::overlay
