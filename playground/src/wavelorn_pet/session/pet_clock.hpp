#pragma once
// The pet's clock: frames at exactly 30 per second from the session's start,
// in integer nanoseconds.

#include <chrono>
#include <cstdint>

#include "vantok/overlay/overlay_frame.hpp"

namespace vantok::playground::wavelorn_pet {

inline std::uint64_t frame_at(render::Instant start, render::Instant now) {
  if (now <= start) return 0;
  const auto ns = static_cast<unsigned __int128>(std::chrono::nanoseconds(now - start).count());
  return static_cast<std::uint64_t>(ns * 30 / 1'000'000'000);
}

inline render::Instant frame_instant(render::Instant start, std::uint64_t frame) {
  const auto ns = static_cast<std::int64_t>((static_cast<unsigned __int128>(frame % 30) * 1'000'000'000 + 29) / 30);
  return start + std::chrono::seconds(frame / 30) + std::chrono::nanoseconds(ns);
}

}  // namespace vantok::playground::wavelorn_pet
