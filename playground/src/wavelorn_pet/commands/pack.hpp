#pragma once
// The command-reply pack: tool families and command groups with the pet's
// lines for them, and three lists for command outcomes. Built once from the
// built-in document of the language and, optionally, the user's file.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "vantok/render/io_error.hpp"

namespace vantok::playground::wavelorn_pet {

// Single-word tool names and the lines while one of them is typed.
struct Family {
  std::vector<std::string> commands;
  std::vector<std::string> editing;
  friend bool operator==(const Family&, const Family&) = default;
};

// Command patterns and the lines while one is typed, runs and has finished.
struct Group {
  std::vector<std::string> commands;
  std::vector<std::string> editing;
  std::vector<std::string> running;
  std::vector<std::string> done;
  friend bool operator==(const Group&, const Group&) = default;
};

using Rule = std::variant<Family, Group>;

// Command text to rule number, ordered byte by byte so that one lookup
// answers whether some key starts with a text.
using RuleIndex = std::map<std::string, std::uint32_t, std::less<>>;

struct Pack {
  // In merge order; rule number n is rules[n - 1].
  std::vector<Rule> rules;
  std::vector<std::string> command_not_found;
  std::vector<std::string> failed;
  std::vector<std::string> interrupted;
  RuleIndex group_index;
  RuleIndex family_index;

  // The built-in pack of the language (`chinese`), extended by the user's
  // file when one is given. Messages are in the language too.
  static std::expected<Pack, IoError> load(bool chinese, std::optional<std::string_view> commands_file);

  // Reads one document and merges it; the message of the first fault, after
  // which the pack is half merged and must be dropped.
  std::optional<std::string> merge_document(std::string_view text, bool chinese);

  // Whether some group pattern or family command starts with `text`.
  bool has_prefix(std::string_view text) const;
  // The rule of the longest group pattern that is `text` or a prefix of it
  // ending before a space, else of the family of its first word.
  std::optional<std::uint32_t> match_command(std::string_view text) const;

  // The rule numbered `number`, if there is one.
  const Rule* rule(std::uint32_t number) const {
    return number >= 1 && number <= rules.size() ? &rules[number - 1] : nullptr;
  }
};

}  // namespace vantok::playground::wavelorn_pet
