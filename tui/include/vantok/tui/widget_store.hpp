#pragma once
// Per-widget state that outlives the widgets: one value of any type per
// `WidgetId`, for the life of the runtime.
//
// Access is typed. Mutable access creates the default value on first use and
// stops the program when the slot holds another type; read access never
// creates anything and falls back to a per-thread default value of the type.

#include <cstddef>
#include <string_view>
#include <unordered_map>

#include "vantok/render/panic.hpp"
#include "vantok/tui/any_box.hpp"
#include "vantok/tui/type_id.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

namespace detail {

// This thread's registry of default values, one per type, kept for the life
// of the thread. Re-entering it while in use stops the program.
class ThreadDefaults {
 public:
  static ThreadDefaults& current();
  template <class T>
  const T& get() {
    Lease lease(*this);
    AnyBox& slot = slots_[type_id<T>()];
    if (!slot.has_value()) slot = AnyBox::make<T>();
    return *slot.get<T>();
  }

 private:
  struct Lease {
    explicit Lease(ThreadDefaults& d);
    ~Lease();
    ThreadDefaults& defaults;
  };
  bool in_use_ = false;
  std::unordered_map<TypeId, AnyBox> slots_;
};

[[noreturn]] void state_type_mismatch(const WidgetId& id, std::string_view requested);

}  // namespace detail

// This thread's default value of T (the same object on every call).
template <class T>
const T& thread_default() {
  return detail::ThreadDefaults::current().get<T>();
}

class WidgetStore {
 public:
  // The state of `id` as a T, created as T's default when the slot is
  // empty. A slot of another type stops the program.
  template <class T>
  T& state_mut(const WidgetId& id) {
    AnyBox& slot = slots_[id];
    if (!slot.has_value()) slot = AnyBox::make<T>();
    T* value = slot.get<T>();
    if (value == nullptr) detail::state_type_mismatch(id, type_name<T>());
    return *value;
  }

  // The state of `id` when it is a T; else this thread's default T. Never
  // inserts and never fails.
  template <class T>
  const T& state(const WidgetId& id) const {
    const T* value = find<T>(id);
    return value != nullptr ? *value : thread_default<T>();
  }

  // The state of `id` when the slot holds a T, else null.
  template <class T>
  const T* find(const WidgetId& id) const {
    auto it = slots_.find(id);
    return it == slots_.end() ? nullptr : it->second.get<T>();
  }

  bool contains(const WidgetId& id) const { return slots_.contains(id); }
  // Destroys the state of `id`; true when there was one.
  bool remove(const WidgetId& id) { return slots_.erase(id) > 0; }
  void clear() { slots_.clear(); }
  std::size_t size() const { return slots_.size(); }
  bool empty() const { return slots_.empty(); }

  // Moves the state of `id` out (empty when there is none); used to carry
  // the state of departing widgets into an exit layer.
  AnyBox take(const WidgetId& id) {
    auto it = slots_.find(id);
    if (it == slots_.end()) return AnyBox();
    AnyBox state = std::move(it->second);
    slots_.erase(it);
    return state;
  }
  void insert(const WidgetId& id, AnyBox state) { slots_.insert_or_assign(id, std::move(state)); }

  // Keeps the states whose id `keep` accepts.
  template <class Pred>
  void retain(Pred keep) {
    std::erase_if(slots_, [&](const auto& entry) { return !keep(entry.first); });
  }

 private:
  std::unordered_map<WidgetId, AnyBox> slots_;
};

}  // namespace vantok::tui
