#include "vantok/test_support/reaper.hpp"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>

namespace vantok::test_support {

void reap_what_this_process_starts() {
  static std::once_flag started;
  std::call_once(started, [] {
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    std::string owner = std::to_string(getpid());
    std::string mark = owner + "." + std::to_string(now);
    std::string env = "/usr/bin/env", unset = "-u", name = "VANTOK_TEST_OWNER", setsid = "setsid", fork_flag = "-f",
                script = VANTOK_REAPER;
    char* argv[] = {env.data(),    unset.data(),  name.data(), setsid.data(), fork_flag.data(),
                    script.data(), owner.data(), mark.data(), nullptr};
    setenv("VANTOK_TEST_OWNER", mark.c_str(), 1);
    // The reaper carries no mark, holds none of this process's descriptors
    // (a pipe or a terminal it kept open would never reach its end) and,
    // through setsid -f, stands outside the process tree a time-out kills.
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
      syscall(SYS_close_range, 3U, ~0U, 0U);
      execv(argv[0], argv);
      _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      unsetenv("VANTOK_TEST_OWNER");
    }
  });
}

}  // namespace vantok::test_support
