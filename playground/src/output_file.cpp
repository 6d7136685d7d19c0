#include "output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <vantok/render/text.hpp>

namespace vantok::playground {
namespace {

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes `text` to a new temporary file beside `path` and returns its name;
// nothing is left behind on failure.
std::expected<std::string, IoError> write_temporary(const std::string& path, std::string_view text) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return std::unexpected(IoError::last_os_error());
  // Readable as a freshly created file would be (mkstemp makes it 0600).
  const mode_t mask = ::umask(0);
  ::umask(mask);
  (void)::fchmod(fd, 0666 & ~mask);
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  const int saved = errno;
  if (::close(fd) != 0 || !written) {
    const IoError error = IoError::from_os(written ? errno : saved);
    ::unlink(temp.c_str());
    return std::unexpected(error);
  }
  return temp;
}

// Gives the temporary file its final name unless that name exists.
bool publish_no_replace(const std::string& temp, const std::string& path) {
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without the flag: link fails on an existing name too.
  if (::link(temp.c_str(), path.c_str()) != 0) return false;
  ::unlink(temp.c_str());
  return true;
}

}  // namespace

Result write_file_atomically(const std::string& path, std::string_view text) {
  auto temp = write_temporary(path, text);
  if (!temp) return std::unexpected(Error(std::move(temp.error())));
  if (::rename(temp->c_str(), path.c_str()) != 0) {
    const IoError error = IoError::last_os_error();
    ::unlink(temp->c_str());
    return std::unexpected(Error(error));
  }
  return {};
}

Result write_new_file(const std::string& path, std::string_view text) {
  auto temp = write_temporary(path, text);
  if (!temp) return std::unexpected(Error(std::move(temp.error())));
  if (!publish_no_replace(*temp, path)) {
    const IoError error = IoError::last_os_error();
    ::unlink(temp->c_str());
    return std::unexpected(Error(error));
  }
  return {};
}

bool xml_allowed(char32_t c) {
  return (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void append_xml_text(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const auto [c, length] = render::text::decode(text);
    text.remove_prefix(length);
    switch (c) {
      case U'&': out += "&amp;"; break;
      case U'<': out += "&lt;"; break;
      case U'>': out += "&gt;"; break;
      default: render::text::append_utf8(out, xml_allowed(c) ? c : U'\uFFFD');
    }
  }
}

}  // namespace vantok::playground
