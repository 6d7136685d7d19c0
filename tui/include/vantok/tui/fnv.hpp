#pragma once
// 64-bit FNV-1a: stable keys from text (the off-screen surface keys).

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantok::tui {

constexpr std::uint64_t fnv1a64(std::string_view first, std::optional<std::string_view> second = std::nullopt) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  auto feed = [&h](std::string_view bytes) {
    for (char c : bytes) {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ULL;
    }
  };
  feed(first);
  if (second) feed(*second);
  return h;
}

}  // namespace vantok::tui
