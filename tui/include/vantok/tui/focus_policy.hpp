#pragma once
// What a widget says about keyboard focus: whether it takes focus and
// whether it opens a focus scope over its subtree.

#include <cstdint>
#include <utility>
#include <variant>

#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

// Where focus goes when the scope itself is asked to take it.
class FocusInitial {
 public:
  static FocusInitial first() { return FocusInitial(First{}); }
  static FocusInitial remembered() { return FocusInitial(Remembered{}); }
  static FocusInitial child(IdSegment segment) { return FocusInitial(std::move(segment)); }

  bool is_first() const { return std::holds_alternative<First>(value_); }
  bool is_remembered() const { return std::holds_alternative<Remembered>(value_); }
  const IdSegment* child_segment() const { return std::get_if<IdSegment>(&value_); }
  friend bool operator==(const FocusInitial&, const FocusInitial&) = default;

 private:
  struct First {
    friend bool operator==(First, First) = default;
  };
  struct Remembered {
    friend bool operator==(Remembered, Remembered) = default;
  };
  explicit FocusInitial(std::variant<First, Remembered, IdSegment> v) : value_(std::move(v)) {}
  std::variant<First, Remembered, IdSegment> value_;
};

struct FocusScope {
  FocusInitial initial = FocusInitial::first();
  // Tab cycles inside the scope while focus is inside it.
  bool contain = false;
  // When `initial` finds nothing, the remembered focus is tried first.
  bool restore = false;
  friend bool operator==(const FocusScope&, const FocusScope&) = default;
};

class FocusPolicy {
 public:
  enum class Kind : std::uint8_t { Scope, None, Focusable, FocusableList };

  static FocusPolicy none() { return FocusPolicy(Kind::None); }
  static FocusPolicy focusable() { return FocusPolicy(Kind::Focusable); }
  static FocusPolicy focusable_list() { return FocusPolicy(Kind::FocusableList); }
  static FocusPolicy scope(const FocusScope& scope) { return FocusPolicy(Kind::Scope, scope); }

  Kind kind() const { return kind_; }
  // Focusable and FocusableList both take focus.
  bool takes_focus() const { return kind_ == Kind::Focusable || kind_ == Kind::FocusableList; }
  const FocusScope* as_scope() const { return kind_ == Kind::Scope ? &scope_ : nullptr; }
  friend bool operator==(const FocusPolicy&, const FocusPolicy&) = default;

 private:
  explicit FocusPolicy(Kind kind) : kind_(kind) {}
  FocusPolicy(Kind kind, const FocusScope& scope) : kind_(kind), scope_(scope) {}
  Kind kind_;
  FocusScope scope_;
};

}  // namespace vantok::tui
