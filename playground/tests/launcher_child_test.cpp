/*
 * Forks real processes, runs /bin/sh scripts through the launcher's spawn and run functions, and
 * checks which status reaches the caller. spawn_and_wait hands the status back as a value, whereas
 * run_experience_child_at ends its own process on a non-zero status, so that case runs inside
 * in_child_process and is read from the wait status. The signal test needs a strict order: the
 * script reports ready, the signals go out, and only then does a newline let it exit.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "launcher/child_process.hpp"

namespace vantok::playground::launcher {
namespace {

// Runs `body` in a forked process and returns its wait status.
template <class Body>
int in_child_process(Body body) {
  const pid_t pid = fork();
  if (pid == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  // waitpid returns −1 when a signal interrupts it, so the wait is repeated until status has been
  // filled in.
  while (waitpid(pid, &status, 0) < 0) {
  }
  return status;
}

TEST(LauncherChild, StatusPassesOn) {
  struct Case {
    const char* script;
    int status;
  };
  // A script killed by a signal reports 128 plus the signal number: TERM is 15, giving 143, and
  // KILL is 9, giving 137.
  for (const Case c : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -TERM $$", 143}, Case{"kill -KILL $$", 137}}) {
    auto got = spawn_and_wait("/bin/sh", {"-c", c.script});
    ASSERT_TRUE(got) << c.script;
    EXPECT_EQ(*got, c.status) << c.script;
  }
  // argv[0] is the program's own name.
  auto named = spawn_and_wait("/bin/sh", {"-c", "test \"$0\" = vantok"});
  ASSERT_TRUE(named);
  EXPECT_EQ(*named, 0);
}

TEST(LauncherChild, StartFailureIsAnError) {
  auto missing = spawn_and_wait("/nonexistent/vantok", {});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("No such file"), std::string::npos) << missing.error().message();
}

TEST(LauncherChild, NonZeroStatusExitsTheProcess) {
  for (auto [script, code] : {std::pair{"exit 3", 3}, std::pair{"kill -TERM $$", 143}}) {
    const int status = in_child_process([script = script] {
      (void)run_experience_child_at("/bin/sh", {"-c", script});
      _exit(99);  // not reached: the status ends the process
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), code) << script;
  }
  const int success = in_child_process([] {
    const Result r = run_experience_child_at("/bin/sh", {"-c", "exit 0"});
    _exit(r ? 42 : 1);
  });
  ASSERT_TRUE(WIFEXITED(success));
  EXPECT_EQ(WEXITSTATUS(success), 42) << "status 0 returns to the caller";
}

TEST(LauncherChild, TerminalInterruptLeavesTheLauncherWaiting) {
  int ready[2];
  int go[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(go), 0);
  const pid_t launcher = fork();
  if (launcher == 0) {
    // A foreground group of its own, as a terminal would signal it.
    setpgid(0, 0);
    dup2(go[0], 0);
    dup2(ready[1], 1);
    close(ready[0]);
    close(go[1]);
    // The child survives SIGINT and SIGQUIT by ignoring them; the launcher must too.
    auto status = spawn_and_wait("/bin/sh", {"-c", "trap '' INT QUIT; echo ready; read line; exit 4"});
    _exit(status ? *status : 100);
  }
  // Parent and child both set the group, so it exists before kill(-launcher) whichever process
  // runs first.
  setpgid(launcher, launcher);
  close(ready[1]);
  close(go[0]);
  char buffer[16] = {};
  // Blocks until "ready" arrives, which the script prints after its trap; an earlier signal could
  // kill the shell.
  ASSERT_GT(read(ready[0], buffer, sizeof buffer), 0);  // the child runs
  ASSERT_EQ(kill(-launcher, SIGINT), 0);
  ASSERT_EQ(kill(-launcher, SIGQUIT), 0);
  ASSERT_EQ(write(go[1], "\n", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(launcher, &status, 0), launcher);
  close(ready[0]);
  close(go[1]);
  ASSERT_TRUE(WIFEXITED(status)) << "the launcher was killed";
  EXPECT_EQ(WEXITSTATUS(status), 4);
}

TEST(LauncherChild, OwnExecutable) {
  auto path = own_executable();
  ASSERT_TRUE(path);
  EXPECT_NE(path->find("playground_tests"), std::string::npos) << *path;
}

}  // namespace
}  // namespace vantok::playground::launcher
