#include "vantok/overlay/terminal_state.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace vantok::overlay {
namespace {

// A pseudo terminal standing in for the user's terminal.
struct TestTerminal {
  int master = -1;
  int slave = -1;
  TestTerminal() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~TestTerminal() {
    close(slave);
    close(master);
  }
  termios attributes() const {
    termios now{};
    EXPECT_EQ(tcgetattr(slave, &now), 0);
    return now;
  }
  // What reached the terminal's screen so far.
  std::string screen() const {
    std::string seen;
    char buffer[256];
    pollfd p{master, POLLIN, 0};
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return seen;
  }
};

bool same(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalState, RawIsExactlyTheChildsPassThrough) {
  TestTerminal terminal;
  // Every flag raw mode concerns on, plus some it must keep.
  termios cooked = terminal.attributes();
  cooked.c_iflag |= IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IUTF8 | IXANY;
  cooked.c_oflag |= OPOST | ONLCR;
  cooked.c_lflag |= ECHO | ECHONL | ICANON | ISIG | IEXTEN | ECHOE;
  cooked.c_cflag = (cooked.c_cflag & ~tcflag_t(CSIZE)) | CS7 | CREAD;
  ASSERT_EQ(tcsetattr(terminal.slave, TCSANOW, &cooked), 0);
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
  EXPECT_EQ(raw.c_cc[VMIN], 1);
  EXPECT_EQ(raw.c_cc[VTIME], 0);
  EXPECT_EQ(raw.c_cc[VINTR], cooked.c_cc[VINTR]);

  state->restore();
  EXPECT_TRUE(same(terminal.attributes(), cooked)) << "restore gives back what save found";
  EXPECT_EQ(terminal.screen(), "\x1b[?25h");
}

TEST(TerminalState, SaveNeedsATerminal) {
  const int file = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  auto state = TerminalState::save(file, file);
  close(file);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error().os_code(), ENOTTY);
}

}  // namespace
}  // namespace vantok::overlay
