/*
 * Builds the rule table from one or two documents and answers lookups on it. `load` merges the
 * built-in document first and the user's second, so later entries take over patterns from earlier
 * ones. Each merge validates a rule, points the index at the number it is about to get, and then
 * appends it. `has_prefix` and `match_command` read only the two indexes, whose values are
 * positions in `rules` plus one.
 */
#include "wavelorn_pet/commands/pack.hpp"

#include <set>

#include <fmt/format.h>

#include "vantok/render/text.hpp"
#include "wavelorn_pet/commands/builtin_packs.hpp"
#include "wavelorn_pet/commands/pack_document.hpp"
#include "wavelorn_pet/commands/pack_file.hpp"
#include "wavelorn_pet/commands/pack_messages.hpp"
#include "wavelorn_pet/commands/reply_lines.hpp"
#include "common/white_space.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

using Message = std::optional<std::string>;

// Checks `commands` against the pattern syntax and the document's earlier
// patterns, then points `index` at the rule about to be appended.
Message index_commands(const std::vector<std::string>& commands, std::set<std::string, std::less<>>& seen,
                       RuleIndex& index, std::uint32_t number, bool chinese) {
  for (const std::string& command : commands) {
    if (!is_command_pattern(command)) return pack_messages::invalid_pattern(render::text::escape_debug(command), chinese);
    // `seen` covers one document and one kind of rule, so a repeat there is a fault, but a pattern
    // from an earlier document is not.
    if (!seen.insert(command).second) {
      return pack_messages::duplicate_pattern(render::text::escape_debug(command), chinese);
    }
    // Overwrites the number an earlier document gave this pattern. The older rule stays in
    // `rules`, so numbers already given out remain valid.
    index.insert_or_assign(command, number);
  }
  return std::nullopt;
}

// `lists` validated in order under "{commands}.{name}".
Message validate_rule_lines(const std::vector<std::string>& commands,
                            std::initializer_list<std::pair<std::string_view, const std::vector<std::string>*>> lists,
                            bool chinese) {
  const std::string prefix = commands_display(commands);
  for (const auto& [name, lines] : lists) {
    if (auto m = validate_reply_lines(fmt::format("{}.{}", prefix, name), *lines, chinese)) return m;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Pack::merge_document(std::string_view text, bool chinese) {
  auto read = read_pack_document(text);
  if (!read) return std::move(read.error());
  PackDocument& doc = *read;
  if (doc.version != 1) return pack_messages::unsupported_version(doc.version, chinese);
  struct Outcome {
    std::string_view name;
    std::optional<std::vector<std::string>>& given;
    std::vector<std::string>& held;
  };
  for (const Outcome& o : {Outcome{"command_not_found", doc.command_not_found, command_not_found},
                           Outcome{"failed", doc.failed, failed}, Outcome{"interrupted", doc.interrupted, interrupted}}) {
    // A list the document leaves out keeps its held lines; one it gives replaces them whole
    // instead of adding to them.
    if (!o.given) continue;
    if (auto m = validate_reply_lines(o.name, *o.given, chinese)) return m;
    o.held = std::move(*o.given);
  }
  std::set<std::string, std::less<>> family_patterns;
  for (Family& family : doc.families) {
    if (auto m = validate_rule_lines(family.commands, {{"editing", &family.editing}}, chinese)) return m;
    for (const std::string& command : family.commands) {
      // `match_command` looks families up by the first word alone, so a name containing a space
      // could not be found.
      if (command.find(' ') != std::string::npos) {
        return pack_messages::family_needs_single_words(commands_display(family.commands), chinese);
      }
    }
    if (family.commands.empty()) return pack_messages::empty_commands(chinese);
    // Must be taken before the append: with 40 rules held, the new one gets number 41 and lands at
    // `rules[40]`.
    const auto number = static_cast<std::uint32_t>(rules.size() + 1);
    if (auto m = index_commands(family.commands, family_patterns, family_index, number, chinese)) return m;
    rules.emplace_back(std::move(family));
  }
  // A separate set from the families', so one text may be both a family command and a group
  // pattern; `match_command` then prefers the group.
  std::set<std::string, std::less<>> group_patterns;
  for (Group& group : doc.groups) {
    if (auto m = validate_rule_lines(
            group.commands, {{"editing", &group.editing}, {"running", &group.running}, {"done", &group.done}}, chinese)) {
      return m;
    }
    if (group.commands.empty()) return pack_messages::empty_commands(chinese);
    const auto number = static_cast<std::uint32_t>(rules.size() + 1);
    if (auto m = index_commands(group.commands, group_patterns, group_index, number, chinese)) return m;
    rules.emplace_back(std::move(group));
  }
  return std::nullopt;
}

std::expected<Pack, IoError> Pack::load(bool chinese, std::optional<std::string_view> commands_file) {
  Pack pack;
  // Any fault returns early from here or from the second merge, so a half-merged pack does not
  // leave this function.
  if (auto m = pack.merge_document(builtin_pack_text(chinese), chinese)) {
    return std::unexpected(IoError(IoError::Kind::Other, std::move(*m)));
  }
  if (!commands_file) return pack;
  auto text = read_pack_file(*commands_file);
  if (!text) return std::unexpected(std::move(text.error()));
  if (auto m = pack.merge_document(*text, chinese)) {
    return std::unexpected(
        IoError(IoError::Kind::InvalidData, fmt::format("{}: {}", display_path(*commands_file), *m)));
  }
  return pack;
}

namespace {

bool index_has_prefix(const RuleIndex& index, std::string_view text) {
  // Keys starting with `text` sort together from the lower bound on, so checking the first is
  // enough. With keys "git commit" and "go", "gi" finds the former, while "gl" lands on "go" and
  // fails.
  const auto it = index.lower_bound(text);
  return it != index.end() && it->first.starts_with(text);
}

}  // namespace

bool Pack::has_prefix(std::string_view text) const {
  return index_has_prefix(group_index, text) || index_has_prefix(family_index, text);
}

std::optional<std::uint32_t> Pack::match_command(std::string_view text) const {
  // Without the trim, "git " would be looked up with its space and miss the pattern "git".
  text = trim_end_white_space(text);
  // Drops the last word each round: "git commit -m" is tried first, then "git commit", then "git".
  // Cuts fall only at spaces, so "git commitx" does not match "git commit".
  for (std::string_view pattern = text;;) {
    if (const auto it = group_index.find(pattern); it != group_index.end()) return it->second;
    const std::size_t space = pattern.rfind(' ');
    if (space == std::string_view::npos) break;
    pattern = pattern.substr(0, space);
  }
  // Without a space `find` gives `npos`, and `substr` then takes the whole text as the first word.
  if (const auto it = family_index.find(text.substr(0, text.find(' '))); it != family_index.end()) return it->second;
  return std::nullopt;
}

}  // namespace vantok::playground::wavelorn_pet
