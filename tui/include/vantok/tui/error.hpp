#pragma once
// `TuiError`, the error of the terminal UI framework: what a runtime run, a
// layout pass or a widget operation reports when the caller can handle it.

#include <expected>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "vantok/render/io_error.hpp"
#include "vantok/tui/layout_engine_error.hpp"

namespace vantok::tui {

class TuiError : public ErrorSource {
 public:
  struct InvalidConfig {
    std::string text;
    friend bool operator==(const InvalidConfig&, const InvalidConfig&) = default;
  };
  struct CircularContainment {
    friend bool operator==(CircularContainment, CircularContainment) = default;
  };
  struct WidgetNotFound {
    std::string text;
    friend bool operator==(const WidgetNotFound&, const WidgetNotFound&) = default;
  };
  struct RenderError {
    std::string message;
    friend bool operator==(const RenderError&, const RenderError&) = default;
  };
  struct LayoutError {
    LayoutEngineError source;
    friend bool operator==(const LayoutError&, const LayoutError&) = default;
  };
  struct EventError {
    std::string message;
    friend bool operator==(const EventError&, const EventError&) = default;
  };
  struct Io {
    IoError error;
    friend bool operator==(const Io&, const Io&) = default;
  };
  using Variant = std::variant<InvalidConfig, CircularContainment, WidgetNotFound, RenderError, LayoutError,
                               EventError, Io>;

  template <class T>
    requires std::is_constructible_v<Variant, T>
  TuiError(T value) : value_(std::move(value)) {}  // NOLINT: every variant is a TuiError
  TuiError(IoError error) : value_(Io{std::move(error)}) {}  // NOLINT: passed-on I/O errors become Io
  TuiError(LayoutEngineError error) : value_(LayoutError{std::move(error)}) {}  // NOLINT: likewise

  const Variant& value() const { return value_; }
  template <class T>
  bool is() const { return std::holds_alternative<T>(value_); }

  std::string message() const override;  // display form
  std::string debug() const override;    // structural form
  // The underlying cause: the I/O error of `Io`, the engine error of
  // `LayoutError`; the other variants have none.
  bool has_cause() const { return io_error() != nullptr || layout_error() != nullptr; }
  const IoError* io_error() const;
  const LayoutEngineError* layout_error() const;

  friend bool operator==(const TuiError& a, const TuiError& b) { return a.value_ == b.value_; }

 private:
  Variant value_;
};

template <class T>
using TuiResult = std::expected<T, TuiError>;

}  // namespace vantok::tui

template <>
struct fmt::formatter<vantok::tui::TuiError> : fmt::formatter<std::string_view> {
  auto format(const vantok::tui::TuiError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
