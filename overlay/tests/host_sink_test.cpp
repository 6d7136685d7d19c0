// The session's writer to the user's terminal: what the terminal cannot take
// at once is held, not waited for, and the terminal's shared description
// stays as the user's shell left it.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "session/host_sink.hpp"
#include "support/test_terminal.hpp"

namespace vantok::overlay {
namespace {

// The user's terminal in raw mode: bytes reach the master as written.
struct PtyPair : testing::TestTerminal {
  PtyPair() {
    termios raw = attributes();
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
  // Reads everything the terminal gets until `size` bytes came.
  std::string read_all(std::size_t size) const {
    std::string got;
    char buffer[65536];
    while (got.size() < size) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
};

std::string numbered(std::size_t size) {
  std::string text;
  for (int i = 0; text.size() < size; ++i) text += std::to_string(i) + ' ';
  text.resize(size);
  return text;
}

TEST(HostSink, HoldsWhatAFullTerminalCannotTakeAndKeepsTheOrder) {
  PtyPair pty;
  ASSERT_GE(pty.slave, 0);
  const int flags = fcntl(pty.slave, F_GETFL);
  const std::string first = numbered(40000);
  const std::string second = "second batch";
  HostSink sink(pty.slave);
  // Nobody reads: the terminal fills, and the writes come back at once.
  ASSERT_TRUE(sink.write_all(first));
  EXPECT_TRUE(sink.holding());
  ASSERT_TRUE(sink.write_all(second));
  EXPECT_EQ(fcntl(pty.slave, F_GETFL), flags);
  std::string got;
  while (sink.holding()) {
    got += pty.read_all(1);
    ASSERT_TRUE(sink.write_held());
  }
  got += pty.read_all(first.size() + second.size() - got.size());
  EXPECT_TRUE(got == first + second) << got.size();
}

TEST(HostSink, DroppingItWritesOutEverythingHeld) {
  PtyPair pty;
  ASSERT_GE(pty.slave, 0);
  const std::string text = numbered(3 * HostSink::kHeldLimit);
  const pid_t reader = fork();
  if (reader == 0) _exit(pty.read_all(text.size()) == text ? 0 : 1);
  {
    HostSink sink(pty.slave);
    // Past its limit a write waits for the reader; the rest is held.
    ASSERT_TRUE(sink.write_all(text));
  }
  int status = 0;
  waitpid(reader, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(HostSink, HoldsNoMoreThanItsLimit) {
  PtyPair pty;
  ASSERT_GE(pty.slave, 0);
  const std::string text = numbered(5 * HostSink::kHeldLimit);
  std::atomic<std::size_t> received = 0;
  std::string got;
  std::thread reader([&] {
    // Small reads: the count lags what the terminal took by one read at most.
    char buffer[4096];
    while (got.size() < text.size()) {
      pollfd p{pty.master, POLLIN, 0};
      if (poll(&p, 1, 10000) <= 0) break;
      const ssize_t n = read(pty.master, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
      received += static_cast<std::size_t>(n);
    }
  });
  {
    HostSink sink(pty.slave);
    EXPECT_TRUE(sink.write_all(text));
    // Everything past the held bytes, the terminal's own buffer and one read
    // reached the reader before the write came back.
    EXPECT_GE(received.load() + 3 * HostSink::kHeldLimit, text.size()) << received.load();
  }
  reader.join();
  EXPECT_TRUE(got == text) << got.size();
}

TEST(HostSink, AnOutputThatIsNotATerminalReportsAClosedReaderAsAnError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  {
    HostSink sink(fds[1]);
    // Not a signal that ends the program before the terminal is restored.
    const auto written = sink.write_all("bytes");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().os_code(), EPIPE);
  }
  close(fds[1]);
}

}  // namespace
}  // namespace vantok::overlay
