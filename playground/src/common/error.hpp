#pragma once
// The error value every experience entry returns and main reports: a
// message, an I/O, rendering or runtime error, each with a display form and
// the debug form that main prints after "Error: ".

#include <expected>
#include <string>
#include <variant>

#include "vantok/render/error.hpp"
#include "vantok/render/io_error.hpp"
#include "vantok/tui/error.hpp"

namespace vantok::playground {

class Error {
 public:
  // A plain message; its debug form is the quoted, escaped text.
  static Error message(std::string text) { return Error(Message{std::move(text)}); }
  // An argument or option the user got wrong.
  static Error invalid_input(std::string text) { return Error(IoError(IoError::Kind::InvalidInput, std::move(text))); }
  Error(IoError error) : value_(std::move(error)) {}                // NOLINT: every I/O error is an Error
  Error(render::RenderError error) : value_(std::move(error)) {}    // NOLINT: every render error is an Error
  Error(tui::TuiError error) : value_(std::move(error)) {}          // NOLINT: every runtime error is an Error

  std::string display() const;
  std::string debug() const;

  const IoError* io_error() const { return std::get_if<IoError>(&value_); }

 private:
  struct Message {
    std::string text;
  };
  explicit Error(Message m) : value_(std::move(m)) {}
  std::variant<Message, IoError, render::RenderError, tui::TuiError> value_;
};

using Result = std::expected<void, Error>;

}  // namespace vantok::playground
