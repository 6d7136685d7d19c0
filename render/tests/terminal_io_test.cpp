// The terminal layer against real descriptors: pipes and pseudo terminals.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "vantok/render/input_stream.hpp"
#include "vantok/render/mode_sequence.hpp"
#include "vantok/render/posix_io.hpp"
#include "vantok/render/raw_mode.hpp"
#include "vantok/render/runtime.hpp"
#include "vantok/render/signal_restore.hpp"
#include "vantok/render/terminal_guard.hpp"
#include "vantok/render/terminal_probe.hpp"
#include "vantok/render/terminal.hpp"
#include "vantok/render/terminal_writer.hpp"
#include "vantok/render/wake.hpp"
#include "render/stale_frame.hpp"
#include "terminal/start_answers.hpp"
#include "vantok/test_support/pty_child.hpp"
#include "vantok/test_support/pty_pair.hpp"
#include "vantok/test_support/vt_screen.hpp"

namespace vantok::render {

using test_support::VtScreen;
namespace {

struct Pty : test_support::PtyPair {
  Pty() : PtyPair(winsize{24, 80, 0, 0}) { EXPECT_TRUE(opened()); }
  ~Pty() { close_master(); }
  // Reads from the master side until `marker` was seen. A marker that does
  // not come within a generous limit (only a broken run meets it) fails the
  // test, saying what came instead, and hangs the terminal up, so that a
  // query still waiting for its answer ends too.
  std::string read_until(std::string_view marker) {
    constexpr int kPatienceMs = 10'000;
    std::string seen;
    char buf[256];
    while (seen.find(marker) == std::string::npos) {
      pollfd ready{master, POLLIN, 0};
      const int polled = ::poll(&ready, 1, kPatienceMs);
      if (polled < 0 && errno == EINTR) continue;
      if (polled <= 0) {
        ADD_FAILURE() << "the terminal never got " << ::testing::PrintToString(std::string(marker)) << "; it got "
                      << ::testing::PrintToString(seen);
        close(std::exchange(master, -1));
        break;
      }
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
    }
    return seen;
  }
};

std::string read_all(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

struct SignalCase {
  const char* name;
  int signal;
  bool crash;  // raised as a crash (abort) instead of a termination request
};

TEST(SignalRestore, WritesRestoreBytesOnTerminationAndCrash) {
  for (SignalCase c : {SignalCase{"SIGTERM", SIGTERM, false}, SignalCase{"SIGINT", SIGINT, false},
                       SignalCase{"SIGHUP", SIGHUP, false}, SignalCase{"abort", SIGABRT, true}}) {
    SCOPED_TRACE(c.name);
    // As long as the overlay's restore text with every mode and image.
    const std::string inner_text = std::string(300, '.') + "[inner]";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      SignalRestore outer(fds[1]);
      outer.set("[outer]", nullptr);
      SignalRestore inner(fds[1]);
      inner.set("[first]", nullptr);
      inner.set(inner_text, nullptr);
      SignalRestore forgotten(fds[1]);
      forgotten.set("[forgotten]", nullptr);
      forgotten.clear();
      if (c.crash) abort();
      raise(c.signal);
      _exit(0);
    }
    close(fds[1]);
    std::string written = read_all(fds[0]);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(written, inner_text + "[outer]");  // the latest registration first
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.signal);
  }
}

// The fields of /proc/PID/status: whether the process sleeps with `sig`
// blocked, that is in a handler of it waiting for a write.
bool waits_in_handler(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  bool sleeping = false;
  unsigned long long blocked = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:")) sleeping = line.find("(sleeping)") != std::string::npos;
    if (line.starts_with("SigBlk:")) blocked = std::stoull(line.substr(7), nullptr, 16);
  }
  return sleeping && (blocked & (1ULL << (sig - 1))) != 0;
}

// A terminal that takes nothing for a while holds the restore up; a second
// signal then, like the hangup that follows when the session's leader ends,
// does not end the process before the restore is written.
TEST(SignalRestore, ASecondSignalWaitsForTheRestore) {
  int fds[2], ready[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    close(ready[0]);
    SignalRestore restore(fds[1]);
    restore.set("[restore]", nullptr);
    // Fills the pipe, so that the restore has to wait for the reader.
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '.');
    while (write(fds[1], filler.data(), filler.size()) > 0) {
    }
    fcntl(fds[1], F_SETFL, 0);
    (void)!write(ready[1], "r", 1);
    while (true) pause();
  }
  close(fds[1]);
  close(ready[1]);
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  close(ready[0]);
  kill(child, SIGTERM);
  // A bound no machine reaches, for a restore that never waits.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!waits_in_handler(child, SIGTERM) && std::chrono::steady_clock::now() < until) sched_yield();
  kill(child, SIGHUP);
  const std::string written = read_all(fds[0]);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(written.ends_with("[restore]"))
      << written.substr(written.size() - std::min<std::size_t>(written.size(), 20));
  EXPECT_TRUE(WIFSIGNALED(status));
}

