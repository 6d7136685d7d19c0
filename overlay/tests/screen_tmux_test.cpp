// Our screen model against tmux where the VT oracle reads bytes otherwise
// (xterm agrees with tmux on each): the screen alignment fill, REP and a tab
// at the margin; and G2 and G3 shifted in, which only xterm draws. The
// same bytes are fed to the model and written by `cat` in a tmux pane; the
// rows and the cursor must agree. tmux repeats only ASCII and stops a REP at
// the right edge, where xterm (and the model) repeats any character and
// wraps: these cases avoid both.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "screen/screen.hpp"
#include "vantok/overlay/edit_rules.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/tmux_server.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;
using test_support::lines_of;
using test_support::TmuxServer;

constexpr int kPaneRows = 6;
constexpr int kPaneColumns = 20;

std::string trimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The model's rows as tmux captures them (trailing blanks dropped), then the
// cursor.
std::string model_screen(std::string_view bytes, const EditRules& rules = edit_rules(TerminalKind::Unknown)) {
  screen::Screen model(kPaneRows, kPaneColumns, 0);
  model.set_edit_rules(rules);
  model.feed(bytes);
  std::string out;
  for (int y = 0; y < kPaneRows; ++y) {
    std::string line;
    for (int x = 0; x < kPaneColumns; ++x) {
      const auto cell = model.cell(y, x);
      if (cell->continuation) continue;
      line += cell->text.empty() ? std::string(" ") : cell->text;
    }
    out += trimmed(line) + "\n";
  }
  return out + std::to_string(model.cursor_row()) + "," + std::to_string(model.cursor_col()) + "\n";
}

// The title a pane sets after the bytes: once tmux shows it, it has read
// them all.
constexpr std::string_view kDrawn = "vantok-drawn";

// A pane that `cat`s the bytes; the servers of all cases start at once.
class TmuxPane {
 public:
  TmuxPane(std::string_view bytes, int index)
      : dir_(std::filesystem::temp_directory_path() /
             ("vantok-screen-tmux-" + std::to_string(getpid()) + "-" + std::to_string(index))) {
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "bytes", std::ios::binary) << bytes;
    tmux_.start("stty -opost; cat " + (dir_ / "bytes").string() + "; printf '\\033]2;" + std::string(kDrawn) +
                    "\\007'; sleep infinity",
                kPaneColumns, kPaneRows);
  }
  ~TmuxPane() { std::filesystem::remove_all(dir_); }

  bool wait_drawn() const { return tmux_.wait_for_display("#{pane_title}", kDrawn); }
  // The rows as captured (trailing blanks dropped), then the cursor.
  std::string screen() const {
    std::string out;
    for (const std::string& line : lines_of(tmux_.screen())) out += trimmed(line) + "\n";
    return out + tmux_.display("#{cursor_y},#{cursor_x}");
  }

 private:
  std::filesystem::path dir_;
  TmuxServer tmux_;
};

// Every case in a pane of its own, all started at once; the model follows
// `rules`.
void expect_as_tmux_shows(std::span<const char* const> cases,
                          const EditRules& rules = edit_rules(TerminalKind::Unknown)) {
  std::vector<std::unique_ptr<TmuxPane>> panes;
  for (const char* c : cases) panes.push_back(std::make_unique<TmuxPane>(c, static_cast<int>(panes.size())));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(panes[i]->wait_drawn()) << "not drawn yet: " << escape_debug(cases[i]);
    EXPECT_EQ(model_screen(cases[i], rules), panes[i]->screen()) << escape_debug(cases[i]);
  }
}

TEST(ScreenTmux, AlignmentFillAndRepeatAsTmuxShowsThem) {
  if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  const char* cases[] = {
      // The fill: an E everywhere, the margins reset, the cursor home (also
      // under origin mode), wide characters and the pen's colours gone.
      "abc\x1b[41;1m\x1b[2;4r\x1b[5;5H\x1b#8X\x1b[mY\x1b[3;2Hok",
      "abc\x1b[2;4r\x1b[?6h\x1b[5;5H\x1b#8X\x1b[3;2Hok\x1b[?6l",
      "\x1b[2;4r\x1b#8\x1b[6;1Hz\nq",
      "\xe4\xb8\x80\xe4\xb8\x81\x1b[1;20Hx\x1b#8",
      "abc\x1b[?1049hxy\x1b#8\x1b[?1049lz",
      // REP: the character printed right before, and once.
      "+\x1b[0b\x1b[10b",
      "ab\x1b[2b",
      "a\x1b[2bX\x1b[b",
      // Nothing after a control, a move, a rendition, a charset or a string.
      "a\r\x1b[3b",
      "a\x1b[3C\x1b[2b",
      "a\x1b[1m\x1b[2b",
      "a\x1b(0\x1b[2b\x1b(B",
      "a\x1b]0;t\x07\x1b[2b",
      "a\x1b[?25h\x1b[2b",
      "a\x1b" "7\x1b[2b",
  };
  expect_as_tmux_shows(cases);
}

