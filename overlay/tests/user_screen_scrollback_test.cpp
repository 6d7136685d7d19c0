// The screen the user was reading when the session started stays in the
// terminal's scrollback, in order. xterm and kitty keep nothing an erase of
// the display takes, so the host stream is read on a VT screen that keeps
// only what scrolls off the top, as xterm and kitty read it; and in tmux
// with its scroll on clear turned off.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/session_terminal.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/terminal_reading.hpp"
#include "vantok/test_support/tmux_server.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;
using test_support::Reading;
using testing::SessionTerminal;

class SilentHandler : public OverlayHandler {};

constexpr int kUserRows = 24;
constexpr int kUserColumns = 80;

// What the shell showed: `seq 1 40` and the command line that started the
// session, with the cursor on the row after it.
std::vector<std::string> user_lines() {
  std::vector<std::string> lines;
  for (int i = 1; i <= 40; ++i) lines.push_back(std::to_string(i));
  lines.push_back("$ vantok hud");
  return lines;
}

std::string shell_output() {
  std::string out;
  for (const std::string& line : user_lines()) out += line + "\r\n";
  return out;
}

// The lines the user can scroll back to and see, oldest first, blank ones
// left out.
std::vector<std::string> readable_lines(const test_support::VtScreen& screen) {
  std::vector<std::string> lines;
  for (std::string& line : screen.scrollback_text()) {
    if (!line.empty()) lines.push_back(std::move(line));
  }
  for (int y = 0; y < kUserRows; ++y) {
    if (std::string line = screen.row_text(y); !line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

struct ScrollbackCase {
  const char* name;
  bool alt_screen;
};

void PrintTo(const ScrollbackCase& c, std::ostream* os) { *os << c.name; }

class UserScreenScrollback : public ::testing::TestWithParam<ScrollbackCase> {};

TEST_P(UserScreenScrollback, KeepsEveryLineInOrder) {
  const ScrollbackCase& c = GetParam();
  SessionTerminal terminal([&] {
    SilentHandler handler;
    auto options = OverlayOptions::defaults().with_command({"sh", "-c", "printf child"});
    options.alt_screen = c.alt_screen;
    return OverlaySession::run(std::move(options), handler);
  });
  ASSERT_TRUE(terminal.started());
  ASSERT_TRUE(terminal.wait_exit().has_value()) << terminal.error();
  for (Reading reading : {Reading::Xterm, Reading::Kitty}) {
    test_support::VtScreen screen(kUserRows, kUserColumns);
    screen.enable_alternate_screen();
    screen.keep_scrollback();
    test_support::TerminalReading terminal_reading(reading);
    std::string plain;
    terminal_reading.feed(shell_output() + terminal.host(), plain);
    screen.feed(plain);
    const std::vector<std::string> lines = readable_lines(screen);
    const std::vector<std::string> wanted = user_lines();
    ASSERT_GE(lines.size(), wanted.size()) << test_support::reading_name(reading) << escape_debug(terminal.host());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(wanted.size())),
              wanted)
        << test_support::reading_name(reading) << escape_debug(terminal.host());
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, UserScreenScrollback,
                         ::testing::Values(ScrollbackCase{"on_the_users_screen", false},
                                           ScrollbackCase{"on_the_alternate_screen", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// tmux keeps what an erase takes only with its scroll on clear; turned off,
// it reads the start as xterm and kitty do, and its history is the oracle.
TEST(UserScreenScrollbackTmux, HistoryHoldsTheScreenBeforeTheSession) {
  if (!test_support::TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::TmuxServer tmux;
  test_support::ModeRecord record{"user-screen-scrollback"};
  tmux.start(record.around("tmux set -w scroll-on-clear off; seq 1 40; echo '$ vantok hud'; " +
                           std::string(VANTOK_OVERLAY_APP) + " sh -c 'printf child; sleep infinity'"),
             kUserColumns, kUserRows);
  ASSERT_TRUE(tmux.wait_for("child")) << tmux.screen();
  tmux.keys("C-]");
  ASSERT_TRUE(tmux.wait_for("status=0")) << tmux.screen();
  std::vector<std::string> lines;
  for (std::string& line : test_support::lines_of(tmux.command("capture-pane -p -S - -t test"))) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(std::move(line));
  }
  const std::vector<std::string> wanted = user_lines();
  ASSERT_GE(lines.size(), wanted.size()) << tmux.screen();
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(wanted.size())),
            wanted);
}

}  // namespace
}  // namespace vantok::overlay
