#pragma once
// One directory's entries as the HUD's tree needs them: full path and
// whether it is a directory (links followed), in the tree's order.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "vantok/render/io_error.hpp"

namespace vantok::playground::hud {

struct DirectoryEntry {
  std::string path;
  bool is_dir = false;
  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

// Directories first, then files, each group by the names' bytes. An error
// opening the directory or reading any entry is returned and nothing else.
std::expected<std::vector<DirectoryEntry>, IoError> list_directory(std::string_view path);

}  // namespace vantok::playground::hud
