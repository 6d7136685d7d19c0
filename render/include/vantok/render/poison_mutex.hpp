#pragma once
// A mutex that remembers that a holder was stopped while holding it, so that
// later users stop too instead of reading a half-changed value. Shared by the
// manual clock and the manual executor.

#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "vantok/render/panic.hpp"

namespace vantok::render {

class PoisonMutex {
 public:
  // Holds the lock for a scope. Taking a poisoned lock stops the program
  // with the given message; a guard released while a stop unwinds through
  // it poisons the lock.
  class Guard {
   public:
    Guard(PoisonMutex& mutex, std::string_view poisoned_message)
        : mutex_(mutex), lock_(mutex.mutex_), unwinding_(std::uncaught_exceptions()) {
      if (mutex_.poisoned_) panic(std::string(poisoned_message));
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (std::uncaught_exceptions() > unwinding_) mutex_.poisoned_ = true;
    }

   private:
    PoisonMutex& mutex_;
    std::unique_lock<std::mutex> lock_;
    int unwinding_;
  };

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
};

}  // namespace vantok::render
