#pragma once
// Counts what the program asks of the global allocator, for the benchmarks'
// per-frame allocation figures. Replaces the global operator new: include it
// in one source file of a benchmark program.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace vantok::bench {

struct AllocationCount {
  std::uint64_t allocations = 0;
  std::uint64_t bytes = 0;
};

inline std::atomic<std::uint64_t> allocation_calls{0};
inline std::atomic<std::uint64_t> allocated_bytes{0};

inline AllocationCount allocations_so_far() {
  return {allocation_calls.load(std::memory_order_relaxed), allocated_bytes.load(std::memory_order_relaxed)};
}

}  // namespace vantok::bench

// The replacement pair below is malloc/free on both sides; g++ cannot see
// that through the inlined library allocations and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  vantok::bench::allocation_calls.fetch_add(1, std::memory_order_relaxed);
  vantok::bench::allocated_bytes.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
