#pragma once
// Reading the user's pack file (and other text files the pet starts with)
// with bounds: a regular file only (a FIFO or a device must not hang or flood
// the start), at most `limit` bytes, valid UTF-8.

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "vantok/render/io_error.hpp"

namespace vantok::playground::wavelorn_pet {

// Far above the built-in packs (about 10 KB each).
inline constexpr std::size_t kMaxPackFileBytes = std::size_t{1} << 20;

// The file's text; errors read "{path}: {error}".
std::expected<std::string, IoError> read_pack_file(std::string_view path, std::size_t limit = kMaxPackFileBytes);

// The path's bytes with control characters escaped, safe to print anywhere.
std::string display_path(std::string_view path);

}  // namespace vantok::playground::wavelorn_pet
