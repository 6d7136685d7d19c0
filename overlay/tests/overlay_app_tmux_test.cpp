// overlay_app (a real shell behind the overlay's marker box) in tmux: keys,
// the wheel, a resize and the hot key, with the terminal put back each time.

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/overlay_app.hpp"
#include "vantok/test_support/tmux_server.hpp"

namespace {

using vantok::overlay::testing::kApp;
using vantok::overlay::testing::kBox;
using vantok::test_support::lines_of;
using vantok::test_support::ModeRecord;
using vantok::test_support::sgr_mouse;
using vantok::test_support::TmuxServer;

void trim_right(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

// A screen line equal to `line` once the marker box beside it is taken off.
bool has_line(const std::string& screen, const std::string& line) {
  for (std::string l : lines_of(screen)) {
    trim_right(l);
    if (l.ends_with(kBox) || l.ends_with("+----+")) l.resize(l.size() - 6);
    trim_right(l);
    if (l == line) return true;
  }
  return false;
}

class OverlayAppTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  }
  // The app over sh with a plain prompt, recorded around.
  void start(const std::string& arguments) {
    tmux_.start(record_.around("PS1='$ ' " + kApp + " " + arguments));
    ASSERT_TRUE(tmux_.wait_for(kBox)) << tmux_.screen();
  }
  void type(const std::string& line) {
    tmux_.keys("-l " + TmuxServer::quote(line));
    tmux_.keys("Enter");
  }
  void quit() {
    tmux_.keys("C-]");
    ASSERT_TRUE(tmux_.wait_for("status=0")) << tmux_.screen();
    EXPECT_TRUE(record_.restored()) << record_.modes();
  }

  TmuxServer tmux_;
  ModeRecord record_{"overlay-app"};
};

TEST_F(OverlayAppTmux, KeysReachTheShellAndTheHotKeyQuits) {
  start("sh");
  type("echo $((6 * 7))");
  ASSERT_TRUE(tmux_.wait_until([](const std::string& s) { return has_line(s, "42"); })) << tmux_.screen();
  quit();
}

TEST_F(OverlayAppTmux, TheWheelScrollsBackAtAPrompt) {
  start("--mouse sh");
  type("seq 1 100");
  ASSERT_TRUE(tmux_.wait_until([](const std::string& s) { return has_line(s, "100"); })) << tmux_.screen();
  ASSERT_FALSE(has_line(tmux_.screen(), "70"));
  for (int i = 0; i < 3; ++i) tmux_.keys(sgr_mouse(64, 10, 10, 'M'));
  ASSERT_TRUE(tmux_.wait_until([](const std::string& s) { return has_line(s, "70"); })) << tmux_.screen();
  // Typing returns the view to the live screen.
  type("echo back");
  ASSERT_TRUE(tmux_.wait_until([](const std::string& s) { return has_line(s, "back") && !has_line(s, "70"); }))
      << tmux_.screen();
  quit();
}

TEST_F(OverlayAppTmux, AResizeKeepsTheScreensText) {
  start("sh");
  type("echo kept text");
  ASSERT_TRUE(tmux_.wait_until([](const std::string& s) { return has_line(s, "kept text"); })) << tmux_.screen();
  tmux_.resize(100, 30);
  // The box moves to the new right edge; the shell's text stays.
  ASSERT_TRUE(tmux_.wait_until([](const std::string& s) {
    const auto lines = lines_of(s);
    return lines.size() > 1 && lines[1].size() >= 100 && lines[1].substr(94, 6) == kBox && has_line(s, "kept text");
  })) << tmux_.screen();
  quit();
}

TEST_F(OverlayAppTmux, TheHotKeyPutsBackWhatTheChildSet) {
  tmux_.start(record_.around(kApp + " sh -c " +
                             TmuxServer::quote("printf '\\033[?25l\\033[4h\\033[?1h\\033=\\033[?1000h\\033[?7l"
                                               "\\033[?1049h\\033[5;10rset'; sleep infinity") +
                             "; tmux display -p 'flags=#{cursor_flag} #{insert_flag} #{keypad_cursor_flag} "
                             "#{keypad_flag} #{mouse_any_flag} #{wrap_flag} #{alternate_on} #{scroll_region_upper}'"));
  ASSERT_TRUE(tmux_.wait_for("set")) << tmux_.screen();
  tmux_.keys("C-]");
  ASSERT_TRUE(tmux_.wait_for("status=0")) << tmux_.screen();
  EXPECT_TRUE(has_line(tmux_.screen(), "flags=1 0 0 0 0 1 0 0")) << tmux_.screen();
  EXPECT_TRUE(record_.restored()) << record_.modes();
}

