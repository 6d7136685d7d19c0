#pragma once
// An app message on its way through the framework.
//
// Widgets, contexts, channels and the runtime core are written once, for all
// apps, over this type-erased message; the app's own message type appears
// only at the typed edges: `Message::of(msg)` where a handler produces one,
// `Message::take<M>()` where the runtime hands it to the app's update.

#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vantok/render/panic.hpp"
#include "vantok/tui/any_box.hpp"

namespace vantok::tui {

class Message {
 public:
  Message() = default;
  template <class M>
  static Message of(M&& message) {
    Message m;
    m.box_ = AnyBox::of(std::forward<M>(message));
    return m;
  }

  bool has_value() const { return box_.has_value(); }
  TypeId type() const { return box_.type(); }
  template <class M>
  bool is() const {
    return box_.is<M>();
  }
  template <class M>
  M* get() {
    return box_.get<M>();
  }
  template <class M>
  const M* get() const {
    return box_.get<M>();
  }

  // Moves the message out as an M. A message of another type is a wiring
  // error of the app (a handler built for a different message type) and
  // stops the program.
  template <class M>
  M take() && {
    M* m = box_.get<M>();
    if (m == nullptr) {
      panic("message type mismatch: expected {}, got {}", type_name<M>(),
            box_.has_value() ? box_.type().name() : std::string_view("no message"));
    }
    return std::move(*m);
  }

 private:
  AnyBox box_;
};

namespace detail {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

// A stored handler: produces the app message for its arguments; an empty
// `Message` means "no message".
template <class... Args>
using Handler = std::function<Message(Args...)>;

// The typed edge of a handler: wraps a callable that returns the app's
// message (or an optional one) into a `Handler`.
template <class... Args, class F>
Handler<Args...> handler(F f) {
  return [f = std::move(f)](Args... args) -> Message {
    using R = std::invoke_result_t<F&, Args...>;
    if constexpr (detail::IsOptional<R>::value) {
      R r = std::invoke(f, std::forward<Args>(args)...);
      return r ? Message::of(std::move(*r)) : Message();
    } else {
      return Message::of(std::invoke(f, std::forward<Args>(args)...));
    }
  };
}

}  // namespace vantok::tui
