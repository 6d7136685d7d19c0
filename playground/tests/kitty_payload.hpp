#pragma once
// The pet's tests read Kitty payloads with test support's reader.

#include "vantok/test_support/kitty_payload.hpp"

namespace vantok::playground {

using test_support::base64_decoded;
using test_support::inflated;
using test_support::png_decoded;

}  // namespace vantok::playground
