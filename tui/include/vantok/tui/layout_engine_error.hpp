/*
 * Wraps one of four engine failures in a single error type, so callers can pass it on as an
 * ErrorSource or inspect the exact case through value().
 */
#pragma once
// The error of the flex/grid layout engine, carried by `TuiError::LayoutError`.

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

#include "vantok/render/io_error.hpp"

namespace vantok::tui {

// A node of the layout engine's tree.
struct LayoutNodeId {
  // The wrapper keeps a node id from being mixed up with the plain integers beside it, such as a
  // child index or count.
  std::uint64_t value = 0;
  friend bool operator==(LayoutNodeId, LayoutNodeId) = default;
};

class LayoutEngineError : public ErrorSource {
 public:
  struct ChildIndexOutOfBounds {
    LayoutNodeId parent;
    std::size_t child_index = 0;
    std::size_t child_count = 0;
    friend bool operator==(const ChildIndexOutOfBounds&, const ChildIndexOutOfBounds&) = default;
  };
  struct InvalidParentNode {
    LayoutNodeId node;
    friend bool operator==(const InvalidParentNode&, const InvalidParentNode&) = default;
  };
  struct InvalidChildNode {
    LayoutNodeId node;
    friend bool operator==(const InvalidChildNode&, const InvalidChildNode&) = default;
  };
  struct InvalidInputNode {
    LayoutNodeId node;
    friend bool operator==(const InvalidInputNode&, const InvalidInputNode&) = default;
  };
  using Variant = std::variant<ChildIndexOutOfBounds, InvalidParentNode, InvalidChildNode, InvalidInputNode>;

  // Implicit, so a case struct can be returned directly where this error is expected. The
  // constraint rejects types the variant cannot be built from.
  template <class T>
    requires std::is_constructible_v<Variant, T>
  LayoutEngineError(T value) : value_(value) {}  // NOLINT: every case is an engine error

  const Variant& value() const { return value_; }
  std::string message() const override;
  std::string debug() const override;
  // The case counts as well as the id: InvalidParentNode and InvalidChildNode for node 7 are
  // unequal.
  friend bool operator==(const LayoutEngineError& a, const LayoutEngineError& b) { return a.value_ == b.value_; }

 private:
  Variant value_;
};

}  // namespace vantok::tui
