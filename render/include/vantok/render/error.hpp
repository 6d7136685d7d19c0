/*
 * Gathers the ways drawing and terminal work can fail into one variant, each alternative carrying
 * the values that describe its failure. A function returning RenderResult hands back
 * std::unexpected of a plain struct, which converts to RenderError on the way out. Callers then
 * test it with is(), read it through value(), or print it through the fmt formatter, which uses
 * message().
 */
#pragma once
// `RenderError`, the one error type of the rendering library.

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "vantok/render/geometry.hpp"
#include "vantok/render/io_error.hpp"

namespace vantok::render {

// Chunk fills this with the position in its own local coordinates and the size of its area, not of
// the whole buffer.
struct OutOfBounds {
  Position pos;
  Size bounds;
  friend bool operator==(const OutOfBounds&, const OutOfBounds&) = default;
};
struct PositionOccupied {
  Position pos;
  friend bool operator==(const PositionOccupied&, const PositionOccupied&) = default;
};
struct InvalidArea {
  Size area_size;
  Size buffer_size;
  friend bool operator==(const InvalidArea&, const InvalidArea&) = default;
};
struct InvalidShrink {
  Size current_size;
  Size shrink_total;
  friend bool operator==(const InvalidShrink&, const InvalidShrink&) = default;
};
struct ContentTooWide {
  std::uint16_t content_width;
  std::uint16_t available_width;
  std::uint16_t x;
  friend bool operator==(const ContentTooWide&, const ContentTooWide&) = default;
};
// The four stages at which an I/O error is wrapped.
struct TerminalSetup { IoError error; friend bool operator==(const TerminalSetup&, const TerminalSetup&) = default; };
struct TerminalCleanup { IoError error; friend bool operator==(const TerminalCleanup&, const TerminalCleanup&) = default; };
struct RuntimeCreation { IoError error; friend bool operator==(const RuntimeCreation&, const RuntimeCreation&) = default; };
struct Io { IoError error; friend bool operator==(const Io&, const Io&) = default; };

class RenderError {
 public:
  using Variant = std::variant<OutOfBounds, PositionOccupied, InvalidArea, InvalidShrink, ContentTooWide,
                               TerminalSetup, TerminalCleanup, RuntimeCreation, Io>;

  template <class T>
    requires std::is_constructible_v<Variant, T>
  RenderError(T value) : value_(std::move(value)) {}  // NOLINT: every variant is a RenderError
  // A bare IoError does not say at which stage it arose, so it becomes Io. To record another
  // stage, wrap it first, as EventLoop::run does with RuntimeCreation.
  RenderError(IoError error) : value_(Io{std::move(error)}) {}  // NOLINT: passed-on I/O errors become Io

  const Variant& value() const { return value_; }
  template <class T>
  bool is() const { return std::holds_alternative<T>(value_); }
  // Follows the order of Variant, from 0 for OutOfBounds to 8 for Io, so reordering or inserting
  // alternatives changes the tags.
  std::size_t tag() const { return value_.index(); }

  std::string message() const;  // display form
  std::string debug() const;    // structural form
  // The wrapped I/O error of the four I/O variants.
  const IoError* source() const;
  // Consumes the error, so a named one needs std::move.
  IoError into_io_error() &&;

  friend bool operator==(const RenderError&, const RenderError&) = default;

 private:
  Variant value_;
};

template <class T>
using RenderResult = std::expected<T, RenderError>;

}  // namespace vantok::render

template <>
struct fmt::formatter<vantok::render::RenderError> : fmt::formatter<std::string_view> {
  // The temporary string from message() lives until this call returns, so the view of it stays
  // valid. The inherited formatter applies width and alignment to the whole message.
  auto format(const vantok::render::RenderError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.message(), ctx);
  }
};
