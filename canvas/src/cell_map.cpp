/*
 * Looks cells up by linear probing in a table of indices, while the cells themselves stay packed
 * in a vector. Growing the table therefore rebuilds only the indices and leaves the cells in
 * order.
 */
#include "vantok/canvas/cell_map.hpp"

#include <algorithm>

namespace vantok::canvas {
namespace {

// A 64-bit finaliser: neighbouring cells must not collide in the low bits.
std::uint64_t mix(std::uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  return key;
}

// Must be a power of two: capacities only double from here, and `slot_of` uses size - 1 as a bit
// mask.
constexpr std::size_t kFirstCapacity = 64;

}  // namespace

std::size_t CellMap::slot_of(std::uint64_t key) const {
  const std::size_t mask = table_.size() - 1;
  std::size_t i = mix(key) & mask;
  while (table_[i] != 0 && items_[table_[i] - 1].key != key) i = (i + 1) & mask;
  return i;
}

DotSlots& CellMap::operator[](std::uint64_t key) {
  // At most half full, so probes stay short and a free slot always exists.
  if ((items_.size() + 1) * 2 > table_.size()) rehash(table_.empty() ? kFirstCapacity : table_.size() * 2);
  std::uint32_t& slot = table_[slot_of(key)];
  if (slot == 0) {
    items_.push_back(Item{key, DotSlots{}});
    slot = static_cast<std::uint32_t>(items_.size());
  }
  // The reference points into the vector, so a later insertion may invalidate it.
  return items_[slot - 1].dots;
}

const DotSlots* CellMap::find(std::uint64_t key) const {
  // Also covers a table not yet allocated, which `slot_of` could not probe.
  if (items_.empty()) return nullptr;
  const std::uint32_t slot = table_[slot_of(key)];
  return slot != 0 ? &items_[slot - 1].dots : nullptr;
}

void CellMap::clear() {
  if (items_.empty()) return;
  items_.clear();
  std::fill(table_.begin(), table_.end(), 0);
}

void CellMap::reserve(std::size_t cells) {
  items_.reserve(cells);
  // For 100 cells the capacity goes 64, 128, 256, keeping the table at most half full.
  std::size_t capacity = table_.empty() ? kFirstCapacity : table_.size();
  while (capacity < cells * 2) capacity *= 2;
  if (capacity > table_.size()) rehash(capacity);
}

void CellMap::rehash(std::size_t capacity) {
  table_.assign(capacity, 0);
  for (std::size_t i = 0; i < items_.size(); ++i) table_[slot_of(items_[i].key)] = static_cast<std::uint32_t>(i + 1);
}

}  // namespace vantok::canvas
