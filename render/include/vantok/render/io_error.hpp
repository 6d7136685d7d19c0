#pragma once
// The I/O error value every terminal-facing operation reports: a kind, an
// optional operating-system code, an optional message and, for errors that
// wrap another error, that inner error.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

namespace vantok {

// An error that can be carried inside another one (the "source" chain).
class ErrorSource {
 public:
  virtual ~ErrorSource() = default;
  virtual std::string message() const = 0;
  virtual std::string debug() const = 0;
};

class IoError {
 public:
  enum class Kind : unsigned char {
    Other,
    NotFound,
    PermissionDenied,
    AlreadyExists,
    WouldBlock,
    InvalidInput,
    InvalidData,
    TimedOut,
    WriteZero,
    Interrupted,
    Unsupported,
    UnexpectedEof,
    OutOfMemory,
    BrokenPipe,
  };

  // An error of a kind with no further text: displays the kind's description.
  explicit IoError(Kind kind) : kind_(kind) {}
  IoError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  // From an errno value: displays strerror(code) followed by " (os error N)".
  static IoError from_os(int code);
  // From the calling thread's errno.
  static IoError last_os_error();

  // What this terminal, protocol or mode cannot do.
  static IoError unsupported(std::string message) { return IoError(Kind::Unsupported, std::move(message)); }

  // Wraps another error: the display message is the inner error's.
  static IoError wrap(Kind kind, std::shared_ptr<const ErrorSource> inner);

  Kind kind() const { return kind_; }
  std::optional<int> os_code() const { return os_code_; }
  const ErrorSource* source() const { return inner_.get(); }

  std::string message() const;  // display form
  std::string debug() const;    // structural form

  // True when the error means the terminal on the other side is gone.
  bool is_disconnect() const;

  friend bool operator==(const IoError& a, const IoError& b) {
    return a.kind_ == b.kind_ && a.os_code_ == b.os_code_ && a.message_ == b.message_ && a.inner_ == b.inner_;
  }

 private:
  Kind kind_;
  std::optional<int> os_code_;
  std::string message_;
  std::shared_ptr<const ErrorSource> inner_;
};

std::string_view kind_description(IoError::Kind kind);
std::string_view kind_name(IoError::Kind kind);

}  // namespace vantok

template <>
struct fmt::formatter<vantok::IoError> : fmt::formatter<std::string_view> {
  auto format(const vantok::IoError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
