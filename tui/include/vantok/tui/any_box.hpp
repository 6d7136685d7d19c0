#pragma once
// An owned value of any type with its type identity: the slot type of the
// widget store and the carrier of app messages through the framework's
// type-erased core. Move-only, so move-only values fit too.

#include <memory>
#include <type_traits>
#include <utility>

#include "vantok/tui/type_id.hpp"

namespace vantok::tui {

class AnyBox {
 public:
  AnyBox() = default;

  template <class T, class... Args>
  static AnyBox make(Args&&... args) {
    AnyBox box;
    box.holder_ = std::make_unique<Holder<T>>(std::forward<Args>(args)...);
    return box;
  }
  template <class T>
  static AnyBox of(T&& value) {
    return make<std::remove_cvref_t<T>>(std::forward<T>(value));
  }

  bool has_value() const { return holder_ != nullptr; }
  // The identity of the held type; only valid when a value is held.
  TypeId type() const { return holder_->type(); }
  template <class T>
  bool is() const {
    return holder_ && holder_->type() == type_id<T>();
  }

  // The value when it is a T, else null.
  template <class T>
  T* get() {
    return is<T>() ? &static_cast<Holder<T>*>(holder_.get())->value : nullptr;
  }
  template <class T>
  const T* get() const {
    return is<T>() ? &static_cast<const Holder<T>*>(holder_.get())->value : nullptr;
  }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual TypeId type() const = 0;
  };
  template <class T>
  struct Holder final : Base {
    template <class... Args>
    explicit Holder(Args&&... args) : value(std::forward<Args>(args)...) {}
    TypeId type() const override { return type_id<T>(); }
    T value;
  };

  std::unique_ptr<Base> holder_;
};

}  // namespace vantok::tui
