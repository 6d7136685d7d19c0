#pragma once
// One pack file read into its typed structure, before validation. The
// reader walks the YAML events directly: only the file's own structure is
// ever built, and every deviation from it is a message with its place.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wavelorn_pet/commands/pack.hpp"

namespace vantok::playground::wavelorn_pet {

struct PackDocument {
  std::uint32_t version = 0;
  // Absent when not given or null.
  std::optional<std::vector<std::string>> command_not_found;
  std::optional<std::vector<std::string>> failed;
  std::optional<std::vector<std::string>> interrupted;
  std::vector<Family> families;
  std::vector<Group> groups;
};

// Exactly one YAML document holding a pack, or the reader's message.
std::expected<PackDocument, std::string> read_pack_document(std::string_view text);

}  // namespace vantok::playground::wavelorn_pet
