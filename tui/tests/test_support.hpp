#pragma once
// Helpers shared by the framework's tests.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "vantok/render/panic.hpp"

namespace vantok::tui::testing {

// The message of the stop `f` causes; fails the test when it does not stop.
inline std::string panic_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Panic& p) {
    return p.message();
  }
  ADD_FAILURE() << "expected a stop";
  return {};
}

// The same for a check that may pass: "no stop" when `body` returns.
inline std::string stop_message(auto&& body) {
  try {
    body();
  } catch (const Panic& stop) {
    return stop.message();
  }
  return "no stop";
}

}  // namespace vantok::tui::testing
