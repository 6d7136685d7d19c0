#pragma once
// The canvas's cells: a map from a packed cell coordinate to its dot slots.
// The cells live in one vector in the order they were first plotted, so a
// canvas plotted row by row is also drawn row by row; an open-addressing
// table of indices finds them. Clearing keeps both, so a canvas redrawn every
// frame does not allocate once it has reached its size.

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
  // Room for `cells` cells without growing, for a caller that knows how many
  // it will plot.
  void reserve(std::size_t cells);
  std::size_t size() const { return items_.size(); }

  // Calls f(key, slots) for every cell, in the order they were inserted.
  template <class F>
  void for_each(F&& f) const {
    for (const Item& item : items_) f(item.key, item.dots);
  }

 private:
  struct Item {
    std::uint64_t key = 0;
    DotSlots dots{};
  };
  // The table slot holding `key`, or the free slot where it belongs.
  std::size_t slot_of(std::uint64_t key) const;
  void rehash(std::size_t capacity);

  std::vector<Item> items_;
  // One plus the index of a cell in `items_`; 0 marks a free slot.
  std::vector<std::uint32_t> table_;
};

}  // namespace vantok::canvas
