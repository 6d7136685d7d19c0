// Call-edge coverage for libFuzzer from g++'s -finstrument-functions: every
// (function, call site) pair counts in an array the engine reads as extra
// counters. g++ has no edge instrumentation of the kind libFuzzer reads
// itself; its comparison tracing (-fsanitize-coverage=trace-cmp) adds the
// value profile.

#include <cstdint>

extern "C" {

__attribute__((section("__libfuzzer_extra_counters"), used)) std::uint8_t vantok_call_counters[1 << 16];

__attribute__((no_instrument_function, no_sanitize("address", "undefined"))) void __cyg_profile_func_enter(
    void* function, void* call_site) {
  const auto a = reinterpret_cast<std::uintptr_t>(function);
  const auto b = reinterpret_cast<std::uintptr_t>(call_site);
  const std::uintptr_t h = (a * 0x9E3779B97F4A7C15u) ^ b;
  std::uint8_t& counter = vantok_call_counters[(h ^ (h >> 16)) & 0xFFFF];
  counter = static_cast<std::uint8_t>(counter + 1);
}

__attribute__((no_instrument_function)) void __cyg_profile_func_exit(void*, void*) {}

// g++ also traces floating-point comparisons, which libFuzzer does not take.
__attribute__((no_instrument_function)) void __sanitizer_cov_trace_cmpf(float, float) {}
__attribute__((no_instrument_function)) void __sanitizer_cov_trace_cmpd(double, double) {}

}  // extern "C"
