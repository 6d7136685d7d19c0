/*
 * Opens a pseudo-terminal pair whose ends can be closed early: each close leaves -1 behind, so the
 * destructor skips that end, as it does after a failed openpty.
 */
#include "vantok/test_support/pty_pair.hpp"

#include <pty.h>
#include <unistd.h>

#include <utility>

namespace vantok::test_support {

PtyPair::PtyPair(std::optional<winsize> size) {
  if (openpty(&master, &slave, nullptr, nullptr, size ? &*size : nullptr) != 0) master = slave = -1;
}

PtyPair::~PtyPair() {
  close_slave();
  close_master();
}

void PtyPair::close_master() {
  if (master >= 0) close(std::exchange(master, -1));
}

void PtyPair::close_slave() {
  if (slave >= 0) close(std::exchange(slave, -1));
}

}  // namespace vantok::test_support