// Rows of emoji whose layout terminals disagree about, under the box: when
// the box goes (the hot key) or the size changes, the overlay repaints them
// from its mirror. Each row must read as tmux alone lays out the same bytes.
// A case a cluster and whether the size changes, each a ctest case of its
// own: two tmux servers a case.
struct EmojiCase {
  const char* name;
  const char* cluster;
  bool resize;
};

// The probe's samples, then clusters no sample stands for.
constexpr std::pair<const char*, const char*> kEmojiClusters[] = {
    {"heart", "\u2764\uFE0F"},
    {"watch_text", "\u231A\uFE0E"},
    {"thumb_tone", "\U0001F44D\U0001F3FD"},
    {"family", "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
    {"keycap", "1\uFE0F\u20E3"},
    {"flag", "\U0001F1EB\U0001F1F7"},
    {"hangul", "\u1100\u1161"},
    {"coder_tone", "\U0001F469\U0001F3FD\u200D\U0001F4BB"},
    {"letter_emoji", "a\uFE0F"},
    {"bare_keycap", "1\u20E3"},
    {"hangul_final", "\u1100\u1161\u11A8"},
    {"hangul_double", "\u1100\u1100\u1161"},
};

std::vector<EmojiCase> emoji_cases() {
  std::vector<EmojiCase> cases;
  for (const auto& [name, cluster] : kEmojiClusters) {
    cases.push_back({name, cluster, false});
    cases.push_back({name, cluster, true});
  }
  return cases;
}

class OverlayAppTmuxEmoji : public ::testing::TestWithParam<EmojiCase> {
 protected:
  void SetUp() override {
    if (!TmuxServer::available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(OverlayAppTmuxEmoji, RowsComeBackAsTheTerminalLaidThemOut) {
  const std::string digits = "0123456789012345678901234567890123";
  const std::string c(GetParam().cluster);
  const std::string rows = c + " " + digits + "\\r\\n" + "ab" + c + " " + digits.substr(0, 30) + "\\r\\n" + c + c +
                           " " + digits.substr(0, 28) + "\\r\\n";
  const std::string print = "printf " + TmuxServer::quote(rows + "end");
  TmuxServer alone;
  alone.start(print + "; exec sleep infinity", 40, 10);
  ASSERT_TRUE(alone.wait_for("end")) << alone.screen();
  const auto expected = lines_of(alone.screen());

  TmuxServer tmux;
  ModeRecord record{"overlay-app-emoji"};
  tmux.start(record.around(kApp + " --widths sh -c " + TmuxServer::quote(print + "; exec sleep infinity")), 40, 10);
  ASSERT_TRUE(tmux.wait_for(kBox)) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for("end")) << tmux.screen();
  if (GetParam().resize) {
    tmux.resize(50, 10);
    ASSERT_TRUE(tmux.wait_until([](const std::string& s) {
      const auto lines = lines_of(s);
      return lines.size() > 1 && lines[1].ends_with(kBox);
    })) << tmux.screen();
  }
  tmux.keys("C-]");
  ASSERT_TRUE(tmux.wait_for("status=0")) << tmux.screen();
  const auto shown = lines_of(tmux.screen());
  ASSERT_GE(shown.size(), 3u);
  for (std::size_t y = 0; y < 3; ++y) {
    std::string line = shown[y], want = expected[y];
    trim_right(line);
    trim_right(want);
    EXPECT_EQ(line, want) << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Clusters, OverlayAppTmuxEmoji, ::testing::ValuesIn(emoji_cases()),
                         [](const ::testing::TestParamInfo<EmojiCase>& info) {
                           return std::string(info.param.name) + (info.param.resize ? "_resized" : "");
                         });

}  // namespace
