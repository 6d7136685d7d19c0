#pragma once
// The Sixel image of one cell from its palette indices, without the cache.

#include <algorithm>
#include <cstdint>
#include <expected>
#include <iterator>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "vantok/render/io_error.hpp"
#include "vantok/render/sixel.hpp"

namespace vantok::render {

inline constexpr std::int16_t kSixelTransparent = -1;

// A growable tile that refuses to pass 1 MiB.
class BoundedTileWriter {
 public:
  std::expected<void, IoError> write(std::string_view text) {
    const std::size_t needed = bytes_.size() + text.size();
    if (needed > kSixelTileMaxBytes) {
      return std::unexpected(IoError(IoError::Kind::InvalidInput, "Sixel encoded tile exceeds 1 MiB"));
    }
    if (needed > bytes_.capacity()) {
      try {
        bytes_.reserve(std::min(std::max(2 * std::max<std::size_t>(bytes_.capacity(), 256), needed),
                                kSixelTileMaxBytes));
      } catch (const std::bad_alloc&) {
        return std::unexpected(IoError(IoError::Kind::OutOfMemory));
      }
    }
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return {};
  }
  template <class... Args>
  std::expected<void, IoError> format(fmt::format_string<Args...> f, Args&&... args) {
    fmt::basic_memory_buffer<char, 32> text;
    fmt::format_to(std::back_inserter(text), f, std::forward<Args>(args)...);
    return write(std::string_view(text.data(), text.size()));
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};


// `index` holds w x h fixed-palette indices, row-major, kSixelTransparent for
// pixels left unchanged; `padding` transparent rows go on top.
std::expected<std::vector<std::uint8_t>, IoError> encode_sixel_indices(std::uint16_t w, std::uint16_t h,
                                                                       std::uint16_t padding,
                                                                       std::span<const std::int16_t> index);
// The same with the band buffer kept by the caller: all zero before and after.
std::expected<std::vector<std::uint8_t>, IoError> encode_sixel_indices(std::uint16_t w, std::uint16_t h,
                                                                       std::uint16_t padding,
                                                                       std::span<const std::int16_t> index,
                                                                       std::vector<std::uint8_t>& band);

}  // namespace vantok::render
