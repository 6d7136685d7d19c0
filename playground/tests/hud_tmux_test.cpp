// The HUD over a real shell in a real terminal emulator (tmux): the box in
// the top-right corner, typing that reaches the shell, clicks on its tabs
// and on a quick macro the shell then runs, dragging it by its title, hiding
// while a full-screen program runs, a resize that keeps the shell's text,
// and Ctrl+] leaving the terminal and tmux's modes as they were.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "vantok/test_support/tmux_server.hpp"

namespace {

using Tmux = vantok::test_support::TmuxServer;
using vantok::test_support::lines_of;
using vantok::test_support::ModeRecord;
using vantok::test_support::sgr_click;
using vantok::test_support::sgr_mouse;

constexpr std::string_view kTitle = "╭─vantok HUD  ·  drag title";
// The modes a program could leave behind in the pane.
constexpr const char* kPaneModes =
    "#{cursor_flag} #{insert_flag} #{keypad_cursor_flag} #{keypad_flag} #{mouse_any_flag} #{mouse_sgr_flag} "
    "#{wrap_flag} #{alternate_on} #{scroll_region_upper}";

// Every character on these screens is one column wide: the column of a byte
// offset is the count of characters before it.
int column_at(std::string_view line, std::size_t offset) {
  int column = 0;
  for (std::size_t i = 0; i < offset; ++i) column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  return column;
}

// The 0-based (column, row) where `text` starts on the screen.
std::optional<std::pair<int, int>> locate(const std::string& screen, std::string_view text) {
  const std::vector<std::string> rows = lines_of(screen);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (const std::size_t at = rows[y].find(text); at != std::string::npos) {
      return std::pair(column_at(rows[y], at), static_cast<int>(y));
    }
  }
  return std::nullopt;
}

TEST(HudInTerminal, FloatsOverTheShellAnswersTheMouseAndRestores) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  const ModeRecord modes("hud");
  std::ofstream(modes.dir() / "hudmark") << "x";
  Tmux tmux;
  tmux.start("cd " + Tmux::quote(modes.dir().string()) +
                 " && exec env -i VANTOK_TEST_OWNER=\"$VANTOK_TEST_OWNER\" PATH=/usr/bin:/bin TERM=xterm-256color SHELL=/bin/sh PS1='$ ' /bin/sh",
             100, 30);
  ASSERT_TRUE(tmux.wait_for("$")) << tmux.screen();
  const std::string pane_modes = tmux.display(kPaneModes);
  tmux.keys("-l " + Tmux::quote(modes.around(std::string("'") + VANTOK_EXECUTABLE + "' hud")));
  tmux.keys("Enter");

  // Top right: 46 columns with one free column to the right.
  ASSERT_TRUE(tmux.wait_for(kTitle)) << tmux.screen();
  EXPECT_EQ(locate(tmux.screen(), kTitle), std::pair(53, 0)) << tmux.screen();
  EXPECT_EQ(locate(tmux.screen(), "● Shell ready · Ctrl+] exit"), std::pair(55, 1)) << tmux.screen();

  tmux.keys("-l 'echo typed-$((40+2))'");
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for("typed-42")) << tmux.screen();

  const auto click = [&](std::string_view label) {
    const auto at = locate(tmux.screen(), label);
    ASSERT_TRUE(at) << label << "\n" << tmux.screen();
    tmux.keys(sgr_click(at->first + 1, at->second + 1));
  };
  click("Tasks 0/3");
  ASSERT_TRUE(tmux.wait_for("[ ] Review git status & diff")) << tmux.screen();
  click("Quick");
  ASSERT_TRUE(tmux.wait_for("One-click commands injected into shell:")) << tmux.screen();
  click("ls -la");
  // The button's "✓ Sent: ls -la" lasts 700 ms: checked on the box's own
  // bytes, not against this terminal's timing.
  ASSERT_TRUE(tmux.wait_for("hudmark")) << "the shell ran it\n" << tmux.screen();

  // The title row drags: from box column 5 to terminal column 30, row 10.
  tmux.keys(sgr_mouse(0, 54 + 5, 1, 'M'));
  tmux.keys(sgr_mouse(32, 30, 10, 'M'));
  tmux.keys(sgr_mouse(0, 30, 10, 'm'));
  ASSERT_TRUE(tmux.wait_until([](const std::string& s) { return locate(s, kTitle) == std::pair(24, 9); }))
      << tmux.screen();

  // A full-screen program hides the box; it comes back after, once a key
  // ends the program (not a fixed time, which a loaded machine may miss).
  // The typed line spells the space as \040, so only the program's own
  // screen reads "[full screen]".
  tmux.keys("-l \"printf '\\033[?1049h[full\\040screen]'; read -r _; printf '\\033[?1049l'\"");
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_until([](const std::string& s) {
    return s.find("[full screen]") != std::string::npos && s.find("vantok HUD") == std::string::npos;
  })) << tmux.screen();
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_until([](const std::string& s) {
    return s.find("[full screen]") == std::string::npos && s.find("vantok HUD") != std::string::npos;
  })) << tmux.screen();

  // A smaller terminal clamps the dragged box; the shell's text stays.
  tmux.resize(80, 24);
  ASSERT_TRUE(tmux.wait_until([](const std::string& s) { return locate(s, kTitle) == std::pair(24, 8); }))
      << tmux.screen();
  EXPECT_TRUE(tmux.wait_for("typed-42")) << tmux.screen();

  tmux.keys("C-]");
  ASSERT_TRUE(tmux.wait_for("status=0")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("vantok HUD"), std::string::npos) << tmux.screen();
  EXPECT_TRUE(modes.restored()) << modes.modes();
  EXPECT_EQ(tmux.display(kPaneModes), pane_modes);
}

