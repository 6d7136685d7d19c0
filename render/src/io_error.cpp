/*
 * Builds I/O errors from errno values or from an inner error, and renders them as text for users
 * and for debugging. An error made by from_os carries both a kind and the OS code, while one made
 * by wrap carries a kind and a shared inner error. Both renderings look for the OS code first,
 * then the inner error, then the error's own text, and fall back on the kind alone.
 */
#include "vantok/render/io_error.hpp"

#include <cerrno>
#include <cstring>

#include "vantok/render/text.hpp"

namespace vantok {
namespace {

IoError::Kind kind_of_errno(int code) {
  switch (code) {
    case ENOENT: return IoError::Kind::NotFound;
    case EACCES:
    case EPERM: return IoError::Kind::PermissionDenied;
    case EEXIST: return IoError::Kind::AlreadyExists;
    case EAGAIN: return IoError::Kind::WouldBlock;
    case EINVAL: return IoError::Kind::InvalidInput;
    case ETIMEDOUT: return IoError::Kind::TimedOut;
    case EINTR: return IoError::Kind::Interrupted;
    case ENOSYS:
    case ENOTSUP: return IoError::Kind::Unsupported;
    case ENOMEM: return IoError::Kind::OutOfMemory;
    case EPIPE: return IoError::Kind::BrokenPipe;
    // EIO, ENXIO and EBADF end up here, which is why is_disconnect has to look at the OS code as
    // well as the kind.
    default: return IoError::Kind::Other;
  }
}

}  // namespace

std::string_view kind_description(IoError::Kind kind) {
  switch (kind) {
    case IoError::Kind::Other: return "other error";
    case IoError::Kind::NotFound: return "entity not found";
    case IoError::Kind::PermissionDenied: return "permission denied";
    case IoError::Kind::AlreadyExists: return "entity already exists";
    case IoError::Kind::WouldBlock: return "operation would block";
    case IoError::Kind::InvalidInput: return "invalid input parameter";
    case IoError::Kind::InvalidData: return "invalid data";
    case IoError::Kind::TimedOut: return "timed out";
    case IoError::Kind::WriteZero: return "write zero";
    case IoError::Kind::Interrupted: return "operation interrupted";
    case IoError::Kind::Unsupported: return "unsupported";
    case IoError::Kind::UnexpectedEof: return "unexpected end of file";
    case IoError::Kind::OutOfMemory: return "out of memory";
    case IoError::Kind::BrokenPipe: return "broken pipe";
  }
  // The switch has no default, so that a compiler can warn about a kind left out. Only a value
  // outside the enumerators gets this far.
  return "other error";
}

std::string_view kind_name(IoError::Kind kind) {
  switch (kind) {
    case IoError::Kind::Other: return "Other";
    case IoError::Kind::NotFound: return "NotFound";
    case IoError::Kind::PermissionDenied: return "PermissionDenied";
    case IoError::Kind::AlreadyExists: return "AlreadyExists";
    case IoError::Kind::WouldBlock: return "WouldBlock";
    case IoError::Kind::InvalidInput: return "InvalidInput";
    case IoError::Kind::InvalidData: return "InvalidData";
    case IoError::Kind::TimedOut: return "TimedOut";
    case IoError::Kind::WriteZero: return "WriteZero";
    case IoError::Kind::Interrupted: return "Interrupted";
    case IoError::Kind::Unsupported: return "Unsupported";
    case IoError::Kind::UnexpectedEof: return "UnexpectedEof";
    case IoError::Kind::OutOfMemory: return "OutOfMemory";
    case IoError::Kind::BrokenPipe: return "BrokenPipe";
  }
  return "Other";
}

IoError IoError::from_os(int code) {
  IoError e(kind_of_errno(code));
  e.os_code_ = code;
  return e;
}

// Call this right after the failed call, as a later library call may overwrite errno.
IoError IoError::last_os_error() { return from_os(errno); }

// With a null inner, the error reads like one that has only its kind.
IoError IoError::wrap(Kind kind, std::shared_ptr<const ErrorSource> inner) {
  IoError e(kind);
  e.inner_ = std::move(inner);
  return e;
}

// On Linux, from_os(ENOENT) gives "No such file or directory (os error 2)".
std::string IoError::message() const {
  if (os_code_) return fmt::format("{} (os error {})", std::strerror(*os_code_), *os_code_);
  if (inner_) return inner_->message();
  if (!message_.empty()) return message_;
  return std::string(kind_description(kind_));
}

// Doubled braces print as single ones, so ENOENT starts with "Os { code: 2, kind: NotFound". The
// order of the checks must stay that of message(), or the two would describe different causes.
std::string IoError::debug() const {
  if (os_code_) {
    return fmt::format("Os {{ code: {}, kind: {}, message: \"{}\" }}", *os_code_, kind_name(kind_),
                       std::strerror(*os_code_));
  }
  if (inner_) return fmt::format("Custom {{ kind: {}, error: {} }}", kind_name(kind_), inner_->debug());
  if (!message_.empty()) return fmt::format("Custom {{ kind: {}, error: {} }}", kind_name(kind_), render::text::escape_debug(message_));
  return fmt::format("Kind({})", kind_name(kind_));
}

// Tells a peer or terminal that is gone from an error that may pass. BrokenPipe is matched by
// kind, so it counts with or without an OS code. An inner error is not looked into: a disconnect
// wrapped under the kind Other returns false.
bool IoError::is_disconnect() const {
  if (kind_ == Kind::BrokenPipe || kind_ == Kind::UnexpectedEof) return true;
  return os_code_ && (*os_code_ == EIO || *os_code_ == ENXIO || *os_code_ == EBADF);
}

}  // namespace vantok