// The attributes go back on the terminal they were read from, also when the
// restore bytes are written elsewhere (input and output on different fds).
TEST(SignalRestore, PutsTerminalAttributesBack) {
  for (bool separate_output : {false, true}) {
    SCOPED_TRACE(separate_output ? "output on a pipe" : "output on the terminal");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    test_support::PtyChild child(
        [&] {
          auto raw = RawMode::enable(STDIN_FILENO);
          SignalRestore restore(separate_output ? fds[1] : STDOUT_FILENO);
          restore.set("", &raw->saved(), raw->fd());
          raise(SIGTERM);
          return 0;
        },
        winsize{24, 80, 0, 0});
    ASSERT_TRUE(child.started());
    const termios before = child.initial_modes();
    child.wait();
    close(fds[0]);
    close(fds[1]);
    termios after{};
    tcgetattr(child.master(), &after);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
  }
}

TEST(RawMode, SwitchesInputOffAndRestoresIt) {
  Pty pty;
  termios before{};
  tcgetattr(pty.slave, &before);
  ASSERT_FALSE(RawMode::is_raw(pty.slave));
  {
    auto raw = RawMode::enable(pty.slave);
    ASSERT_TRUE(raw.has_value());
    termios now{};
    tcgetattr(pty.slave, &now);
    EXPECT_EQ(now.c_lflag & (ISIG | ICANON | ECHO), 0u);
    EXPECT_EQ(now.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(now.c_oflag, before.c_oflag) << "output processing stays on";
    EXPECT_TRUE(RawMode::is_raw(pty.slave));
  }
  termios after{};
  tcgetattr(pty.slave, &after);
  EXPECT_EQ(std::memcmp(&after.c_cc, &before.c_cc, sizeof before.c_cc), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_FALSE(RawMode::enable(-1).has_value());
}

// Whether anything is left on the terminal's input for its next reader.
bool input_left(const Pty& pty) {
  pollfd input{pty.slave, POLLIN, 0};
  return poll(&input, 1, 0) > 0;
}

// The same once the terminal is handed back: looked at raw, since a
// cooked terminal shows input only once a whole line came.
bool input_left_for_the_next_reader(const Pty& pty) {
  termios cooked{};
  tcgetattr(pty.slave, &cooked);
  termios raw = cooked;
  cfmakeraw(&raw);
  tcsetattr(pty.slave, TCSANOW, &raw);
  const bool left = input_left(pty);
  tcsetattr(pty.slave, TCSANOW, &cooked);
  return left;
}

// Reads the terminal's input until no reply is owed; fails, saying so, when
// the input ends or stays quiet for a generous limit first.
void read_owed(Terminal& terminal) {
  while (terminal.owed_replies() != 0) {
    auto status = terminal.read_input(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "the owed device attributes reply never came: " << status.error().message();
    ASSERT_EQ(*status, Terminal::ReadStatus::Data) << "the owed device attributes reply never came";
  }
}

// Reads what the terminal side has received so far.
std::string received(const Pty& pty) {
  std::string bytes;
  char buf[512];
  pollfd p{pty.master, POLLIN, 0};
  while (poll(&p, 1, 0) > 0) {
    ssize_t n = read(pty.master, buf, sizeof buf);
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return bytes;
}

// The cursor query is one exchange: the device attributes request follows
// it, and that reply ends it, with the report or without one; keys typed
// before the replies are kept, and nothing is owed after it.
TEST(Terminal, CursorQueryEndsAtTheAttributesReply) {
  const struct {
    const char* name;
    std::string reply;
    std::optional<Position> position;
  } cases[] = {
      {"reported", "x\x1b[5;7R\x1b[?62;4c", Position{6, 4}},
      {"F3-like report", "x\x1b[1;5R\x1b[?62c", Position{4, 0}},
      {"no report", "x\x1b[?62c", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    Terminal terminal(pty.slave, pty.slave);
    std::string asked;
    std::jthread responder([&] {
      asked = pty.read_until("\x1b[c");
      (void)!write(pty.master, c.reply.data(), c.reply.size());
    });
    // The query ends with the reply; the deadline only bounds a broken run.
    auto position = terminal.query_cursor_position(std::chrono::seconds(30));
    responder.join();
    EXPECT_EQ(asked, "\x1b[6n\x1b[c");
    ASSERT_EQ(position.has_value(), c.position.has_value());
    if (c.position) {
      EXPECT_EQ(*position, *c.position);
    } else {
      EXPECT_EQ(position.error().message(), "the terminal did not report the cursor position");
    }
    ASSERT_EQ(terminal.events().size(), 1u);
    EXPECT_EQ(terminal.events().front(), Event{key_press(KeyCode::character('x'))});
    EXPECT_EQ(terminal.owed_replies(), 0u);
    EXPECT_FALSE(RawMode::is_raw(pty.slave)) << "the temporary raw mode was left";
  }
}

// The terminal gave up on a cursor query (a short patience stands for a
// slow link): in raw mode the reply stays owed and, when it comes, is read
// as a reply; in the query's own raw mode, it is read before that mode is
// left. Either way, no byte of it is left as typed text, and a later key
// that looks like a report is a key again.
TEST(Terminal, ALateCursorReplyIsNeverLeftAsKeys) {
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "in the loop's raw mode" : "in the query's own raw mode");
    Pty pty;
    std::optional<RawMode> raw;
    if (running) raw.emplace(*RawMode::enable(pty.slave));
    Terminal terminal(pty.slave, pty.slave);
    terminal.set_patience({std::chrono::milliseconds(0), std::chrono::seconds(30)});
    const std::string late = "\x1b[1;1R\x1b[?62;4;22c";
    std::jthread answer([&] {
      pty.read_until("\x1b[c");
      if (!running) (void)!write(pty.master, late.data(), late.size());
    });
    auto position = terminal.query_cursor_position(std::chrono::milliseconds(1));
    answer.join();
    if (running) {
      ASSERT_FALSE(position.has_value());
      EXPECT_EQ(position.error().kind(), IoError::Kind::TimedOut);
      EXPECT_EQ(terminal.owed_replies(), 1u);
      (void)!write(pty.master, late.data(), late.size());
      read_owed(terminal);
      const std::string f3 = "\x1b[1;2R";  // Shift+F3, no longer a report
      (void)!write(pty.master, f3.data(), f3.size());
      ASSERT_TRUE(terminal.read_input(std::chrono::seconds(30)).has_value());
      ASSERT_EQ(terminal.events().size(), 1u);
      EXPECT_EQ(terminal.events().front(), Event{key_press(KeyCode::function(3), {KeyModifiers::SHIFT})});
    } else {
      // Read before the mode was left, whether it came before or after the
      // query gave up.
      EXPECT_TRUE(terminal.events().empty());
      EXPECT_EQ(terminal.owed_replies(), 0u);
      EXPECT_FALSE(RawMode::is_raw(pty.slave));
    }
    raw.reset();
    auto raw_check = RawMode::enable(pty.slave);
    EXPECT_FALSE(input_left(pty));
  }
}

// A probe made before the loop asked the start's questions: the start takes
// the answers, once, and writes nothing.
TEST(Terminal, TakesTheAnswersAProbeGotForTheStart) {
  Pty pty;
  auto raw = RawMode::enable(pty.slave);
  Terminal terminal(pty.slave, pty.slave);
  start_answers::keep(pty.slave, {std::optional<Position>(Position{3, 9}), std::nullopt});
  EXPECT_EQ(terminal.query_cursor_position().value(), (Position{3, 9}));
  EXPECT_EQ(received(pty), "");
  // Taken once: the next query asks the terminal.
  std::jthread responder([&] {
    pty.read_until("\x1b[c");
    const std::string reply = "\x1b[2;2R\x1b[?62c";
    (void)!write(pty.master, reply.data(), reply.size());
  });
  EXPECT_EQ(terminal.query_cursor_position(std::chrono::seconds(30)).value(), (Position{1, 1}));
  responder.join();
  start_answers::clear();
}

TEST(Terminal, KeyboardQueryTellsSupportApart) {
  struct Case {
    const char* reply;
    std::optional<std::uint16_t> flags;
  };
  for (Case c : {Case{"\x1b[?15u\x1b[?62;4c", 15}, Case{"\x1b[?62;4c", std::nullopt}}) {
    SCOPED_TRACE(c.reply);
    Pty pty;
    auto raw = RawMode::enable(pty.slave);
    Terminal terminal(pty.slave, pty.slave);
    std::jthread responder([&] {
      pty.read_until("\x1b[c");
      write(pty.master, c.reply, std::strlen(c.reply));
    });
    auto flags = terminal.query_keyboard_flags(std::chrono::seconds(30));
    responder.join();
    ASSERT_TRUE(flags.has_value());
    EXPECT_EQ(*flags, c.flags);
  }
}

// The attributes reply that closes a query may come in a read of its own; the
// next query must still get its own answer. The replies come through a pipe,
// which counts what is unread at once: the closing reply is sent only once
// the reader has taken the first part.
TEST(Terminal, KeyboardQueryWaitsForItsClosingReply) {
  Pty pty;
  int replies[2];
  ASSERT_EQ(pipe(replies), 0);
  Terminal terminal(replies[0], pty.slave);
  std::jthread responder([&] {
    pty.read_until("\x1b[c");
    write(replies[1], "\x1b[?0u", 5);
    for (int unread = 1; ioctl(replies[0], FIONREAD, &unread) == 0 && unread > 0;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    write(replies[1], "\x1b[?62c", 6);
    pty.read_until("\x1b[c");
    write(replies[1], "\x1b[?15u\x1b[?62c", 11);
  });
  auto first = terminal.query_keyboard_flags();
  auto second = terminal.query_keyboard_flags();
  responder.join();
  close(replies[0]);
  close(replies[1]);
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(*first, std::optional<std::uint16_t>(0));
  EXPECT_EQ(*second, std::optional<std::uint16_t>(15));
}


// Whether thread `tid` of this process sleeps in a poll: its wait for input
// has begun.
bool sleeps_in_poll(pid_t tid) {
  std::ifstream wchan("/proc/self/task/" + std::to_string(tid) + "/wchan");
  std::string where;
  wchan >> where;
  return where.find("poll") != std::string::npos;
}

// A query that stopped waiting leaves its device attributes reply owed: when
// it comes while the terminal is read, it is a reply, not keys; when it has
// not come by the time the terminal is handed back, it is waited for.
TEST(Terminal, AReplyLaterThanItsQueryIsNeverLeftAsKeys) {
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "comes while running" : "still owed at the end");
    Pty pty;
    auto raw = RawMode::enable(pty.slave);
    Terminal terminal(pty.slave, pty.slave);
    terminal.set_patience({std::chrono::milliseconds(0), std::chrono::seconds(30)});
    EXPECT_EQ(terminal.query_keyboard_flags(std::chrono::milliseconds(20)).value(), std::nullopt);
    EXPECT_EQ(terminal.owed_replies(), 1u);
    const std::string late = "\x1b[?62;4;22c";
    if (running) {
      (void)!write(pty.master, late.data(), late.size());
      read_owed(terminal);
      EXPECT_TRUE(terminal.events().empty());
    } else {
      // The reply comes once the hand-back waits for it.
      const pid_t reader = gettid();
      std::jthread answer([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!sleeps_in_poll(reader) && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(sleeps_in_poll(reader)) << "the hand-back never waited";
        (void)!write(pty.master, late.data(), late.size());
      });
      terminal.read_owed_replies();
      answer.join();
      EXPECT_EQ(terminal.owed_replies(), 0u);
    }
    EXPECT_FALSE(input_left(pty));
  }
}

// The late answer to a query that timed out comes before the next query's:
// the next query takes its own.
TEST(Terminal, KeyboardQueryIsNotAnsweredByAnEarlierOnesLateReply) {
  Pty pty;
  auto raw = RawMode::enable(pty.slave);
  Terminal terminal(pty.slave, pty.slave);
  terminal.set_patience({std::chrono::milliseconds(0), std::chrono::seconds(30)});
  ASSERT_EQ(terminal.query_keyboard_flags(std::chrono::milliseconds(20)).value(), std::nullopt);
  const std::string replies = "\x1b[?0u\x1b[?62c\x1b[?15u\x1b[?62c";  // the late one, then the next one's
  (void)!write(pty.master, replies.data(), replies.size());
  EXPECT_EQ(terminal.query_keyboard_flags(std::chrono::seconds(30)).value(), std::optional<std::uint16_t>(15));
  EXPECT_EQ(terminal.owed_replies(), 0u);
  EXPECT_FALSE(input_left(pty));
}

// How long the end waits for a reply owed follows what the terminal has
// shown it needs: before any answer, the patience for a first contact;
// after answers, twice the slowest of them and half a second from the last
// request, so that a terminal that answers within milliseconds is left at
// once, and one on a slow link still gets its time.
TEST(Terminal, TheWaitForARepliesOwedFollowsTheSlowestAnswer) {
  Pty pty;
  auto raw = RawMode::enable(pty.slave);
  ASSERT_TRUE(raw.has_value());
  Terminal terminal(pty.slave, pty.slave);
  const ManualClock clock;
  terminal.set_clock(std::make_shared<const ManualClock>(clock));
  const auto answer = [&](std::string_view reply) {
    ASSERT_EQ(write(pty.master, reply.data(), reply.size()), static_cast<ssize_t>(reply.size()));
    while (terminal.owed_replies() > 0) {
      auto status = terminal.read_input(std::chrono::seconds(10));
      ASSERT_TRUE(status.has_value() && *status == Terminal::ReadStatus::Data) << "the answer never came";
    }
  };
  const Instant first = clock.now();
  ASSERT_TRUE(terminal.ask("", std::chrono::milliseconds(0)).has_value());
  pty.read_until("\x1b[c");
  EXPECT_EQ(terminal.owed_until(), first + kAnswerPatience + kDrainPatience);
  for (const auto took : {std::chrono::milliseconds(40), std::chrono::milliseconds(10)}) {
    clock.advance(took);
    answer("\x1b[?62c");
    clock.advance(std::chrono::seconds(1));
    ASSERT_TRUE(terminal.ask("", std::chrono::milliseconds(0)).has_value());
    pty.read_until("\x1b[c");
  }
  // The slowest answer took 40 ms.
  EXPECT_EQ(terminal.owed_until(), clock.now() + std::chrono::milliseconds(80 + 500));
  // Given back and taken again, the terminal owes nothing from before.
  terminal.forget_owed_replies();
  EXPECT_EQ(terminal.owed_replies(), 0u);
}

TEST(Terminal, SizeOfAPty) {
  Pty pty;
  Terminal terminal(pty.slave, pty.slave);
  EXPECT_EQ(terminal.size(), (Size{80, 24}));
  // Past the bound the cells are clamped and the pixels shrink with them,
  // a cell keeping its size.
  const struct {
    winsize reported;
    std::optional<WindowSize> want;
  } cases[]{
      {{24, 80, 640, 480}, WindowSize{80, 24, 640, 480}},
      {{24, 80, 0, 0}, WindowSize{80, 24, 0, 0}},
      {{600, 2000, 16000, 12000}, WindowSize{512, 160, 4096, 3200}},
      {{65535, 65535, 0, 0}, WindowSize{512, 160, 0, 0}},
      {{0, 80, 640, 480}, std::nullopt},
      {{24, 0, 640, 480}, std::nullopt},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(ioctl(pty.master, TIOCSWINSZ, &c.reported), 0);
    const auto got = terminal.window_size();
    EXPECT_EQ(got ? std::optional(*got) : std::nullopt, c.want) << c.reported.ws_col << "x" << c.reported.ws_row;
    EXPECT_EQ(terminal.size().has_value(), got.has_value());
  }
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_FALSE(Terminal(fds[0], fds[1]).size().has_value());
  close(fds[0]);
  close(fds[1]);
}

std::vector<StreamPoll> drain(InputStream& stream) {
  std::vector<StreamPoll> items;
  for (;;) {
    items.push_back(stream.poll_next());
    if (std::holds_alternative<NothingReady>(items.back()) || std::holds_alternative<StreamEnded>(items.back())) {
      return items;
    }
  }
}

TEST(InputStream, DeliversEventsThenTheEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Terminal terminal(fds[0], -1);
  auto stream = InputStream::create(terminal);
  ASSERT_TRUE(stream.has_value());
  write(fds[1], "a\x1b[?62c\x1b", 8);  // the reply nobody asked for vanishes
  close(fds[1]);
  auto items = drain(*stream);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::get<Event>(items[0]), Event{key_press(KeyCode::character('a'))});
  EXPECT_EQ(std::get<Event>(items[1]), Event{key_press(KeyCode::Kind::Esc)}) << "settled at the end of input";
  EXPECT_TRUE(std::holds_alternative<StreamEnded>(items[2]));
  EXPECT_TRUE(std::holds_alternative<StreamEnded>(stream->poll_next()));
  close(fds[0]);
}

// The timeout runs on the terminal's clock.
TEST(InputStream, LoneEscapeWaitsForItsTimeout) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const ManualClock clock;
  Terminal terminal(fds[0], -1);
  terminal.set_clock(std::make_shared<const ManualClock>(clock));
  auto stream = InputStream::create(terminal);
  write(fds[1], "\x1b", 1);
  EXPECT_TRUE(std::holds_alternative<NothingReady>(stream->poll_next()));
  EXPECT_EQ(stream->deadline(), clock.now() + InputDecoder::ESCAPE_TIMEOUT);
  clock.advance(InputDecoder::ESCAPE_TIMEOUT - std::chrono::milliseconds(1));
  EXPECT_TRUE(std::holds_alternative<NothingReady>(stream->poll_next())) << "a millisecond before the timeout";
  clock.advance(std::chrono::milliseconds(1));
  auto item = stream->poll_next();
  ASSERT_TRUE(std::holds_alternative<Event>(item));
  EXPECT_EQ(std::get<Event>(item), Event{key_press(KeyCode::Kind::Esc)});
  close(fds[0]);
  close(fds[1]);
}

