/*
 * Tracks which runtime is active on each thread, picks at random among event sources, and turns a
 * deadline into a poll timeout. Enter scopes save the thread's pointer and put it back, so they
 * nest and must end in reverse order.
 */
#include "vantok/render/runtime.hpp"

#include <algorithm>
#include <climits>

namespace vantok::render {
namespace {

thread_local Runtime* current_runtime = nullptr;

}  // namespace

Runtime::Runtime()
    : state_(static_cast<std::uint64_t>(SystemClock().now().time_since_epoch().count()) ^
             reinterpret_cast<std::uintptr_t>(this) ^ 0x9E3779B97F4A7C15ull) {
  // Xorshift maps zero to zero, so a zero state would make each pick return 0.
  if (state_ == 0) state_ = 1;
}

bool Runtime::inside() { return current_runtime != nullptr; }
Runtime* Runtime::current() { return current_runtime; }

Runtime::Enter::Enter(Runtime& runtime) : previous_(current_runtime) { current_runtime = &runtime; }
Runtime::Enter::~Enter() { current_runtime = previous_; }

// n must not be 0, as the result is a remainder.
std::uint32_t Runtime::pick(std::uint32_t n) {
  // xorshift64*: cheap and good enough to keep one source from starving the others.
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32) % n;
}

int poll_timeout(const Instant* deadline, Instant now) {
  if (!deadline) return -1;
  if (*deadline <= now) return 0;
  // Rounded up: 0.3 ms left waits 1 ms, where 0 would have the caller spin until the deadline.
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count();
  return static_cast<int>(std::min<long long>(wait, INT_MAX));
}

}  // namespace vantok::render
