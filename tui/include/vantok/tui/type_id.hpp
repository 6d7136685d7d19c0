#pragma once
// A runtime type identity that needs no RTTI and carries a readable name.
//
// `type_id<T>()` is equal exactly for equal concrete types: it is the address
// of one static record per type. The name is the one stop messages print:
// a type may give its own (`static constexpr std::string_view type_name`),
// otherwise the compiler's spelling of the type is used.

#include <cstddef>
#include <functional>
#include <string_view>

namespace vantok::tui {

namespace detail {

template <class T>
constexpr std::string_view compiler_type_name() {
  // "... compiler_type_name() [with T = ns::Type; std::string_view = ...]"
  std::string_view s = __PRETTY_FUNCTION__;
  const std::string_view marker = "T = ";
  auto begin = s.find(marker) + marker.size();
  auto end = s.find_first_of(";]", begin);
  return s.substr(begin, end - begin);
}

template <class T>
concept NamesItself = requires {
  { T::type_name } -> std::convertible_to<std::string_view>;
};

}  // namespace detail

// The full name of a type as messages print it.
template <class T>
constexpr std::string_view type_name() {
  if constexpr (detail::NamesItself<T>) {
    return T::type_name;
  } else {
    return detail::compiler_type_name<T>();
  }
}

class TypeId {
 public:
  constexpr std::string_view name() const { return info_->name; }
  friend constexpr bool operator==(TypeId a, TypeId b) { return a.info_ == b.info_; }
  std::size_t hash() const { return std::hash<const void*>{}(info_); }

  template <class T>
  friend constexpr TypeId type_id();

 private:
  struct Info {
    std::string_view name;
  };
  template <class T>
  struct Holder {
    static constexpr Info info{type_name<T>()};
  };
  constexpr explicit TypeId(const Info* info) : info_(info) {}
  const Info* info_;
};

template <class T>
constexpr TypeId type_id() {
  return TypeId(&TypeId::Holder<T>::info);
}

}  // namespace vantok::tui

template <>
struct std::hash<vantok::tui::TypeId> {
  std::size_t operator()(vantok::tui::TypeId t) const { return t.hash(); }
};