// The box's 46 x 16 cells in the top-right corner of a 100-column pane.
std::vector<std::string> box_of(const std::string& screen) {
  std::vector<std::string> box;
  for (const std::string& row : lines_of(screen)) {
    if (box.size() == 16) break;
    std::size_t at = 0;
    while (at < row.size() && column_at(row, at) < 53) ++at;
    box.push_back(row.substr(at));
  }
  return box;
}

TEST(HudInTerminal, KeysEchoedBelowTheBoxLeaveItAsItWas) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.start("exec env -i VANTOK_TEST_OWNER=\"$VANTOK_TEST_OWNER\" PATH=/usr/bin:/bin TERM=xterm-256color SHELL=/bin/sh PS1='$ ' /bin/sh", 100, 30);
  ASSERT_TRUE(tmux.wait_for("$")) << tmux.screen();
  // The screen filled first: the shell's prompt stands below the box.
  tmux.keys("-l " + Tmux::quote(std::string("'") + VANTOK_EXECUTABLE + "' hud -- /bin/sh -c 'seq 1 40; exec /bin/sh'"));
  tmux.keys("Enter");
  ASSERT_TRUE(tmux.wait_for(kTitle)) << tmux.screen();
  const auto last_row_starts = [](std::string_view text) {
    return [text](const std::string& s) {
      const std::vector<std::string> rows = lines_of(s);
      return rows.size() == 30 && rows[29].starts_with(text);
    };
  };
  ASSERT_TRUE(tmux.wait_until(last_row_starts("$"))) << tmux.screen();
  const std::vector<std::string> before = box_of(tmux.screen());
  tmux.keys("-l 'echo below'");
  ASSERT_TRUE(tmux.wait_until(last_row_starts("$ echo below"))) << tmux.screen();
  EXPECT_EQ(box_of(tmux.screen()), before) << tmux.screen();
  tmux.keys("C-]");
  ASSERT_TRUE(tmux.wait_until_gone("vantok HUD")) << tmux.screen();
}

// The session's start keeps the lines above the cursor in tmux's history,
// and no blank row for the cursor's: history and screen read as with the
// child alone.
TEST(HudInTerminal, HistoryReadsAsWithTheChildAlone) {
  if (!Tmux::available()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  const auto script = [](const std::string& overlay) {
    return "sh -c \"echo one; echo two; " + overlay + " sh -c 'echo inside'; echo AFTER-END; sleep infinity\"";
  };
  tmux.start(script(std::string("'") + VANTOK_EXECUTABLE + "' hud --"), 80, 10);
  tmux.command("new-session -d -x 80 -y 10 -s alone " + Tmux::quote(script("")));
  const auto everything = [&](const std::string& session) {
    std::string text = tmux.command("capture-pane -p -S - -E - -t " + session);
    text.erase(text.find_last_not_of('\n') + 1);
    return text;
  };
  ASSERT_TRUE(tmux.wait_for("AFTER-END", std::chrono::seconds(30))) << tmux.screen();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (everything("alone").find("AFTER-END") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(everything("test"), everything("alone"));
  EXPECT_EQ(everything("alone"), "one\ntwo\ninside\nAFTER-END");
}

}  // namespace
