/*
 * Checks how one call of read_terminal_input sorts what a descriptor holds: the hot key, bytes
 * left in the caller's buffer, nothing ready, or the terminal's end. Pipes stand in for the
 * terminal where bytes or an end of file are enough, and a pseudo terminal provides the hang-up.
 * Each test brings its descriptor into the wanted state before the call, so one thread does both
 * sides.
 */
#include "vantok/overlay/terminal_input.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "vantok/test_support/pty_pair.hpp"

namespace vantok::overlay {
namespace {

using namespace std::string_view_literals;

struct Case {
  const char* name;
  // Made from a plain literal, this stops at the first NUL; a case that sends a zero byte needs
  // the sv suffix.
  std::string_view sent;
  bool enabled;
  std::uint8_t hot_key;
  TerminalInput expected;
};

// 93 is the code of ], and Ctrl keeps its low five bits: 93 & 0x1f is 0x1d. In the escape forms
// the modifier is 1 plus 4 for Ctrl, hence 5. After the colon, 1 is a press and 3 a release, which
// must pass as bytes.
TEST(ReadTerminalInput, PassesBytesAndFindsTheHotKey) {
  const Case cases[] = {
      {"the byte", "\x1d", true, DEFAULT_HOT_KEY, HotKeyPressed{}},
      {"progressive keyboard", "\x1b[93;5u", true, DEFAULT_HOT_KEY, HotKeyPressed{}},
      {"progressive keyboard with event", "\x1b[93;5:1u", true, DEFAULT_HOT_KEY, HotKeyPressed{}},
      {"modifyOtherKeys", "\x1b[27;5;93~", true, DEFAULT_HOT_KEY, HotKeyPressed{}},
      {"after other bytes", "abc\x1b[A\x1d", true, DEFAULT_HOT_KEY, HotKeyPressed{}},
      {"before other bytes", "\x1b[93;5uxyz", true, DEFAULT_HOT_KEY, HotKeyPressed{}},
      {"another hot key", "\x1b[97;5u", true, 0x01, HotKeyPressed{}},
      {"disabled", "\x1d", false, DEFAULT_HOT_KEY, TerminalBytes{1}},
      {"disabled, protocol form", "\x1b[93;5u", false, DEFAULT_HOT_KEY, TerminalBytes{7}},
      {"text", "abc", true, DEFAULT_HOT_KEY, TerminalBytes{3}},
      {"focus report", "\x1b[I", true, DEFAULT_HOT_KEY, TerminalBytes{3}},
      {"SGR mouse report", "\x1b[<0;12;5M\x1b[<0;12;5m", true, DEFAULT_HOT_KEY, TerminalBytes{20}},
      {"] without Ctrl", "\x1b[93u]", true, DEFAULT_HOT_KEY, TerminalBytes{6}},
      {"Ctrl+] released", "\x1b[93;5:3u", true, DEFAULT_HOT_KEY, TerminalBytes{9}},
      // An escape hot key is the lone byte, never the start of a sequence.
      {"escape hot key, a sequence", "\x1b[I", true, 0x1B, TerminalBytes{3}},
      {"escape hot key, alone", "\x1b", true, 0x1B, HotKeyPressed{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<int, 2> fds{};
    ASSERT_EQ(pipe(fds.data()), 0);
    ASSERT_EQ(write(fds[1], c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    std::array<char, TERMINAL_READ_MAX> buffer{};
    auto input = read_terminal_input(buffer, c.enabled, c.hot_key, fds[0]);
    close(fds[0]);
    close(fds[1]);
    ASSERT_TRUE(input.has_value()) << input.error().message();
    EXPECT_EQ(*input, c.expected);
    if (const auto* bytes = std::get_if<TerminalBytes>(&*input)) {
      EXPECT_EQ(std::string_view(buffer.data(), bytes->count), c.sent) << "passed unchanged";
    }
  }
}

TEST(ReadTerminalInput, TellsNothingReadyFromTheTerminalsEnd) {
  std::array<char, 64> buffer{};
  {
    SCOPED_TRACE("end of file");
    std::array<int, 2> fds{};
    ASSERT_EQ(pipe(fds.data()), 0);
    // With no writer left, reading the empty pipe returns 0 at once; with one still open, it would
    // block.
    close(fds[1]);
    EXPECT_EQ(read_terminal_input(buffer, true, DEFAULT_HOT_KEY, fds[0]), TerminalInput(TerminalGone{}));
    close(fds[0]);
  }
  {
    SCOPED_TRACE("hung-up terminal");
    test_support::PtyPair pty;
    ASSERT_TRUE(pty.opened());
    pty.close_master();
    EXPECT_EQ(read_terminal_input(buffer, true, DEFAULT_HOT_KEY, pty.slave), TerminalInput(TerminalGone{}));
  }
  {
    SCOPED_TRACE("nothing there");
    std::array<int, 2> fds{};
    // The write end stays open so that the empty pipe is not at its end, and O_NONBLOCK makes the
    // read fail with EAGAIN instead of waiting.
    ASSERT_EQ(pipe2(fds.data(), O_NONBLOCK), 0);
    EXPECT_EQ(read_terminal_input(buffer, true, DEFAULT_HOT_KEY, fds[0]), TerminalInput(NothingReady{}));
    close(fds[0]);
    close(fds[1]);
  }
}

}  // namespace
}  // namespace vantok::overlay
