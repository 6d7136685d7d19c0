#pragma once
// The canvas's cells: an open-addressing hash map from a packed cell
// coordinate to its dot slots. Clearing keeps the table, so a canvas redrawn
// every frame does not allocate once it has reached its size.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vantok/canvas/dot.hpp"

namespace vantok::canvas {

class CellMap {
 public:
  // The slots of `key`, inserted empty when missing.
  DotSlots& operator[](std::uint64_t key);
  const DotSlots* find(std::uint64_t key) const;
  void clear();
  std::size_t size() const { return size_; }

  // Calls f(key, slots) for every cell, in table order.
  template <class F>
  void for_each(F&& f) const {
    for (const Entry& e : entries_) {
      if (e.used) f(e.key, e.dots);
    }
  }

 private:
  struct Entry {
    std::uint64_t key = 0;
    DotSlots dots{};
    bool used = false;
  };
  std::size_t slot_of(std::uint64_t key) const;
  void grow();

  std::vector<Entry> entries_;
  std::size_t size_ = 0;
};

}  // namespace vantok::canvas
