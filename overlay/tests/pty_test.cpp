#include "vantok/overlay/pty.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace vantok::overlay {
namespace {

using namespace std::chrono_literals;

constexpr winsize WINDOW{24, 80, 0, 0};

std::expected<Pty, IoError> start(std::string program, std::vector<std::string> arguments) {
  return Pty::spawn(program, arguments, std::nullopt, WINDOW);
}

std::expected<Pty, IoError> shell(std::string script) { return start("sh", {"-c", std::move(script)}); }

// Runs the session's side until the child's output ends: `input` is typed
// into the child, `before_read` runs ahead of every read. Fails the test
// when the output does not end within a generous time.
struct Transcript {
  std::string output;
  std::size_t largest_read = 0;
};
Transcript drain(Pty& pty, std::string input = {}, const std::function<void()>& before_read = {}) {
  Transcript transcript;
  std::vector<char> buffer(3 * Pty::READ_CHUNK);
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < give_up) {
    auto ready = pty.wait(false, !input.empty(), 100ms);
    if (!ready) {
      ADD_FAILURE() << ready.error().message();
      break;
    }
    if (ready->write_ready) {
      auto written = pty.write(input);
      if (written) input.erase(0, *written);
    }
    if (!ready->output_ready) continue;
    if (before_read) before_read();
    auto n = pty.read(buffer);
    if (!n) {
      EXPECT_TRUE(n.error().kind() == IoError::Kind::WouldBlock || n.error().kind() == IoError::Kind::Interrupted)
          << n.error().message();
      continue;
    }
    if (*n == 0) return transcript;
    transcript.largest_read = std::max(transcript.largest_read, *n);
    transcript.output.append(buffer.data(), *n);
  }
  ADD_FAILURE() << "the child's output did not end; got: " << transcript.output;
  return transcript;
}

// This process's children, zombies included, as /proc lists them: a start
// is judged by the children it added, whatever earlier tests of the same
// process left running.
std::set<pid_t> children() {
  std::set<pid_t> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;  // it ended while we looked
    // "pid (comm) state ppid ...": comm may hold spaces and parentheses.
    std::istringstream rest(line.substr(line.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    if (rest >> state >> parent && parent == getpid()) found.insert(std::stoi(name));
  }
  return found;
}

TEST(DefaultShell, IsShellWhenSetElseBinSh) {
  const char* saved = std::getenv("SHELL");
  const std::string kept = saved ? saved : "";
  setenv("SHELL", "", 1);
  EXPECT_EQ(default_shell(), "");
  setenv("SHELL", "/bin/zsh", 1);
  EXPECT_EQ(default_shell(), "/bin/zsh");
  unsetenv("SHELL");
  EXPECT_EQ(default_shell(), "/bin/sh");
  if (saved) setenv("SHELL", kept.c_str(), 1);
}

TEST(PtySpawn, RefusesWhatCannotStart) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    IoError::Kind kind;
    std::optional<int> code;
  };
  const Case cases[] = {
      {"missing program", "/nonexistent/vantok-no-such-program", {}, IoError::Kind::NotFound, ENOENT},
      {"missing from PATH", "vantok-no-such-program", {"x"}, IoError::Kind::NotFound, ENOENT},
      {"NUL in the program", std::string("s\0h", 3), {}, IoError::Kind::InvalidInput, std::nullopt},
      {"NUL in an argument", "sh", {"-c", std::string("exit\0 3", 7)}, IoError::Kind::InvalidInput, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::set<pid_t> before = children();
    auto pty = start(c.program, c.arguments);
    ASSERT_FALSE(pty.has_value());
    EXPECT_EQ(pty.error().kind(), c.kind);
    EXPECT_EQ(pty.error().os_code(), c.code);
    EXPECT_EQ(children(), before) << "a failed start leaves no process behind";
  }
}

// Sets a signal's disposition or blocks it for a scope, as a launcher might.
class SignalScope {
 public:
  SignalScope(int signal, bool block) : signal_(signal), block_(block) {
    if (block_) {
      sigset_t set;
      sigemptyset(&set);
      sigaddset(&set, signal_);
      pthread_sigmask(SIG_BLOCK, &set, &mask_);
    } else {
      struct sigaction ignore{};
      ignore.sa_handler = SIG_IGN;
      sigaction(signal_, &ignore, &action_);
    }
  }
  ~SignalScope() {
    if (block_) {
      pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
    } else {
      sigaction(signal_, &action_, nullptr);
    }
  }

