#pragma once
// Read access to environment variables, injectable so that detection rules
// can be tested without touching the process environment.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vantok::playground {

class Environment {
 public:
  virtual ~Environment() = default;
  // The raw bytes of a variable, or nothing when it is not set.
  virtual std::optional<std::string> raw(std::string_view name) const = 0;

  bool is_set(std::string_view name) const { return raw(name).has_value(); }
  // The value as text: a value that is not valid UTF-8 counts as not set.
  std::optional<std::string> text(std::string_view name) const;
};

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> raw(std::string_view name) const override;
};

class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  MapEnvironment(std::initializer_list<std::pair<const std::string, std::string>> vars) : vars_(vars) {}
  std::optional<std::string> raw(std::string_view name) const override;

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace vantok::playground
