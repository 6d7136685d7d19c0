#pragma once
// A fresh directory in the temporary folder, removed with all it holds when
// the guard goes, also when a check stops the test early.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace vantok::playground {

class TempDir {
 public:
  // Named `prefix` and a unique suffix; `created()` says whether it exists.
  explicit TempDir(std::string_view prefix) {
    std::string name = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(name.data()) != nullptr) path_ = name;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    if (created()) std::filesystem::remove_all(path_, ignored);
  }

  bool created() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace vantok::playground
