/*
 * Checks that a terminal gets its exit bytes and its earlier attributes back when the code holding
 * a RestoreGuard ends normally, by a panic or by SIGTERM. Each test saves the terminal state,
 * creates the guard, enters raw mode and then hands the guard an ExitRestore. The terminal's
 * output is compared with what append_exit_restore builds from that same ExitRestore.
 */
#include "vantok/overlay/restore_guard.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/test_terminal.hpp"
#include "vantok/render/panic.hpp"
#include "vantok/render/text.hpp"

namespace vantok::overlay {
namespace {

using render::text::escape_debug;

using testing::TestTerminal;

// "EXIT" here must equal the text given to the guards, or the comparisons fail.
std::string expected_bytes(const ExitRestore& state) {
  std::string out;
  append_exit_restore(state, "EXIT", out);
  return out;
}

const ExitRestore kShown{.view_shown = true,
                         .child_alternate = true,
                         .settings_changed = KeyboardProtocol | ReverseVideo,
                         .fresh_line = true};

TEST(RestoreGuard, NormalEndAndPanicWriteTheRestore) {
  for (bool panics : {false, true}) {
    TestTerminal t;
    const termios before = t.attributes();
    // Leaving this block destroys the guard, by unwinding on the panicking pass, before the screen
    // is read.
    try {
      auto state = TerminalState::save(t.slave, t.slave);
      ASSERT_TRUE(state);
      RestoreGuard guard(t.slave, *state, "EXIT");
      ASSERT_TRUE(state->enter_raw());
      guard.update(kShown);
      if (panics) panic("stop");
    } catch (const Panic&) {
    }
    const std::string screen = t.screen();
    // Only the beginning must match; the signal test compares the whole output.
    EXPECT_TRUE(screen.starts_with(expected_bytes(kShown))) << escape_debug(screen);
    EXPECT_TRUE(testing::same_attributes(t.attributes(), before));
  }
}

// Every part of the end that follows the child: modes, the cursor origin
// mode's reset homes, pushed titles and keyboard entries.
const ExitRestore kSignalled{.child_alternate = true,
                             .settings_changed = ModifiedKeys | CursorShape | OriginMode,
                             .title_pushes = 3,
                             .keyboard_pushes = {1, 2},
                             .cursor_row = 7,
                             .cursor_column = 9};

TEST(RestoreGuard, ASignalWritesTheSameBytes) {
  TestTerminal t;
  const termios before = t.attributes();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit runs no destructors, so the guard's cannot write the restore in place of the signal
  // path. Code 4, printed below as raw status 1024, means the process outlived raise.
  if (child == 0) {
    auto state = TerminalState::save(t.slave, t.slave);
    if (!state) _exit(2);
    RestoreGuard guard(t.slave, *state, "EXIT");
    if (!state->enter_raw()) _exit(3);
    guard.update(kSignalled);
    raise(SIGTERM);
    _exit(4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  const std::string screen = t.screen(5000);
  EXPECT_EQ(screen, expected_bytes(kSignalled));
  EXPECT_TRUE(testing::same_attributes(t.attributes(), before));
}

}  // namespace
}  // namespace vantok::overlay
