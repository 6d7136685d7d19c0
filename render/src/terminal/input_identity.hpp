#pragma once
// Which terminal a descriptor names: the descriptor and the file behind it,
// so that state kept for one terminal never passes to a file opened later
// on the same descriptor.

#include <optional>

#include <sys/stat.h>
#include <sys/types.h>

namespace vantok::render {

struct InputIdentity {
  int fd;
  dev_t device;
  ino_t inode;
  dev_t special;
  friend bool operator==(const InputIdentity&, const InputIdentity&) = default;

  // Nothing when `fd` is not open.
  static std::optional<InputIdentity> of(int fd) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return InputIdentity{fd, st.st_dev, st.st_ino, st.st_rdev};
  }
};

}  // namespace vantok::render
