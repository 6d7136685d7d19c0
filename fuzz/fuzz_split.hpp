#pragma once
// Cuts a byte stream into pieces of 1 to 61 bytes chosen by a seed, for the
// invariants that a stream fed whole and fed in pieces ends alike. An empty
// stream is one empty piece, as it is fed whole.

#include <cstdint>
#include <string_view>
#include <vector>

inline std::vector<std::string_view> fuzz_pieces(std::string_view bytes, std::uint8_t seed) {
  std::vector<std::string_view> out;
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t at = 0; at < bytes.size();) {
    x = x * 1103515245u + 12345u;
    const std::size_t n = 1 + (x >> 16) % 61;
    out.push_back(bytes.substr(at, n));
    at += n;
  }
  if (out.empty()) out.push_back(bytes);
  return out;
}
