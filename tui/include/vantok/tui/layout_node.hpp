#pragma once
// What `Widget::layout` returns: one placement per child to lay out, and an
// optional payload the widget attaches for its own rendering pass.

#include <memory>
#include <utility>
#include <vector>

#include "vantok/tui/size.hpp"
#include "vantok/tui/type_id.hpp"

namespace vantok::tui {

// A shared, immutable value of any type; read back by asking for its type.
class SharedAny {
 public:
  SharedAny() = default;
  template <class T>
  static SharedAny of(T value) {
    SharedAny a;
    a.value_ = std::make_shared<const T>(std::move(value));
    a.type_ = &type_id_of<T>;
    return a;
  }

  bool has_value() const { return value_ != nullptr; }
  template <class T>
  const T* get() const {
    return value_ && type_() == type_id<T>() ? static_cast<const T*>(value_.get()) : nullptr;
  }

 private:
  template <class T>
  static TypeId type_id_of() {
    return type_id<T>();
  }
  std::shared_ptr<const void> value_;
  TypeId (*type_)() = nullptr;
};

struct LayoutNode {
  std::vector<ChildPlacement> placements;
  SharedAny data;
};

}  // namespace vantok::tui
