#pragma once
// Standard Base64 (RFC 4648) with "=" padding.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vantok::render::base64 {

constexpr std::size_t encoded_length(std::size_t raw) { return (raw + 2) / 3 * 4; }

// Writes encoded_length(in.size()) characters to out.
void encode(std::span<const std::uint8_t> in, char* out);

}  // namespace vantok::render::base64
