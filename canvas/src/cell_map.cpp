#include "vantok/canvas/cell_map.hpp"

namespace vantok::canvas {
namespace {

// A 64-bit finaliser: neighbouring cells must not collide in the low bits.
std::uint64_t mix(std::uint64_t key) {
  key ^= key >> 33;
  key *= 0xff51afd7ed558ccdULL;
  key ^= key >> 33;
  return key;
}

}  // namespace

std::size_t CellMap::slot_of(std::uint64_t key) const {
  const std::size_t mask = entries_.size() - 1;
  std::size_t i = mix(key) & mask;
  while (entries_[i].used && entries_[i].key != key) i = (i + 1) & mask;
  return i;
}

DotSlots& CellMap::operator[](std::uint64_t key) {
  // At most half full, so probes stay short and a free slot always exists.
  if ((size_ + 1) * 2 > entries_.size()) grow();
  Entry& e = entries_[slot_of(key)];
  if (!e.used) {
    e = Entry{key, DotSlots{}, true};
    ++size_;
  }
  return e.dots;
}

const DotSlots* CellMap::find(std::uint64_t key) const {
  if (size_ == 0) return nullptr;
  const Entry& e = entries_[slot_of(key)];
  return e.used ? &e.dots : nullptr;
}

void CellMap::clear() {
  if (size_ == 0) return;
  for (Entry& e : entries_) e.used = false;
  size_ = 0;
}

void CellMap::grow() {
  std::vector<Entry> old = std::move(entries_);
  entries_.assign(old.empty() ? 64 : old.size() * 2, Entry{});
  size_ = 0;
  for (const Entry& e : old) {
    if (e.used) (*this)[e.key] = e.dots;
  }
}

}  // namespace vantok::canvas
