#pragma once
// Whatever a test starts ends with the test, however the test ends. ctest
// kills a timed-out test's process tree with SIGKILL, so no destructor or
// trap runs, and a daemon (a tmux server, what runs in its panes) is outside
// that tree anyway. The helpers that start programs call this first.

namespace vantok::test_support {

// Once per process: marks this process's environment with
// VANTOK_TEST_OWNER, which everything it starts from now on inherits, and
// starts a detached reaper (test_support/scripts/reaper.sh) that, once this
// process has ended, kills every process still carrying the mark.
void reap_what_this_process_starts();

}  // namespace vantok::test_support
