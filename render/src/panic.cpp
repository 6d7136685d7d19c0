/*
 * Raises a panic as a C++ exception, which callers can catch.
 */
#include "vantok/render/panic.hpp"

namespace vantok {

void panic(std::string message) { throw Panic(std::move(message)); }

}  // namespace vantok
