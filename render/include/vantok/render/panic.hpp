#pragma once
// A broken internal invariant stops the program with a message. The stop is a
// thrown `vantok::Panic`, so that the place that owns a worker can report it
// as that job's outcome, tests can check it, and `main` can restore the
// terminal before it prints the message and exits non-zero.
//
// Panic deliberately does not derive from std::exception: a generic
// `catch (const std::exception&)` must not swallow a stop.

#include <string>
#include <utility>

#include <fmt/format.h>

namespace vantok {

class Panic {
 public:
  explicit Panic(std::string message) : message_(std::move(message)) {}
  const std::string& message() const noexcept { return message_; }
  const char* what() const noexcept { return message_.c_str(); }

 private:
  std::string message_;
};

[[noreturn]] void panic(std::string message);

template <class... Args>
[[noreturn]] void panic(fmt::format_string<Args...> format, Args&&... args) {
  panic(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace vantok