// A paste longer than one read comes out of one call, so that a loop
// reading until nothing is ready meets it whole instead of once per read.
TEST(InputStream, APasteOfManyReadsComesOutOfOneCall) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Terminal terminal(fds[0], -1);
  auto stream = InputStream::create(terminal);
  const std::string pasted(40'000, 'x');
  const std::string bytes = "\x1b[200~" + pasted + "\x1b[201~";
  ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  auto item = stream->poll_next();
  ASSERT_TRUE(std::holds_alternative<Event>(item));
  EXPECT_EQ(std::get<Event>(item), Event{PasteEvent{pasted}});
  EXPECT_TRUE(std::holds_alternative<NothingReady>(stream->poll_next()));
  close(fds[0]);
  close(fds[1]);
}

TEST(InputStream, HangUpEndsTheStream) {
  Pty pty;
  Terminal terminal(pty.slave, -1);
  auto stream = InputStream::create(terminal);
  close(std::exchange(pty.master, -1));
  EXPECT_TRUE(std::holds_alternative<StreamEnded>(stream->poll_next()));
}

TEST(InputStream, WindowChangeBecomesAResize) {
  Pty pty;
  Terminal terminal(pty.slave, pty.slave);
  auto stream = InputStream::create(terminal);
  winsize ws{30, 100, 0, 0};
  ioctl(pty.master, TIOCSWINSZ, &ws);
  raise(SIGWINCH);
  auto item = stream->poll_next();
  ASSERT_TRUE(std::holds_alternative<Event>(item));
  EXPECT_EQ(std::get<Event>(item), (Event{ResizeEvent{100, 30}}));
  EXPECT_TRUE(std::holds_alternative<NothingReady>(stream->poll_next()));
}