 private:
  int signal_;
  bool block_;
  sigset_t mask_{};
  struct sigaction action_{};
};

TEST(PtyExitCode, ReportsExitAndSignalStatuses) {
  struct Case {
    const char* name;
    std::string script;
    std::uint32_t code;
    std::optional<SignalScope> (*parent)();
  };
  const Case cases[] = {
      {"exit code", "exit 3", 3, [] { return std::optional<SignalScope>(); }},
      {"killed by SIGTERM", "kill -TERM $$", 143, [] { return std::optional<SignalScope>(); }},
      // A shell keeps ignoring what it was started ignoring: the child must
      // not inherit the parent's SIG_IGN or blocked mask.
      {"SIGINT ignored by the parent", "kill -INT $$; exit 7", 130,
       [] { return std::optional<SignalScope>(std::in_place, SIGINT, false); }},
      {"SIGTERM blocked in the parent", "kill -TERM $$; exit 7", 143,
       [] { return std::optional<SignalScope>(std::in_place, SIGTERM, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Pty> pty;
    {
      auto parent = c.parent();
      auto spawned = shell(c.script);
      ASSERT_TRUE(spawned.has_value()) << spawned.error().message();
      pty.emplace(std::move(*spawned));
    }
    drain(*pty);
    auto code = pty->exit_code();
    ASSERT_TRUE(code.has_value()) << code.error().message();
    EXPECT_EQ(*code, c.code);
    EXPECT_FALSE(pty->alive());
    EXPECT_TRUE(pty->resize(winsize{10, 10, 0, 0}).has_value()) << "a resize after the end does nothing";
  }
}

TEST(PtyExitCode, WaitsForAChildNotYetSeenToEnd) {
  auto pty = shell("exit 5");
  ASSERT_TRUE(pty.has_value());
  auto code = pty->exit_code();
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, 5u);
}

// Standard input replaced by a pipe for a scope.
class StandardInputPipe {
 public:
  StandardInputPipe() {
    EXPECT_EQ(pipe(fds_.data()), 0);
    saved_ = dup(STDIN_FILENO);
    dup2(fds_[0], STDIN_FILENO);
  }
  ~StandardInputPipe() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    close(fds_[0]);
    close_writer();
  }
  void send(std::string_view bytes) { EXPECT_EQ(::write(fds_[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void close_writer() {
    if (fds_[1] >= 0) close(std::exchange(fds_[1], -1));
  }

 private:
  std::array<int, 2> fds_{-1, -1};
  int saved_ = -1;
};

TEST(PtyWait, WakesForTheConsoleAndItsEnd) {
  auto pty = shell("read line");
  ASSERT_TRUE(pty.has_value());
  StandardInputPipe console;
  auto ready = pty->wait(true, false, 0ms);
  ASSERT_TRUE(ready.has_value());
  EXPECT_FALSE(ready->console_ready) << "nothing typed yet";
  console.send("x");
  ready = pty->wait(true, false, 60s);
  ASSERT_TRUE(ready.has_value());
  EXPECT_TRUE(ready->console_ready);
  ready = pty->wait(false, false, 0ms);
  ASSERT_TRUE(ready.has_value());
  EXPECT_FALSE(ready->console_ready) << "not asked for";
  char byte;
  ASSERT_EQ(::read(STDIN_FILENO, &byte, 1), 1);
  console.close_writer();
  ready = pty->wait(true, false, 60s);
  ASSERT_TRUE(ready.has_value());
  EXPECT_TRUE(ready->console_ready) << "a hung-up input wakes the session";
  drain(*pty, "\r");
  EXPECT_EQ(pty->exit_code().value_or(1), 0u);
}

// A background job keeps the terminal open; the session must still end
// when the child itself does. Its sleep is far longer than any slow machine
// needs, so a session held open by it shows as a failure, not a delay.
TEST(PtyRead, OutputEndsWithTheChildDespiteABackgroundJob) {
  auto pty = shell("echo started; sleep 120 & exit 4");
  ASSERT_TRUE(pty.has_value());
  const auto began = std::chrono::steady_clock::now();
  const Transcript transcript = drain(*pty);
  EXPECT_LT(std::chrono::steady_clock::now() - began, 60s);
  EXPECT_NE(transcript.output.find("started"), std::string::npos);
  EXPECT_EQ(pty->exit_code().value_or(0), 4u);
}

// Reads the child's output until it holds `text`; what was read.
std::string read_until(Pty& pty, std::string_view text) {
  std::string output;
  std::vector<char> buffer(Pty::READ_CHUNK);
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < give_up) {
    auto ready = pty.wait(false, false, 100ms);
    if (!ready || !ready->output_ready) continue;
    auto n = pty.read(buffer);
    if (n && *n == 0) break;
    if (n) output.append(buffer.data(), *n);
  }
  EXPECT_NE(output.find(text), std::string::npos) << output;
  return output;
}

TEST(PtyWrite, TypedBytesReachTheChildAndResizesItsWindow) {
  auto pty = shell("stty size; read line; stty size; echo \"got:$line\"");
  ASSERT_TRUE(pty.has_value());
  read_until(*pty, "24 80");
  // The child now waits for its line.
  ASSERT_TRUE(pty->resize(winsize{40, 100, 800, 900}).has_value());
  const Transcript transcript = drain(*pty, "typed\r");
  EXPECT_NE(transcript.output.find("40 100"), std::string::npos) << transcript.output;
  EXPECT_NE(transcript.output.find("got:typed"), std::string::npos) << transcript.output;
  EXPECT_EQ(pty->exit_code().value_or(1), 0u);
}

// Whether process `pid` sleeps in a write to its standard output (its
// terminal is full) or has ended: either way it writes nothing until read.
// A write that is only under way shows the same system call, so the
// process must be asleep in it too.
bool blocked_writing_or_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name_end = line.rfind(')');
  if (name_end == std::string::npos || line.compare(name_end, 3, ") Z") == 0) return true;
  if (line.compare(name_end, 3, ") S") != 0) return false;
  std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd;
  syscall >> number >> fd;
  return number == SYS_write && fd == "0x1";
}

// More output than the pseudo terminal buffers, read slowly: the child
// blocks, ends while much is still unread, and nothing is lost.
TEST(PtyRead, SlowReaderGetsEveryByte) {
  const auto path = std::filesystem::temp_directory_path() / fmt::format("vantok-pty-{}.txt", getpid());
  std::string content;
  for (int i = 0; content.size() < 40 * Pty::READ_CHUNK; ++i) content += fmt::format("[{}]", i);
  std::ofstream(path, std::ios::binary) << content;
  auto pty = start("cat", {path.string()});
  ASSERT_TRUE(pty.has_value());
  // Every read waits until the writer has filled the terminal again.
  int unblocked = 0;
  const Transcript transcript = drain(*pty, {}, [&] {
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!blocked_writing_or_ended(pty->pid())) {
      if (std::chrono::steady_clock::now() >= give_up) {
        ++unblocked;
        return;
      }
      std::this_thread::sleep_for(1ms);
    }
  });
  EXPECT_EQ(unblocked, 0) << "the writer never filled the terminal";
  std::filesystem::remove(path);
  EXPECT_EQ(transcript.output.size(), content.size());
  EXPECT_TRUE(transcript.output == content) << "the output differs from the file";
  EXPECT_LE(transcript.largest_read, Pty::READ_CHUNK);
  EXPECT_EQ(pty->exit_code().value_or(1), 0u);
}

TEST(PtySpawn, ChildSeesOnlyItsThreeStreams) {
  // A descriptor of ours without close-on-exec.
  const int ours = open("/dev/null", O_RDONLY);
  ASSERT_GE(ours, 0);
  auto pty = start("ls", {"/proc/self/fd"});
  close(ours);
  ASSERT_TRUE(pty.has_value());
  std::istringstream words(drain(*pty).output);
  std::set<std::string> seen;
  for (std::string word; words >> word;) seen.insert(word);
  // 3 is ls's own handle on the directory it lists.
  EXPECT_EQ(seen, (std::set<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(pty->exit_code().value_or(1), 0u);
}

TEST(PtyDrop, HangsUpAChildStillRunning) {
  pid_t pid = -1;
  {
    auto pty = shell("sleep 120");
    ASSERT_TRUE(pty.has_value());
    pid = pty->pid();
  }
  // The hang-up ends the child; the drop reaps it only when it was quick.
  int status = 0;
  if (waitpid(pid, &status, 0) == pid) {
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
  } else {
    EXPECT_EQ(errno, ECHILD);
  }
}

}  // namespace
}  // namespace vantok::overlay
