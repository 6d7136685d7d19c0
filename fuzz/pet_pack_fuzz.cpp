// The pet's pack files on any bytes: every message, in both languages, is
// clean text; a merged pack finds each of its patterns; a document read,
// written back as YAML and read again is the same document.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "fuzz_check.hpp"
#include "message_check.hpp"
#include "vantok/render/text.hpp"
#include "wavelorn_pet/commands/pack.hpp"
#include "wavelorn_pet/commands/pack_document.hpp"

namespace {

using namespace vantok::playground::wavelorn_pet;

// A double-quoted YAML scalar: printable ASCII as is, everything else as an
// escape, so the text reads back byte for byte.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto [c, n] = vantok::render::text::decode(text.substr(i));
    i += n;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("\\U{:08X}", static_cast<std::uint32_t>(c));
    }
  }
  return out + "\"";
}

std::string list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i > 0 ? ", " : "") + quoted(items[i]);
  return out + "]";
}

std::string as_yaml(const PackDocument& doc) {
  std::string out = fmt::format("version: {}\n", doc.version);
  const std::pair<std::string_view, const std::optional<std::vector<std::string>>*> outcomes[] = {
      {"command_not_found", &doc.command_not_found}, {"failed", &doc.failed}, {"interrupted", &doc.interrupted}};
  for (const auto& [name, given] : outcomes) {
    if (*given) out += fmt::format("{}: {}\n", name, list(**given));
  }
  out += "families:\n";
  for (const Family& f : doc.families) {
    out += fmt::format("  - commands: {}\n    editing: {}\n", list(f.commands), list(f.editing));
  }
  out += "groups:\n";
  for (const Group& g : doc.groups) {
    out += fmt::format("  - commands: {}\n    editing: {}\n    running: {}\n    done: {}\n", list(g.commands),
                       list(g.editing), list(g.running), list(g.done));
  }
  return out;
}

void check_round_trip(std::string_view text) {
  const auto doc = read_pack_document(text);
  if (!doc) {
    check_message(doc.error());
    return;
  }
  const std::string written = as_yaml(*doc);
  const auto again = read_pack_document(written);
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(again->version == doc->version && again->families == doc->families && again->groups == doc->groups);
  FUZZ_CHECK(again->command_not_found == doc->command_not_found && again->failed == doc->failed &&
             again->interrupted == doc->interrupted);
}

void check_merge(std::string_view text, bool chinese) {
  static const std::optional<Pack> builtin[2] = {Pack::load(false, std::nullopt).value(),
                                                 Pack::load(true, std::nullopt).value()};
  Pack pack = *builtin[chinese ? 1 : 0];
  const std::size_t before = pack.rules.size();
  if (const auto message = pack.merge_document(text, chinese)) {
    check_message(*message);
    return;
  }
  // The document's own rules come last, and each of its patterns leads to
  // its rule (a group's pattern before a family's command).
  for (std::size_t i = before; i < pack.rules.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(i + 1);
    if (const auto* group = std::get_if<Group>(&pack.rules[i])) {
      for (const std::string& command : group->commands) {
        FUZZ_CHECK(pack.has_prefix(command));
        FUZZ_CHECK(pack.match_command(command) == number);
      }
    } else {
      for (const std::string& command : std::get<Family>(pack.rules[i]).commands) {
        FUZZ_CHECK(pack.has_prefix(command));
        const auto match = pack.match_command(command);
        FUZZ_CHECK(match.has_value());
        FUZZ_CHECK(*match == number || std::holds_alternative<Group>(*pack.rule(*match)));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_round_trip(text);
  check_merge(text, false);
  check_merge(text, true);
  return 0;
}
