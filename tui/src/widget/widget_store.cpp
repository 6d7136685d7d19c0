/*
 * Lends out one defaults object per thread and reports widget state requested under the wrong
 * type.
 */
#include "vantok/tui/widget_store.hpp"

namespace vantok::tui::detail {

ThreadDefaults& ThreadDefaults::current() {
  thread_local ThreadDefaults defaults;
  return defaults;
}

// Leases on one thread cannot overlap: a second one panics until the first is destroyed.
ThreadDefaults::Lease::Lease(ThreadDefaults& d) : defaults(d) {
  if (defaults.in_use_) panic("already borrowed");
  defaults.in_use_ = true;
}

ThreadDefaults::Lease::~Lease() { defaults.in_use_ = false; }

void state_type_mismatch(const WidgetId& id, std::string_view requested) {
  panic("WidgetStore state type mismatch at {}: requested {}. A component currently has one state slot; use an "
        "aggregate state type.",
        to_string(id), requested);
}

}  // namespace vantok::tui::detail
