#include "vantok/overlay/restore_guard.hpp"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "vantok/render/panic.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;

// A pseudo terminal standing in for the user's terminal.
struct Terminal {
  int master = -1;
  int slave = -1;
  Terminal() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
  ~Terminal() {
    close(slave);
    close(master);
  }
  termios attributes() const {
    termios now{};
    tcgetattr(slave, &now);
    return now;
  }
  // What reached the screen, waiting up to `wait_ms` for the first byte.
  std::string screen(int wait_ms = 0) const {
    std::string seen;
    char buffer[512];
    pollfd p{master, POLLIN, 0};
    for (int timeout = wait_ms; poll(&p, 1, timeout) > 0 && (p.revents & POLLIN); timeout = 0) {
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

std::string expected_bytes(const ExitRestore& state) {
  std::string out;
  append_exit_restore(state, out);
  return out;
}

TEST(RestoreGuard, NormalEndAndPanicWriteTheRestore) {
  for (bool panics : {false, true}) {
    Terminal t;
    const termios before = t.attributes();
    try {
      auto state = TerminalState::save(t.slave, t.slave);
      ASSERT_TRUE(state);
      RestoreGuard guard(t.slave, *state, "EXIT");
      ASSERT_TRUE(state->enter_raw());
      guard.update(true, false, true, 1);
      if (panics) panic("stop");
    } catch (const Panic&) {
    }
    const std::string screen = t.screen();
    EXPECT_TRUE(screen.starts_with(expected_bytes({"EXIT", true, false, true, 1}))) << escape_debug(screen);
    EXPECT_TRUE(same(t.attributes(), before));
  }
}

TEST(RestoreGuard, ASignalWritesTheSameBytes) {
  Terminal t;
  const termios before = t.attributes();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto state = TerminalState::save(t.slave, t.slave);
    if (!state) _exit(2);
    RestoreGuard guard(t.slave, *state, "EXIT");
    if (!state->enter_raw()) _exit(3);
    guard.update(false, true, false, 2);
    raise(SIGTERM);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const std::string screen = t.screen(5000);
  EXPECT_EQ(screen, expected_bytes({"EXIT", false, true, false, 2}));
  EXPECT_TRUE(same(t.attributes(), before));
}

}  // namespace
}  // namespace vantok::overlay
