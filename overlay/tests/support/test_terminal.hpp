#pragma once
// A pseudo terminal standing in for the user's terminal, for the tests of
// what is saved, changed and given back on it.

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "vantok/test_support/pty_pair.hpp"

namespace vantok::overlay::testing {

struct TestTerminal : test_support::PtyPair {
  TestTerminal() { EXPECT_TRUE(opened()); }

  termios attributes() const {
    termios now{};
    EXPECT_EQ(tcgetattr(slave, &now), 0);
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

inline bool same_attributes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace vantok::overlay::testing
