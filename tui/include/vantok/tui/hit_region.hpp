#pragma once
// The frame's recorded geometry: the visible rectangle of every drawn widget
// (the bounds table) and the hit regions in drawing order, a later region
// lying above an earlier one.

#include <cstddef>
#include <iterator>
#include <vector>

#include "vantok/render/geometry.hpp"
#include "vantok/tui/borrow.hpp"
#include "vantok/tui/flat_table.hpp"
#include "vantok/tui/widget_path.hpp"

namespace vantok::tui {

struct HitRegion {
  WidgetPath path;
  render::Rect rect;
  friend bool operator==(const HitRegion&, const HitRegion&) = default;
};

using BoundsTable = BorrowCell<FlatMap<WidgetPath, render::Rect>>;
// A list refilled every frame. Clearing keeps the elements constructed and
// a later append assigns over them, so a frame that lists the same number
// of regions again touches each element's memory once instead of twice
// (destroyed, then built), and allocates nothing.
template <class T>
class ReusedList {
 public:
  using value_type = T;
  using iterator = typename std::vector<T>::iterator;
  using const_iterator = typename std::vector<T>::const_iterator;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }
  iterator begin() { return items_.begin(); }
  iterator end() { return items_.begin() + static_cast<std::ptrdiff_t>(live_); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.begin() + static_cast<std::ptrdiff_t>(live_); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  T& operator[](std::size_t i) { return items_[i]; }
  const T& operator[](std::size_t i) const { return items_[i]; }
  T& front() { return items_.front(); }
  const T& front() const { return items_.front(); }
  T& back() { return items_[live_ - 1]; }
  const T& back() const { return items_[live_ - 1]; }

  void push_back(T value) {
    if (live_ < items_.size()) {
      items_[live_] = std::move(value);
    } else {
      items_.push_back(std::move(value));
    }
    ++live_;
  }
  void clear() { live_ = 0; }

 private:
  std::vector<T> items_;  // constructed; the first `live_` are the list
  std::size_t live_ = 0;
};

using HitRegionList = BorrowCell<ReusedList<HitRegion>>;

}  // namespace vantok::tui
