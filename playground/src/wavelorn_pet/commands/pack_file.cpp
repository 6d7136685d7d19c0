/*
 * Loads a small text file into memory and builds the error texts for it. read_pack_file opens the
 * path, checks the file type on the open descriptor, reads up to a byte limit and validates UTF-8;
 * each failure goes through one lambda that puts the escaped path in front. display_path does that
 * escaping, so control characters in a path don't reach the message raw.
 */
#include "wavelorn_pet/commands/pack_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "vantok/render/text.hpp"

namespace vantok::playground::wavelorn_pet {
namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string display_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size();) {
    const auto [c, n] = render::text::decode(path.substr(i));
    i += n;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      // escape_debug wraps its result in quotes; copying from index 1 for size - 2 characters
      // keeps just the escape.
      const std::string quoted = render::text::escape_debug(std::string_view(&path[i - n], n));
      out.append(quoted, 1, quoted.size() - 2);
    } else {
      render::text::append_utf8(out, c);
    }
  }
  return out;
}

std::expected<std::string, IoError> read_pack_file(std::string_view path, std::size_t limit) {
  const auto fail = [&](IoError::Kind kind, std::string_view error) {
    return std::unexpected(IoError(kind, fmt::format("{}: {}", display_path(path), error)));
  };
  const auto fail_os = [&](int code) {
    const IoError e = IoError::from_os(code);
    return fail(e.kind(), e.message());
  };
  const std::string name(path);
  if (name.find('\0') != std::string::npos) return fail(IoError::Kind::InvalidInput, "path contains a NUL byte");
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  const Fd fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return fail_os(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return fail_os(errno);
  if (!S_ISREG(st.st_mode)) return fail(IoError::Kind::InvalidInput, "not a regular file");
  std::string text;
  // One byte more than allowed, so that a file over the limit shows itself as size > limit without
  // reading the rest: with limit 10, an 11th byte is enough.
  text.resize(limit + 1);
  std::size_t size = 0;
  while (size < text.size()) {
    const ssize_t n = ::read(fd.get(), text.data() + size, text.size() - size);
    // A signal before any data arrived is no failure; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail_os(errno);
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (size > limit) {
    return fail(IoError::Kind::InvalidData, fmt::format("file is larger than {} bytes", limit));
  }
  text.resize(size);
  if (!render::text::is_valid_utf8(text)) return fail(IoError::Kind::InvalidData, "file is not valid UTF-8");
  return text;
}

}  // namespace vantok::playground::wavelorn_pet
