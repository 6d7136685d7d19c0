/*
 * Looks variables up in the process environment or in a map the object holds, and drops values
 * that are not valid UTF-8 when text is asked for.
 */
#include "common/environment.hpp"

#include <cstdlib>

#include "vantok/render/text.hpp"

namespace vantok::playground {

std::optional<std::string> Environment::text(std::string_view name) const {
  auto value = raw(name);
  if (!value || !render::text::is_valid_utf8(*value)) return std::nullopt;
  return value;
}

std::optional<std::string> ProcessEnvironment::raw(std::string_view name) const {
  // getenv needs a null-terminated name, which a string_view does not promise.
  const char* value = std::getenv(std::string(name).c_str());
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> MapEnvironment::raw(std::string_view name) const {
  const auto it = vars_.find(name);
  if (it == vars_.end()) return std::nullopt;
  return it->second;
}

}  // namespace vantok::playground
