/*
 * Reads one directory into a vector of full paths, each flagged as a directory or not.
 * list_directory walks the stream, joins each name to the parent, lets entry_is_directory classify
 * it, and sorts once the walk is over. The first failure returns at once and drops the entries
 * gathered so far. The DIR handle is closed on each way out by its unique_ptr.
 */
#include "hud/directory.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace vantok::playground::hud {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { closedir(dir); }
};

std::string join(std::string_view parent, std::string_view name) {
  std::string path(parent);
  // "/" with "etc" gives "/etc" and "/home" with "a" gives "/home/a"; an empty parent gives a path
  // from the root.
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// A link counts as a directory when it resolves to one; a dangling link
// does not.
bool resolves_to_directory(const std::string& path) {
  struct stat target{};
  return stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}

std::expected<bool, IoError> entry_is_directory(const dirent& entry, const std::string& path) {
  switch (entry.d_type) {
    case DT_DIR: return true;
    case DT_LNK: return resolves_to_directory(path);
    case DT_UNKNOWN: break;
    default: return false;
  }
  // The file system gave no type, so ask lstat, which does not follow links. Its failure is an
  // error, while a link that fails to resolve is merely not a directory.
  struct stat own{};
  if (lstat(path.c_str(), &own) != 0) return std::unexpected(IoError::last_os_error());
  if (S_ISLNK(own.st_mode)) return resolves_to_directory(path);
  return S_ISDIR(own.st_mode);
}

std::string_view name_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

}  // namespace

std::expected<std::vector<DirectoryEntry>, IoError> list_directory(std::string_view path) {
  const std::string name(path);
  std::unique_ptr<DIR, DirCloser> dir(opendir(name.c_str()));
  if (!dir) return std::unexpected(IoError::last_os_error());
  std::vector<DirectoryEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on failure; only errno tells them apart, and a stat
    // of a dangling link in the previous round may have left it set.
    errno = 0;
    const dirent* entry = readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return std::unexpected(IoError::last_os_error());
      break;
    }
    const std::string_view leaf = entry->d_name;
    if (leaf == "." || leaf == "..") continue;
    std::string full = join(path, leaf);
    std::expected<bool, IoError> is_dir = entry_is_directory(*entry, full);
    if (!is_dir) return std::unexpected(std::move(is_dir.error()));
    entries.push_back({std::move(full), *is_dir});
  }
  // All entries share the parent, so their names decide; char_traits<char>
  // compares bytes unsigned.
  std::ranges::stable_sort(entries, [](const DirectoryEntry& a, const DirectoryEntry& b) {
    if (a.is_dir != b.is_dir) return a.is_dir;
    return name_of(a.path) < name_of(b.path);
  });
  return entries;
}

}  // namespace vantok::playground::hud
