#pragma once
// Both ends of a fresh pseudo terminal, for a test that plays the terminal
// itself: the master side is the terminal, the slave side what the code under
// test reads and writes. Neither is anyone's controlling terminal. An end
// closed early (a hang-up) is not closed again.

#include <sys/ioctl.h>

#include <optional>

namespace vantok::test_support {

struct PtyPair {
  // The terminal has `size` when given, the kernel's empty size otherwise.
  explicit PtyPair(std::optional<winsize> size = std::nullopt);
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;
  ~PtyPair();

  bool opened() const { return master >= 0 && slave >= 0; }
  void close_master();
  void close_slave();

  int master = -1;
  int slave = -1;
};

}  // namespace vantok::test_support
