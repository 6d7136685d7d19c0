#pragma once
// What a plain YAML 1.1 scalar means: null, a boolean, an integer, a float
// or a string. Quoted scalars are always strings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantok::playground::wavelorn_pet {

struct PlainScalar {
  enum class Kind : std::uint8_t { Null, Bool, Int, Float, String };
  Kind kind = Kind::String;
  bool boolean = false;
  // An integer's sign and magnitude; no magnitude past 64 bits.
  bool negative = false;
  std::optional<std::uint64_t> magnitude;
};

bool is_yaml_null(std::string_view plain);
PlainScalar resolve_plain_scalar(std::string_view plain);

}  // namespace vantok::playground::wavelorn_pet
