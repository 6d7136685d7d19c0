/*
 * Checks what TerminalState does to a pseudo terminal: save records the attributes, enter_raw
 * changes them, and restore puts them back, drops unread input and shows the cursor. Attributes
 * are read on the slave side; late input is written to the master side, where the screen's output
 * is also read. A closed descriptor and /dev/null provide the failures.
 */
#include "vantok/overlay/terminal_state.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_terminal.hpp"
#include "vantok/render/log.hpp"

namespace vantok::overlay {
namespace {

using testing::same_attributes;
using testing::TestTerminal;

TEST(TerminalState, RawIsExactlyTheChildsPassThrough) {
  TestTerminal terminal;
  // Every flag raw mode concerns on, plus some it must keep.
  termios cooked = terminal.attributes();
  cooked.c_iflag |= IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IUTF8 | IXANY;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ECHO | ECHONL | ICANON | ISIG | IEXTEN | ECHOE;
  cooked.c_cflag = (cooked.c_cflag & ~tcflag_t(CSIZE)) | CS7 | CREAD;
  ASSERT_EQ(tcsetattr(terminal.slave, TCSANOW, &cooked), 0);
  // Read back because tcsetattr reports success even if only some of the changes took; the checks
  // below compare with what the terminal really holds.
  cooked = terminal.attributes();

  auto state = TerminalState::save(terminal.slave, terminal.slave);
  ASSERT_TRUE(state.has_value());
  ASSERT_TRUE(state->enter_raw().has_value());
  const termios raw = terminal.attributes();
  EXPECT_EQ(raw.c_iflag, IUTF8 | IXANY);
  EXPECT_EQ(raw.c_oflag, cooked.c_oflag & ~tcflag_t(OPOST));
  EXPECT_EQ(raw.c_lflag, cooked.c_lflag & ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  EXPECT_EQ(raw.c_cflag & CSIZE, tcflag_t(CS8));
  EXPECT_EQ(raw.c_cflag & ~tcflag_t(CSIZE), cooked.c_cflag & ~tcflag_t(CSIZE));
  // One byte is enough to end a read and no timer runs, while the other control characters, such
  // as VINTR, keep their values.
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_cc[VINTR], cooked.c_cc[VINTR]);

  state->restore();
  EXPECT_TRUE(same_attributes(terminal.attributes(), cooked)) << "restore gives back what save found";
  // The whole output since the terminal was opened, so this also shows that save and enter_raw
  // write nothing.
  EXPECT_EQ(terminal.screen(), "\x1b[?25h");
}

// Bytes the terminal sent after the session's last read go with the end
// instead of reaching the shell as typed text.
TEST(TerminalState, InputLeftUnreadIsDroppedWithTheEnd) {
  TestTerminal terminal;
  auto state = TerminalState::save(terminal.slave, terminal.slave);
  ASSERT_TRUE(state.has_value());
  ASSERT_TRUE(state->enter_raw().has_value());
  const std::string late = "\x1b[?62;22cq";
  ASSERT_EQ(write(terminal.master, late.data(), late.size()), static_cast<ssize_t>(late.size()));
  pollfd input{terminal.slave, POLLIN, 0};
  // Waits until the bytes are readable on the slave side; otherwise restore could run before they
  // arrive and the test would prove nothing. Raw mode is needed here too, as the bytes hold no
  // newline.
  ASSERT_EQ(poll(&input, 1, 10000), 1) << "the bytes never reached the input";
  state->restore();
  ASSERT_TRUE(state->enter_raw().has_value());  // raw again: a cooked read waits for a whole line
  EXPECT_EQ(poll(&input, 1, 0), 0) << "left for the shell";
  state->restore();
}

TEST(TerminalState, AFailedRestoreIsLoggedAndShowsTheCursor) {
  TestTerminal terminal;
  // The input side is gone by the time the way out restores it.
  const int input = dup(terminal.slave);
  ASSERT_GE(input, 0);
  auto state = TerminalState::save(input, terminal.slave);
  ASSERT_TRUE(state.has_value());
  // Only the duplicate is closed: setting attributes through it now fails, while terminal.slave
  // still takes output.
  close(input);
  auto capture = log::CaptureSink::install(log::Level::Error);
  state->restore();
  const std::vector<std::string> logged = capture->messages("overlay::terminal");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("Failed to restore the terminal's attributes"), std::string::npos) << logged[0];
  EXPECT_EQ(terminal.screen(), "\x1b[?25h");
}

TEST(TerminalState, SaveNeedsATerminal) {
  const int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  auto state = TerminalState::save(file, file);
  // Closed before the checks, so a failed assertion does not leak the descriptor; the error
  // already holds its code.
  close(file);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error().os_code(), ENOTTY);
}

}  // namespace
}  // namespace vantok::overlay