class Guard : public ::testing::Test {
 protected:
  // Entry declares terminal input managed; give it back for later tests.
  void TearDown() override { end_managed_input(); }

  // Enters the keyboard protocol on `pty`'s terminal, which answers as one
  // that reports key releases; everything entry wrote is read.
  static TerminalGuard enter_reporting_releases(Pty& pty, Terminal& terminal) {
    std::jthread entry([&] {
      for (const std::string reply : {"\x1b[?0u\x1b[?62c", "\x1b[?15u\x1b[?62c"}) {
        pty.read_until("\x1b[c");
        (void)!write(pty.master, reply.data(), reply.size());
      }
    });
    auto guard = TerminalGuard::enter(terminal, {.raw_mode = true, .keyboard_enhancement = true});
    entry.join();
    // A failed entry throws here, which fails the test.
    TerminalGuard entered = std::move(guard).value();
    EXPECT_TRUE(entered.key_releases());
    received(pty);
    return entered;
  }

  Pty pty_;
  Terminal terminal_{pty_.slave, pty_.slave};
};

TEST_F(Guard, NothingAskedNothingWritten) {
  auto guard = TerminalGuard::enter(terminal_, {});
  ASSERT_TRUE(guard.has_value());
  guard->restore();
  EXPECT_EQ(received(pty_), "");
  EXPECT_FALSE(RawMode::is_raw(pty_.slave));
}