// A forward tab at the margin keeps a pending wrap (a backward one moves
// back); G2 and G3, which tmux never shifts in, leave 7-bit text as it is.
TEST(ScreenTmux, TabsAtTheMarginAndShiftedSetsAsTmuxShowsThem) {
  if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  const char* cases[] = {
      "0123456789abcdefghij\tN",
      "0123456789abcdefghij\t\tN",
      "0123456789abcdefghij\x1b[IN",
      "0123456789abcdefghij\x1b[3IN",
      "0123456789abcdefghij\x1b[ZN",
      "0123456789abcdefg\tNM",
      "\x1b*0\x1bnlqk\x0flqk",
      "\x1b+0\x1bolqk\x1b*0\x1bNqq\x1b+0\x1bOqq",
      "\x1b)0\x1b*0\x1bn\x1b" "7\x0e\x1b" "8qx\x0fq",
      "\x1b*0\x1b}\x1bNq",
  };
  expect_as_tmux_shows(cases);
}

// tmux's own reading: IL and DL outside the scrolling region (rows 2 to 4
// here) act from the cursor's line to the screen's last, IL and ICH
// blanking only what they moved from; HPR, VPR and CHT move nothing; REP
// repeats only ASCII, up to the right edge. A restore with nothing saved
// goes to the top left corner, origin mode off, as in xterm and kitty.
TEST(ScreenTmux, EditsMovesAndRepeatsAsTmuxReadsThem) {
  if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
#define ROWS "\x1b[1;1Hr0\x1b[2;1Hr1\x1b[3;1Hr2\x1b[4;1Hr3\x1b[5;1Hr4\x1b[6;1Hr5\x1b[2;4r"
  const char* cases[] = {
      ROWS "\x1b[1;3H\x1b[LX",
      ROWS "\x1b[1;3H\x1b[2LX",
      ROWS "\x1b[1;3H\x1b[4LX",
      ROWS "\x1b[1;3H\x1b[6LX",
      ROWS "\x1b[1;3H\x1b[9LX",
      ROWS "\x1b[5;3H\x1b[LX",
      ROWS "\x1b[6;3H\x1b[LX",
      ROWS "\x1b[1;3H\x1b[MX",
      ROWS "\x1b[1;3H\x1b[4MX",
      ROWS "\x1b[1;3H\x1b[9MX",
      ROWS "\x1b[5;3H\x1b[MX",
      // Inside the region, as every terminal does.
      ROWS "\x1b[3;3H\x1b[LX",
      ROWS "\x1b[3;3H\x1b[9LX",
      ROWS "\x1b[3;3H\x1b[9MX",
      ROWS "\x1b[2;3H\x1b[4aX\x1b[2eY",
      ROWS "\x1b[2;3H\x1b[IX\x1b[2IY",
      ROWS "\x1b[1;1H\x1b[11@",
      ROWS "\x1b[1;16H\x1b[3@",
      ROWS "\x1b[1;18H\x1b[3@",
      ROWS "\x1b[1;1H\x1b[11P",
      ROWS "\x1b[?6h\x1b" "8X\x1b[?6l",
      ROWS "\x1b[?6h\x1b[uX",
      ROWS "\x1b[2;16Hab\x1b[9bZ",
      ROWS "\x1b[2;1Hab\x1b[1e\x1b[1a\x1b[I\x1b[2b",
      ROWS "\x1b[2;1Hab\x1b[1C\x1b[2b",
      ROWS "\x1b[2;1H\xc3\xa9\x1b[3b",
      ROWS "\x1b[2;1He\xcc\x81\x1b[3b",
      ROWS "\x1b[2;1H\xe4\xb8\x80\x1b[3b",
      ROWS "\x1b[2;20Hq\x1b[2bZ",
  };
#undef ROWS
  expect_as_tmux_shows(cases, edit_rules(TerminalKind::Tmux));
}

}  // namespace
}  // namespace vantok::overlay
