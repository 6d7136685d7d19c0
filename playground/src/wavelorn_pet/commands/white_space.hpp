#pragma once
// Trimming white space off reply lines and typed commands.

#include <string_view>

#include "common/white_space.hpp"

namespace vantok::playground::wavelorn_pet {

// `text` without white space at its end.
std::string_view trim_end_white_space(std::string_view text);
// `text` without white space at either end.
std::string_view trim_white_space(std::string_view text);

}  // namespace vantok::playground::wavelorn_pet
