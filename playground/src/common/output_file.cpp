#include "common/output_file.hpp"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include <vantok/render/text.hpp>

namespace vantok::playground {
namespace {

// While it lives, a write past the file size limit fails with EFBIG instead
// of killing the process, so that the caller removes what it began and
// reports the error. Only this thread's mask changes: the process keeps its
// disposition of the signal.
class SizeLimitFailsWrites {
 public:
  SizeLimitFailsWrites() {
    ::sigemptyset(&signal_);
    ::sigaddset(&signal_, SIGXFSZ);
    ::pthread_sigmask(SIG_BLOCK, &signal_, &previous_);
  }
  ~SizeLimitFailsWrites() {
    if (::sigismember(&previous_, SIGXFSZ) == 1) return;
    // The signal a write raised is taken here rather than delivered; the
    // write's error stays for the caller.
    const int error = errno;
    const timespec now{};
    while (::sigtimedwait(&signal_, nullptr, &now) == SIGXFSZ) {
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = error;
  }
  SizeLimitFailsWrites(const SizeLimitFailsWrites&) = delete;
  SizeLimitFailsWrites& operator=(const SizeLimitFailsWrites&) = delete;

 private:
  sigset_t signal_{};
  sigset_t previous_{};
};

bool write_all(int fd, std::string_view text) {
  const SizeLimitFailsWrites limit;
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

std::unexpected<Error> path_error(const std::string& path, int code) { return std::unexpected(Error(file_error(path, code))); }

// Writes `text` to a new temporary file beside `target` and returns its name;
// nothing is left behind on failure. `existing`: the file to be replaced,
// whose mode and owner the new one takes.
std::expected<std::string, int> write_temporary(const std::string& target, std::string_view text,
                                                const struct stat* existing) {
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return std::unexpected(errno);
  if (existing) {
    // Best effort: only the owner's own group or root can keep them.
    (void)!::fchown(fd, existing->st_uid, existing->st_gid);
    (void)::fchmod(fd, existing->st_mode & 07777);
  } else {
    // Readable as a freshly created file would be (mkstemp makes it 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
  }
  const bool written = write_all(fd, text) && ::fsync(fd) == 0;
  const int saved = errno;
  if (::close(fd) != 0 || !written) {
    const int code = written ? errno : saved;
    ::unlink(temp.c_str());
    return std::unexpected(code);
  }
  return temp;
}

// Through a temporary file beside `target`, renamed over it.
Result replace_file(const std::string& path, const std::string& target, std::string_view text,
                    const struct stat* existing) {
  const auto temp = write_temporary(target, text, existing);
  if (!temp) return path_error(path, temp.error());
  if (::rename(temp->c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(temp->c_str());
    return path_error(path, code);
  }
  return {};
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

// Devices and pipes keep being what they are: they cannot be replaced.
Result write_in_place(const std::string& path, std::string_view text, int flags) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | flags, 0666);
  if (fd < 0) return path_error(path, errno);
  const bool written = write_all(fd, text);
  const int saved = errno;
  if (::close(fd) != 0 && written) return path_error(path, errno);
  if (!written) return path_error(path, saved);
  return {};
}

}  // namespace

IoError file_error(std::string_view path, int code) {
  const IoError os = IoError::from_os(code);
  return IoError(os.kind(), fmt::format("{}: {}", path, os.message()));
}

Result write_file_atomically(const std::string& path, std::string_view text) {
  struct stat target{};
  if (::stat(path.c_str(), &target) != 0) {
    if (errno != ENOENT) return path_error(path, errno);
    struct stat link{};
    // A symbolic link to nothing yet: the file is created where it points.
    if (::lstat(path.c_str(), &link) == 0) return write_in_place(path, text, O_CREAT);
    return replace_file(path, path, text, nullptr);
  }
  // A file with other hard links is replaced too: written in place, a write
  // that fails half-way (a full disk, a file size limit) would cut the
  // picture under every name, and so would a copy over it after a whole
  // temporary file. Replaced, this name gets the new file and the other
  // names keep the old one: nothing is lost.
  if (!S_ISREG(target.st_mode)) return write_in_place(path, text, 0);
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return path_error(path, errno);
  const std::string real(resolved);
  std::free(resolved);
  return replace_file(path, real, text, &target);
}

Result write_new_file(const std::string& path, std::string_view text) {
  const auto temp = write_temporary(path, text, nullptr);
  if (!temp) return path_error(path, temp.error());
  if (!publish_no_replace(*temp, path)) {
    const int code = errno;
    ::unlink(temp->c_str());
    return path_error(path, code);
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