TEST_F(Guard, EntersInOrderAndRestoresInReverse) {
  termios before{};
  tcgetattr(pty_.slave, &before);
  TerminalModes all{.raw_mode = true, .alt_screen = true, .mouse_capture = true, .hide_cursor = true,
                    .keyboard_enhancement = false, .focus_events = true};
  auto guard = TerminalGuard::enter(terminal_, all);
  ASSERT_TRUE(guard.has_value());
  EXPECT_EQ(received(pty_), "\x1b[?1049h\x1b[2J\x1b[?2004h\x1b[?1006h\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1004h\x1b[?25l");
  EXPECT_TRUE(RawMode::is_raw(pty_.slave));
  EXPECT_TRUE(guard->focus_events());
  EXPECT_FALSE(guard->key_releases());
  guard->restore();
  guard->restore();  // once only
  EXPECT_EQ(received(pty_),
            "\x1b[0m\x1b[?1004l\x1b[?2004l\x1b[?25h\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l\x1b[?1049l");
  termios after{};
  tcgetattr(pty_.slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(Guard, KeyReleasesOnlyWhenTheTerminalConfirms) {
  struct Case {
    const char* name;
    std::vector<std::string> replies;  // one per query
    bool pushed;
    bool key_releases;
  };
  for (const Case& c : {Case{"confirmed", {"\x1b[?0u\x1b[?62c", "\x1b[?15u\x1b[?62c"}, true, true},
                        Case{"pushed but without event types", {"\x1b[?0u\x1b[?62c", "\x1b[?1u\x1b[?62c"}, true, false},
                        Case{"not spoken", {"\x1b[?62c"}, false, false}}) {
    SCOPED_TRACE(c.name);
    Pty pty;
    Terminal terminal(pty.slave, pty.slave);
    std::jthread responder([&] {
      for (const auto& reply : c.replies) {
        pty.read_until("\x1b[c");
        write(pty.master, reply.data(), reply.size());
      }
    });
    auto guard = TerminalGuard::enter(terminal, {.raw_mode = true, .keyboard_enhancement = true});
    responder.join();
    ASSERT_TRUE(guard.has_value());
    EXPECT_EQ(guard->key_releases(), c.key_releases);
    received(pty);
    guard->restore();
    const std::string restore = received(pty);
    EXPECT_EQ(restore.rfind("\x1b[<u", 0) == 0, c.pushed) << "the protocol is popped first when it was pushed";
    end_managed_input();
  }
}

// Leaving the keyboard protocol, the guard waits for the terminal only while
// a key it saw pressed has not been reported released: kitty reports a key
// let go before the pop as a release, and one let go after it not at all.
// The terminal here answers the guard's query only when asked, sending the
// release it still owed before the answer; no time passes on the clock.
TEST_F(Guard, TheEndWaitsForTheTerminalOnlyWhileAKeyIsDown) {
  struct Case {
    const char* name;
    std::string read;     // read by the loop before the end
    std::size_t events;   // the events that makes
    std::string waiting;  // in the input, unread, at the end
    std::string late;     // sent before the answer to a query
    bool asks;
  };
  const std::string press = "\x1b[113u", release = "\x1b[113;1:3u";  // q
  for (const Case& c : {
           Case{"nothing typed", "", 0, "", "", false},
           Case{"a key pressed and released", press + release, 2, "", "", false},
           Case{"a key typed as text", "q", 1, "", "", false},
           Case{"a shifted key released without Shift", "\x1b[47:63;2u\x1b[47;1:3u", 2, "", "", false},
           Case{"the release already in the input", press, 1, release, "", false},
           // Reported released before the terminal took the pop, its press never read:
           // the guard reads it, so that nothing of it is left for the next reader.
           Case{"a release whose press was not read", "", 0, "\x1b[13;1:3u", "", false},
           Case{"the release on its way", press, 1, "", release, true},
           Case{"a key held past the pop", press, 1, "", "", true},
       }) {
    SCOPED_TRACE(c.name);
    Pty pty;
    Terminal terminal(pty.slave, pty.slave);
    const ManualClock clock;
    terminal.set_clock(std::make_shared<const ManualClock>(clock));
    TerminalGuard guard = enter_reporting_releases(pty, terminal);
    (void)!write(pty.master, c.read.data(), c.read.size());
    while (terminal.events().size() < c.events) {
      auto status = terminal.read_input(std::chrono::seconds(10));
      ASSERT_TRUE(status.has_value() && *status == Terminal::ReadStatus::Data) << "the keys never came";
    }
    terminal.events().clear();
    if (!c.waiting.empty()) {
      (void)!write(pty.master, c.waiting.data(), c.waiting.size());
      pollfd arrived{pty.slave, POLLIN, 0};
      ASSERT_EQ(poll(&arrived, 1, 10'000), 1);
    }
    bool asked = false;
    std::jthread answers([&] {
      // Ends on the guard's query, or on the one the test writes below.
      const std::string seen = pty.read_until("\x1b[c");
      asked = seen.find("\x1b[?u") != std::string::npos;
      if (!asked) return;
      const std::string reply = c.late + "\x1b[?0u\x1b[?62c";
      (void)!write(pty.master, reply.data(), reply.size());
    });
    guard.restore();
    {
      auto raw = RawMode::enable(pty.slave);
      EXPECT_FALSE(input_left(pty)) << "input left for the next reader";
    }
    (void)!write(pty.slave, "\x1b[c", 3);
    answers.join();
    EXPECT_EQ(asked, c.asks);
    end_managed_input();
  }
}

// A keyboard query answered after its time-out: the guard reads the answer
// before it hands the terminal back.
TEST_F(Guard, AReplyLaterThanTheKeyboardQueryIsReadBeforeHandingBack) {
  std::atomic<bool> entered = false;
  std::jthread late([&] {
    pty_.read_until("\x1b[c");
    entered.wait(false);
    const std::string_view reply = "\x1b[?62;4;22c";
    (void)!write(pty_.master, reply.data(), reply.size());
  });
  terminal_.set_patience({std::chrono::milliseconds(0), std::chrono::seconds(30)});
  auto guard = TerminalGuard::enter(terminal_, {.raw_mode = true, .keyboard_enhancement = true});
  entered = true;
  entered.notify_one();
  ASSERT_TRUE(guard.has_value());
  EXPECT_EQ(terminal_.owed_replies(), 1u);
  guard->restore();
  late.join();
  EXPECT_FALSE(input_left_for_the_next_reader(pty_)) << "the reply is left for the next reader";
}

// What the terminal sent after the run's last read goes to the shell when
// every reply owed came before it: keys typed after the last reply, whole.
// A reply given up on may still come: with one, what is unread goes with
// the end instead of reaching the shell as typed text.
TEST_F(Guard, InputLeftUnreadIsTheShellsUnlessAReplyWasGivenUpOn) {
  const struct {
    const char* name;
    std::chrono::milliseconds answer;  // how long the reply is waited for
    std::string sent;                  // after the request, before the end
    std::string left;                  // for the shell
  } cases[] = {
      {"keys after the reply owed", std::chrono::seconds(30), "\x1b[?62;22cecho after\r", "echo after\r"},
      {"a reply given up on, and a key", std::chrono::milliseconds(0), "\x1b[?62;22cq", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    Terminal terminal(pty.slave, pty.slave);
    terminal.set_patience({c.answer, std::chrono::milliseconds(0)});
    auto guard = TerminalGuard::enter(terminal, {.raw_mode = true});
    ASSERT_TRUE(guard.has_value());
    ASSERT_TRUE(terminal.ask("", std::chrono::milliseconds(0)).has_value());
    pty.read_until("\x1b[c");
    ASSERT_EQ(write(pty.master, c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    // All of it in the input before the end, however the machine schedules.
    int arrived = 0;
    for (int waited = 0; waited < 10'000 && ioctl(pty.slave, FIONREAD, &arrived) == 0 &&
                         arrived < static_cast<int>(c.sent.size());
         ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(arrived, static_cast<int>(c.sent.size())) << "the bytes never reached the input";
    guard->restore();
    // Read as the shell would, raw.
    auto raw = RawMode::enable(pty.slave);
    std::string left(64, '\0');
    const ssize_t n = input_left(pty) ? read(pty.slave, left.data(), left.size()) : 0;
    left.resize(static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
    EXPECT_EQ(left, c.left);
    end_managed_input();
  }
}

// A signal may cut a frame's write short, in a colour or in an image: what
// the guard writes then still leaves the pen at the terminal's default, so
// that the shell's next character is drawn in the terminal's own colours.
TEST_F(Guard, ASignalLeavesTheDefaultPenAlsoAfterAFrameCutShort) {
  const struct {
    const char* name;
    std::string_view cut;
  } cases[] = {
      {"after the frame", ""},
      {"in a colour", "\x1b[48;2;1;2"},
      {"in a Sixel image", "\x1bP0;1q\"1;1;6;6#0;2;0;0;0~~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::PtyChild child(
        [&] {
          Terminal terminal(STDIN_FILENO, STDOUT_FILENO);
          auto guard =
              TerminalGuard::enter(terminal, {.raw_mode = true, .hide_cursor = true, .inline_viewport = true});
          if (!guard) return 1;
          (void)terminal.write("\x1b[38;2;2;4;10;48;2;2;4;10m\u2588" + std::string(c.cut));
          raise(SIGTERM);
          return 0;
        },
        winsize{24, 80, 0, 0});
    ASSERT_TRUE(child.started());
    const int status = child.wait();
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string written;
    while (child.read(written, 0) == test_support::PtyChild::Read::Some) {
    }
    VtScreen screen(24, 80);
    screen.feed(written + "$");
    const auto [row, column] = screen.cursor();
    ASSERT_GT(column, 0);
    const VTermScreenCell typed = screen.cell(row, column - 1);
    EXPECT_EQ(VtScreen::text_of(typed), "$");
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_FG(&typed.fg));
    EXPECT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&typed.bg));
  }
}

TEST_F(Guard, FailedEntryUndoesWhatWasEntered) {
  Terminal broken(pty_.slave, -1);  // output fails
  auto guard = TerminalGuard::enter(broken, {.raw_mode = true});
  ASSERT_FALSE(guard.has_value());
  EXPECT_TRUE(guard.error().is<TerminalSetup>());
  EXPECT_FALSE(RawMode::is_raw(pty_.slave)) << "raw input was switched off again";
}

// A pipe whose reader takes nothing: its buffer is full, its writing end
// blocking as a terminal's is.
struct FullPipe {
  int fds[2] = {-1, -1};
  FullPipe() {
    EXPECT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, '.');
    while (write(fds[1], filler.data(), filler.size()) > 0) {
    }
    fcntl(fds[1], F_SETFL, 0);
  }
  ~FullPipe() {
    close(fds[0]);
    close(fds[1]);
  }
  bool blocking() const { return (fcntl(fds[1], F_GETFL) & O_NONBLOCK) == 0; }
};

// Past the end's deadline nothing waits for a terminal that takes no more
// bytes: the terminal layer, the frame writer and the way out's last
// writes give up, and the descriptor is left blocking as it was.
TEST(EndWrites, GiveUpOnATerminalThatTakesNothingOncePastTheDeadline) {
  const FullPipe full;
  const ManualClock clock;
  Terminal terminal(full.fds[0], full.fds[1]);
  terminal.set_clock(std::make_shared<const ManualClock>(clock));
  terminal.end_by(clock.now());
  auto written = terminal.write(mode_sequence::SHOW_CURSOR);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), IoError::Kind::TimedOut);
  EXPECT_TRUE(full.blocking());

  TerminalWriter writer(std::make_unique<FdSink>(full.fds[1]), 0);
  writer.end_by(clock.now(), std::make_shared<const ManualClock>(clock));
  writer.write(std::string_view("frame"));
  writer.flush();
  const std::optional<IoError> error = writer.take_error();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), IoError::Kind::TimedOut);
  EXPECT_TRUE(full.blocking());

  EXPECT_FALSE(write_best_effort(full.fds[1], "restore", std::chrono::milliseconds(0)));
  EXPECT_TRUE(full.blocking());
}

// Before the deadline a write still waits for a terminal that reads again.
TEST(EndWrites, WaitForATerminalThatReadsAgainBeforeTheDeadline) {
  const FullPipe full;
  const ManualClock clock;
  Terminal terminal(full.fds[0], full.fds[1]);
  terminal.set_clock(std::make_shared<const ManualClock>(clock));
  terminal.end_by(clock.now() + std::chrono::seconds(1));
  std::string seen;
  std::thread reader([&] {
    char buf[4096];
    while (!seen.ends_with("[restored]")) {
      const ssize_t n = read(full.fds[0], buf, sizeof buf);
      if (n <= 0) break;
      seen.append(buf, static_cast<std::size_t>(n));
    }
  });
  const auto written = terminal.write("[restored]");
  reader.join();
  EXPECT_TRUE(written.has_value());
  EXPECT_TRUE(seen.ends_with("[restored]"));
  EXPECT_TRUE(full.blocking());
}

// A window change while a frame is written gives the rest of the frame up
// at its next buffer-full, and leaves the change for the input to read.
TEST(StaleFrame, IsGivenUpAtTheNextBufferFullOnceTheWindowChanged) {
  int changes[2], out[2];
  ASSERT_EQ(pipe(changes), 0);
  ASSERT_EQ(pipe(out), 0);
  {
    TerminalWriter writer(std::make_unique<FdSink>(out[1]), 8);
    stale_frame::watch(changes[0]);
    writer.write(std::string_view("[first]"));
    writer.write(std::string_view("[next]"));
    EXPECT_TRUE(writer.ok());
    ASSERT_EQ(write(changes[1], "w", 1), 1);
    writer.write(std::string_view("[stale part]"));
    writer.flush();
    stale_frame::watch(-1);
    const std::optional<IoError> error = writer.take_error();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind(), IoError::Kind::Interrupted);
  }
  close(out[1]);
  EXPECT_EQ(read_all(out[0]), "[first]");
  char change = 0;
  EXPECT_EQ(read(changes[0], &change, 1), 1);
  for (int fd : {changes[0], changes[1], out[0]}) close(fd);
}

TEST(WakeHandle, WakesCoalesceIntoOnePermit) {
  WakeHandle handle = WakeHandle::create();
  EXPECT_FALSE(handle.take());
  WakeHandle copy = handle;
  handle.wake();
  copy.wake();
  handle.wake();
  EXPECT_TRUE(copy.take());
  EXPECT_FALSE(handle.take());

  std::thread waker([copy] { copy.wake(); });
  handle.wait();  // returns once the other thread woke it
  waker.join();
  EXPECT_FALSE(handle.take());
}

TEST(Runtime, MarksTheThreadWhileBlocking) {
  EXPECT_FALSE(Runtime::inside());
  Runtime runtime;
  bool inside = runtime.block_on([] { return Runtime::inside(); });
  EXPECT_TRUE(inside);
  EXPECT_FALSE(Runtime::inside());
  std::thread other([&] { runtime.block_on([] { EXPECT_TRUE(Runtime::inside()); }); });
  other.join();
  for (int i = 0; i < 100; ++i) EXPECT_LT(runtime.pick(3), 3u);
}

}  // namespace
}  // namespace vantok::render
