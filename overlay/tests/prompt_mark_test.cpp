// kitty blanks its screen from a prompt mark on a resize, before anyone hears
// of the new size: the model follows its search for the mark (measured in
// kitty 0.26.5), counts the rows a blank screen owes the scrollback, and a
// repaint writes them there. The session marks the top row when it draws in
// kitty, and its end stops the search.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "screen/screen.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/overlay/resize_reading.hpp"
#include "vantok/test_support/thread_terminal.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::overlay {
namespace {

using screen::Screen;
using test_support::VtScreen;
using ThreadTerminal = test_support::ThreadTerminal<std::expected<std::uint32_t, IoError>>;

constexpr std::size_t kHistory = 1000;

// One row in the scrollback, then 8-column lines at 10 columns and the
// cursor after a prompt on the last row.
constexpr std::string_view kFourRows = "h1\r\naaaaaaaa\r\nbbbbbbbb\r\ncccccccc\r\n$ ";

Screen kitty_screen() {
  Screen s(4, 10, kHistory);
  s.set_resize_rules(resize_rules(TerminalKind::Kitty));
  s.feed(kFourRows);
  return s;
}

struct OwedCase {
  const char* name;
  bool top_marked;
  std::string after;  // the child's bytes after the mark
  std::vector<std::uint16_t> widths;
  std::size_t owed;
};

void PrintTo(const OwedCase& c, std::ostream* os) { *os << c.name; }

class PromptMarkOwed : public ::testing::TestWithParam<OwedCase> {};

// At 6 columns each 8-column line takes two rows and kitty alone lets the
// first three go to its scrollback (a6 a2 b6).
TEST_P(PromptMarkOwed, RowsABlankScreenOwesTheScrollback) {
  const OwedCase& c = GetParam();
  Screen s = kitty_screen();
  if (c.top_marked) s.mark_top_row();
  s.feed(c.after);
  for (std::uint16_t width : c.widths) s.resize(4, width, kHistory);
  EXPECT_EQ(s.history_owed(), c.owed);
}

INSTANTIATE_TEST_SUITE_P(
    Kitty, PromptMarkOwed,
    ::testing::Values(
        OwedCase{"top_row_marked", true, "", {6}, 3},
        OwedCase{"nothing_marked", false, "", {6}, 0},
        // An output mark between the cursor and the prompt stops the search.
        OwedCase{"output_mark_first", true, "\x1b[3;1H\x1b]133;C\x07\x1b[4;3H", {6}, 0},
        // The shell's own prompt on the cursor's row: kitty blanks that row
        // only and lets the same rows go as the mirror does.
        OwedCase{"prompt_on_the_cursor_row", false, "\x1b]133;A\x1b\\", {6}, 0},
        // The marked row scrolled off: kitty does not look in its scrollback.
        OwedCase{"mark_scrolled_off", true, "\r\n$ ", {6}, 0},
        // An erase of a whole line drops its mark, an erase in it keeps it.
        OwedCase{"line_erased_by_an_erase_above", true, "\x1b[2;1H\x1b[1J\x1b[4;3H", {6}, 0},
        OwedCase{"line_erased_in_the_line", true, "\x1b[1;1H\x1b[2K\x1b[4;3H", {6}, 2},
        // The shell asked for no redraw: kitty blanks nothing.
        OwedCase{"redraw_off", true, "\x1b]133;A;redraw=0\x07", {6}, 0},
        // A second resize before the repaint finds the screen blank still.
        OwedCase{"owed_rows_add_up", true, "", {6, 5}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// The repaint of a blanked screen: the owed rows scroll off into the
// terminal's scrollback, soft wraps joined, and the screen is the model's.
TEST(PromptMarkRepaint, OwedRowsGoToTheScrollbackFirst) {
  Screen s = kitty_screen();
  s.mark_top_row();
  s.resize(4, 6, kHistory);
  ASSERT_EQ(s.history_owed(), 3u);
  std::string out;
  s.dump_screen(out, s.history_owed());
  s.repainted();
  EXPECT_EQ(s.history_owed(), 0u);

  VtScreen terminal(4, 6);
  terminal.keep_scrollback();
  terminal.feed(out);
  EXPECT_EQ(terminal.scrollback_text(), (std::vector<std::string>{"aaaaaa", "aa", "bbbbbb"}));
  std::vector<std::string> rows;
  for (int y = 0; y < 4; ++y) rows.push_back(terminal.row_text(y));
  EXPECT_EQ(rows, (std::vector<std::string>{"bb", "cccccc", "cc", "$"}));
  EXPECT_EQ(terminal.cursor(), (std::pair<int, int>{3, 2}));

  // Nothing marked is left: the next resize owes nothing.
  s.resize(4, 5, kHistory);
  EXPECT_EQ(s.history_owed(), 0u);
}

class DrawingHandler : public OverlayHandler {
 public:
  std::expected<void, IoError> tick(const OverlayFrame&, std::string& out) override {
    out += "<T>";
    return {};
  }
};

constexpr std::string_view kTopRowMark = "\x1b[1;1H\x1b]133;A;k=s\x1b\\";

// 30 lines of 76 columns, then READY on the last row.
std::string numbered_line(int n) { return fmt::format("L{:02} {:072}", n, n); }

struct SessionCase {
  const char* terminal;
  std::uint8_t jamo;  // the layout a probe tells the terminal by
  bool marks;
};

void PrintTo(const SessionCase& c, std::ostream* os) { *os << c.terminal; }

class PromptMarkSession : public ::testing::TestWithParam<SessionCase> {};

// In kitty every drawing marks the top row; the narrowing's repaint, read on
// a screen kitty blanked, gives the scrollback the rows kitty alone would
// have let go, and the end marks its line as output. Elsewhere nothing is
// marked.
TEST_P(PromptMarkSession, KittyBlanksAndTheRepaintFillsTheScrollback) {
  const SessionCase& c = GetParam();
  const std::string script =
      "stty -echo; i=1; while [ $i -le 30 ]; do printf 'L%02d %072d\\r\\n' $i $i; i=$((i+1)); done; "
      "printf READY; read x";
  DrawingHandler handler;
  ThreadTerminal terminal([&] {
    auto options = OverlayOptions::defaults().with_command({"sh", "-c", script});
    options.cluster_widths.advance[static_cast<std::size_t>(render::ClusterKind::Joiner)] = 6;
    options.cluster_widths.advance[static_cast<std::size_t>(render::ClusterKind::Jamo)] = c.jamo;
    return OverlaySession::run(std::move(options), handler);
  });
  const auto drawn_after = [&](std::string_view text, std::size_t from) {
    return [text, from](const std::string& host) {
      const std::size_t at = host.find(text, from);
      return at != std::string::npos && host.find("<T>", at) != std::string::npos;
    };
  };
  // The drawing after the last output marks the top row. (The session's
  // own clock: it only waits for output to settle.)
  const bool drawn = terminal.wait_until(drawn_after("READY", 0));
  const std::size_t before_resize = terminal.host().size();
  if (drawn) terminal.resize(winsize{24, 70, 0, 0});
  const bool redrawn = drawn && terminal.wait_until(drawn_after("READY", before_resize));
  const std::string after = terminal.host().substr(before_resize);
  terminal.send("\x1d");
  const auto result = terminal.wait_exit();
  const std::string host = terminal.host();
  ASSERT_TRUE(redrawn) << ::testing::PrintToString(host);
  ASSERT_TRUE(result.has_value());

  EXPECT_EQ(host.find(kTopRowMark) != std::string::npos, c.marks) << ::testing::PrintToString(host);
  EXPECT_EQ(host.ends_with("\x1b]133;C\x1b\\\x1b[?25h") || host.ends_with("\x1b]133;C\x1b\\"), c.marks)
      << ::testing::PrintToString(host.substr(host.size() - std::min<std::size_t>(host.size(), 80)));
  if (!c.marks) {
    EXPECT_EQ(host.find("133;"), std::string::npos);
    return;
  }
  VtScreen blanked(24, 70);
  blanked.keep_scrollback();
  blanked.feed(after);
  // kitty alone: the lines take two rows each; with READY on the last row,
  // L08 to the first row of L19 leave the screen.
  std::vector<std::string> owed;
  for (int n = 8; n <= 18; ++n) {
    owed.push_back(numbered_line(n).substr(0, 70));
    owed.push_back(numbered_line(n).substr(70));
  }
  owed.push_back(numbered_line(19).substr(0, 70));
  EXPECT_EQ(blanked.scrollback_text(), owed);
  // The handler draws at the home position.
  EXPECT_EQ(blanked.row_text(0), "<T>" + numbered_line(19).substr(73));
  EXPECT_EQ(blanked.row_text(22), numbered_line(30).substr(70));
  EXPECT_TRUE(blanked.row_text(23).starts_with("READY")) << blanked.row_text(23);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PromptMarkSession,
                         ::testing::Values(SessionCase{"kitty", 3, true}, SessionCase{"xterm", 2, false}),
                         [](const auto& info) { return std::string(info.param.terminal); });

}  // namespace
}  // namespace vantok::overlay
