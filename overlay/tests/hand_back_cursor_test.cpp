// The hand-back leaves the cursor where the shell had it. The end may visit
// the alternate screen to pop what a child left on its keyboard stack, and
// terminals move the cursor on such visits differently: the host stream is
// read on a VT screen as xterm and as kitty read it.

#include <signal.h>

#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "support/session_terminal.hpp"
#include "vantok/overlay/overlay_session.hpp"
#include "vantok/render/text.hpp"
#include "vantok/test_support/terminal_reading.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;
using test_support::Reading;
using testing::SessionTerminal;

constexpr Reading kBothReadings[] = {Reading::Xterm, Reading::Kitty};

class SilentHandler : public OverlayHandler {};

// A VT screen with an alternate screen that read `bytes` as `reading` does.
struct ReadScreen {
  ReadScreen(std::string_view bytes, Reading reading) : screen(24, 80) {
    screen.enable_alternate_screen();
    test_support::TerminalReading terminal(reading);
    std::string plain;
    terminal.feed(bytes, plain);
    screen.feed(plain);
  }
  test_support::VtScreen screen;
};

// (row, column), 0-based, of the cursor after twelve lines, "abc" and `bytes`.
struct ScreenVisit {
  const char* name;
  std::string bytes;
  std::pair<int, int> xterm;
  std::pair<int, int> kitty;
};

// The readings move the cursor as xterm 379 and kitty 0.26.5 were measured
// to, on each way of switching screens.
TEST(TerminalReadingScreens, MoveTheCursorAsTheTerminalsDo) {
  const std::pair<int, int> shell{12, 3}, home{0, 0};
  const ScreenVisit visits[] = {
      {"1049", "\x1b[?1049h\x1b[?1049l", shell, shell},
      {"1047", "\x1b[?1047h\x1b[?1047l", shell, home},
      {"47", "\x1b[?47h\x1b[?47l", shell, home},
      {"1047_entered", "\x1b[?1047h", shell, home},
      {"1047_on_the_alternate", "\x1b[?1049h\x1b[5;5H\x1b[?1047h", {4, 4}, {4, 4}},
      {"moved_on_the_alternate", "\x1b[?1047h\x1b[20;20H\x1b[?1047l", {19, 19}, {19, 19}},
      {"saved_around", "\x1b" "7\x1b[?1047h\x1b[?1047l\x1b" "8", shell, shell},
      {"1049_left_unsaved", "\x1b[?1047h\x1b[?1049l", home, home},
  };
  std::string lines;
  for (int i = 1; i <= 12; ++i) lines += std::to_string(i) + "\r\n";
  for (const ScreenVisit& v : visits) {
    for (Reading reading : kBothReadings) {
      const ReadScreen read(lines + "abc" + v.bytes, reading);
      EXPECT_EQ(read.screen.cursor(), reading == Reading::Xterm ? v.xterm : v.kitty)
          << v.name << " " << test_support::reading_name(reading);
    }
  }
}

struct HandBackCase {
  const char* name;
  std::string output;  // between the shell's "abc" and "xyz"
};

void PrintTo(const HandBackCase& c, std::ostream* os) { *os << c.name; }

// The child exits, the hot key ends the session, the session gets a signal.
enum class HandBackEnding { Exits, HotKey, Signalled };

class HandBackCursor : public ::testing::TestWithParam<std::tuple<HandBackCase, HandBackEnding>> {};

TEST_P(HandBackCursor, StaysWhereTheShellHadIt) {
  const auto& [c, ending] = GetParam();
  const std::string output = "one\ntwo\nabc" + c.output + "xyz\n";
  const std::string script = ending == HandBackEnding::Exits ? "printf '%s' \"$1\"" : "printf '%s' \"$1\"; sleep infinity";
  SessionTerminal terminal([&] {
    SilentHandler handler;
    return OverlaySession::run(OverlayOptions::defaults().with_command({"sh", "-c", script, "sh", output}), handler);
  });
  ASSERT_TRUE(terminal.started());
  if (ending != HandBackEnding::Exits) {
    ASSERT_TRUE(terminal.wait_until([](const std::string& host) {
      const std::size_t at = host.find("xyz");
      return at != std::string::npos && host.find('\n', at) != std::string::npos;
    })) << escape_debug(terminal.host());
    if (ending == HandBackEnding::HotKey) terminal.send("\x1d");
    if (ending == HandBackEnding::Signalled) terminal.signal(SIGTERM);
  }
  ASSERT_TRUE(terminal.wait_exit().has_value()) << terminal.error();
  for (Reading reading : kBothReadings) {
    const ReadScreen read(terminal.host(), reading);
    EXPECT_EQ(read.screen.cursor(), std::make_pair(3, 0))
        << test_support::reading_name(reading) << ": " << escape_debug(terminal.host());
    EXPECT_EQ(read.screen.row_text(2), "abcxyz") << test_support::reading_name(reading) << escape_debug(terminal.host());
  }
}

std::string hand_back_case_name(const ::testing::TestParamInfo<std::tuple<HandBackCase, HandBackEnding>>& info) {
  static constexpr const char* kEndings[] = {"exits", "hot_key", "signalled"};
  return std::string(std::get<0>(info.param).name) + "_" + kEndings[static_cast<std::size_t>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Children, HandBackCursor,
    ::testing::Combine(
        ::testing::Values(
            // vim's way: flags set on the alternate screen, which it leaves.
            HandBackCase{"flags_on_the_alternate_screen", "\x1b[?1049h\x1b[=1uq\x1b[?1049l"},
            HandBackCase{"entries_on_the_alternate_screen", "\x1b[?1049h\x1b[>1u\x1b[>5u\x1b[5;5Hq\x1b[?1049l"},
            HandBackCase{"entries_on_both_screens", "\x1b[>1u\x1b[?1049h\x1b[>1u\x1b[?1049l"},
            // A mode too large to read may be any: the child may stand on
            // either screen.
            HandBackCase{"screen_unknown", "\x1b[?70000l"},
            HandBackCase{"screen_unknown_with_flags", "\x1b[?70000l\x1b[=1u"}),
        ::testing::Values(HandBackEnding::Exits, HandBackEnding::HotKey, HandBackEnding::Signalled)),
    hand_back_case_name);

}  // namespace
}  // namespace vantok::overlay
