#pragma once
// A function a table row must name. It has no default, so a row that leaves
// it out does not compile, and no null can be given; a check of the pointer
// at compile time would not be constant where null checks are kept.

#include <concepts>
#include <cstddef>
#include <utility>

namespace vantok::playground {

template <class Signature>
class Required;

template <class R, class... Args>
class Required<R(Args...)> {
 public:
  template <class F>
    requires std::convertible_to<F, R (*)(Args...)>
  constexpr Required(F fn) : fn_(fn) {}
  Required(std::nullptr_t) = delete;

  R operator()(Args... args) const { return fn_(std::forward<Args>(args)...); }

 private:
  R (*fn_)(Args...);
};

}  // namespace vantok::playground
