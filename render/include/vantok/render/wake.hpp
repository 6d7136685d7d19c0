#pragma once
// A shared handle that wakes the event loop from anywhere in the program.
// Copies share one notifier holding at most one stored wake-up: any number
// of wakes before the next wait cost that wait one immediate return.

#include <memory>

namespace vantok::render {

class WakeHandle {
 public:
  // A handle with no stored wake-up.
  static WakeHandle create();

  // Stores a wake-up or ends the wait in progress. Any thread; never fails.
  void wake() const;
  // Blocks until woken, consuming the stored wake-up.
  void wait() const;
  // Consumes a stored wake-up without waiting; true when there was one.
  bool take() const;
  // The descriptor that is readable while a wake-up is stored.
  int fd() const;

  friend bool operator==(const WakeHandle& a, const WakeHandle& b) { return a.notifier_ == b.notifier_; }

 private:
  class Notifier;
  explicit WakeHandle(std::shared_ptr<Notifier> notifier) : notifier_(std::move(notifier)) {}
  std::shared_ptr<Notifier> notifier_;
};

}  // namespace vantok::render
