#pragma once
// The single-threaded runtime one event-loop run executes on: it marks the
// calling thread as running inside a runtime for the run's duration (so a
// nested synchronous run can refuse), and picks the wait's first source.
// Waiting itself is poll(2) over the run's descriptors.

#include <cstdint>
#include <utility>

#include "vantok/render/clock.hpp"

namespace vantok::render {

class Runtime {
 public:
  Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // True on a thread that is inside `block_on` of some runtime.
  static bool inside();
  // The runtime the calling thread is inside, if any.
  static Runtime* current();

  // Runs `body` with the thread marked as inside this runtime.
  template <class Body>
  decltype(auto) block_on(Body&& body) {
    Enter enter(*this);
    return std::forward<Body>(body)();
  }

  // A pseudo-random index below `n` (n > 0).
  std::uint32_t pick(std::uint32_t n);

 private:
  class Enter {
   public:
    explicit Enter(Runtime& runtime);
    ~Enter();
    Enter(const Enter&) = delete;
    Enter& operator=(const Enter&) = delete;

   private:
    Runtime* previous_;
  };

  std::uint64_t state_;
};

// Milliseconds for poll(2) until `deadline`: -1 without one, rounded up so
// the wait never ends early.
int poll_timeout(const Instant* deadline, Instant now);

}  // namespace vantok::render
