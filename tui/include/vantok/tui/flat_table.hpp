#pragma once
// Open-addressed hash tables for the runtime's per-frame tables keyed by
// widget paths and ids. Entries live in one vector and the probe table holds
// their indices, so clearing a table keeps both allocations: a frame that
// fills the same tables again allocates nothing. Iteration follows insertion
// order until an erase moves the last entry into the gap.
//
// `FlatMap` answers the part of `std::unordered_map`'s interface the runtime
// and widgets use; `FlatSet` likewise. References to entries stay valid until
// the next insertion or erase.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace vantok::tui {

namespace detail {

// Spreads a hash over every bit: probe positions take the low bits.
inline std::size_t mix_hash(std::size_t h) {
  std::uint64_t x = h;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<std::size_t>(x);
}

template <class Entry, class Key, class KeyOf, class Hash>
class FlatTable {
 public:
  using iterator = typename std::vector<Entry>::iterator;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  FlatTable() = default;
  FlatTable(const FlatTable&) = default;
  FlatTable& operator=(const FlatTable&) = default;
  // A moved-from table is empty.
  FlatTable(FlatTable&& other) noexcept
      : entries_(std::move(other.entries_)),
        hashes_(std::move(other.hashes_)),
        slots_(std::move(other.slots_)),
        live_(std::exchange(other.live_, 0)),
        indexed_(std::exchange(other.indexed_, 0)),
        recent_(std::exchange(other.recent_, 0)) {
    other.forget_storage();
  }
  FlatTable& operator=(FlatTable&& other) noexcept {
    if (this != &other) {
      entries_ = std::move(other.entries_);
      hashes_ = std::move(other.hashes_);
      slots_ = std::move(other.slots_);
      live_ = std::exchange(other.live_, 0);
      indexed_ = std::exchange(other.indexed_, 0);
      recent_ = std::exchange(other.recent_, 0);
      other.forget_storage();
    }
    return *this;
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return at(live_); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return at(live_); }
  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  iterator find(const Key& key) { return at(index_of(key)); }
  const_iterator find(const Key& key) const { return at(index_of(key)); }
  bool contains(const Key& key) const { return index_of(key) != live_; }
  std::size_t count(const Key& key) const { return contains(key) ? 1 : 0; }

  // Empties the table and keeps its storage. The entries stay constructed
  // and indexed until they are replaced: a fill with the same keys in the
  // same order, which is how the runtime fills its tables frame after
  // frame, takes them over without a probe.
  void clear() {
    live_ = 0;
    recent_ = 0;
  }

  std::size_t erase(const Key& key) {
    if (live_ == 0) return 0;
    settle();
    const std::size_t h = hash_of(key);
    std::size_t slot = 0;
    if (!probe(key, h, slot)) return 0;
    remove_at(slot);
    return 1;
  }
  iterator erase(const_iterator it) {
    const auto index = static_cast<std::size_t>(it - entries_.cbegin());
    settle();
    std::size_t slot = 0;
    probe(KeyOf{}(entries_[index]), hashes_[index], slot);
    remove_at(slot);
    return at(index);
  }

  template <class Pred>
  std::size_t erase_if(Pred pred) {
    std::size_t erased = 0;
    for (auto it = begin(); it != end();) {
      if (pred(*it)) {
        it = erase(it);
        ++erased;
      } else {
        ++it;
      }
    }
    return erased;
  }

  friend bool operator==(const FlatTable& a, const FlatTable& b) {
    if (a.size() != b.size()) return false;
    for (auto e = a.begin(); e != a.end(); ++e) {
      const std::size_t i = b.index_of(KeyOf{}(*e));
      if (i == b.size() || !(b.entries_[i] == *e)) return false;
    }
    return true;
  }

 protected:
  // The entry of `key`, or a new one made by `make` (a callable returning
  // the entry) or, where the previous fill's entry of an equal key is taken
  // over, by `reuse` (a callable given that entry, which keeps its key); the
  // bool is true for a new entry.
  template <class Make, class Reuse>
  std::pair<iterator, bool> find_or_add(const Key& key, Make&& make, Reuse&& reuse) {
    const std::size_t h = hash_of(key);
    if (std::size_t index = 0; recent(key, h, index)) return {at(index), false};
    if (next_of_previous_fill(key, h)) {
      reuse(entries_[live_]);
      recent_ = live_++;
      return {at(recent_), true};
    }
    settle();
    std::size_t slot = 0;
    if (!slots_.empty() && probe(key, h, slot)) {
      recent_ = slots_[slot].entry - 1;
      return {at(recent_), false};
    }
    // At most three quarters full: the tags keep probe runs cheap, and a
    // smaller probe table stays in the cache for a large tree.
    if ((live_ + 1) * 4 > slots_.size() * 3) {
      rehash(std::max<std::size_t>(16, slots_.size() * 2));
      probe(key, h, slot);
    }
    if (live_ < entries_.size()) {
      entries_[live_] = make();
      hashes_[live_] = h;
    } else {
      entries_.push_back(make());
      hashes_.push_back(h);
    }
    recent_ = live_++;
    indexed_ = live_;
    slots_[slot] = Slot{static_cast<std::uint32_t>(live_), tag_of(h)};
    return {at(recent_), true};
  }

 private:
  // A probe slot: the entry's index + 1 (0: empty) and the top bits of its
  // hash, which most mismatches are told by without reading the entry.
  struct Slot {
    std::uint32_t entry = 0;
    std::uint32_t tag = 0;
  };
  static std::uint32_t tag_of(std::size_t h) { return static_cast<std::uint32_t>(std::uint64_t{h} >> 32); }

  void forget_storage() {
    entries_.clear();
    hashes_.clear();
    slots_.clear();
  }

  iterator at(std::size_t i) { return entries_.begin() + static_cast<std::ptrdiff_t>(i); }
  const_iterator at(std::size_t i) const { return entries_.begin() + static_cast<std::ptrdiff_t>(i); }

  std::size_t hash_of(const Key& key) const { return mix_hash(Hash{}(key)); }

  std::size_t index_of(const Key& key) const {
    if (live_ == 0) return live_;
    const std::size_t h = hash_of(key);
    if (std::size_t index = 0; recent(key, h, index)) return index;
    if (next_of_previous_fill(key, h)) return live_;
    std::size_t slot = 0;
    if (!probe(key, h, slot)) return live_;
    recent_ = slots_[slot].entry - 1;
    return recent_;
  }

  // Walks look entries up in the order they were added, and often the
  // entry just added or found again: the entry after the recent one and the
  // recent one are tried before the probe table, which a large table keeps
  // out of the cache.
  bool recent(const Key& key, std::size_t h, std::size_t& index) const {
    for (const std::size_t i : {recent_ + 1, recent_}) {
      if (i < live_ && hashes_[i] == h && KeyOf{}(entries_[i]) == key) {
        recent_ = i;
        index = i;
        return true;
      }
    }
    return false;
  }

  // The key of the previous fill's next entry: its slot is in place, and no
  // live entry holds it (the live ones are that fill's earlier ones). A
  // refill asks for it before adding it, and neither needs a probe.
  bool next_of_previous_fill(const Key& key, std::size_t h) const {
    return live_ < indexed_ && hashes_[live_] == h && KeyOf{}(entries_[live_]) == key;
  }

  // True with the slot holding `key`; false with the empty slot where it
  // would go. Slots of replaced entries of the previous fill (beyond the
  // live ones) are passed over.
  bool probe(const Key& key, std::size_t h, std::size_t& slot) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = tag_of(h);
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot s = slots_[i];
      if (s.entry == 0) {
        slot = i;
        return false;
      }
      if (s.tag == tag && s.entry <= live_ && KeyOf{}(entries_[s.entry - 1]) == key) {
        slot = i;
        return true;
      }
    }
  }

  // Drops the slots of the previous fill's entries that were not taken over,
  // before the probe table changes otherwise.
  void settle() {
    if (indexed_ != live_) rehash(slots_.size());
  }

  void rehash(std::size_t size) {
    std::size_t n = 16;
    while (n < size) n *= 2;
    slots_.assign(n, Slot{});
    const std::size_t mask = n - 1;
    for (std::size_t e = 0; e < live_; ++e) {
      std::size_t i = hashes_[e] & mask;
      while (slots_[i].entry != 0) i = (i + 1) & mask;
      slots_[i] = Slot{static_cast<std::uint32_t>(e + 1), tag_of(hashes_[e])};
    }
    indexed_ = live_;
  }

  // Empties `slot`: the last entry moves into the freed index and the probe
  // run behind the slot shifts back (no tombstones).
  void remove_at(std::size_t slot) {
    const std::size_t mask = slots_.size() - 1;
    const std::size_t index = slots_[slot].entry - 1;
    const std::size_t last = live_ - 1;
    if (index != last) {
      std::size_t at = hashes_[last] & mask;
      while (slots_[at].entry != last + 1) at = (at + 1) & mask;
      slots_[at].entry = static_cast<std::uint32_t>(index + 1);
      entries_[index] = std::move(entries_[last]);
      hashes_[index] = hashes_[last];
    }
    // The moved-from entry stays constructed beyond the live ones.
    live_ = last;
    indexed_ = live_;
    std::size_t hole = slot;
    for (std::size_t i = (slot + 1) & mask; slots_[i].entry != 0; i = (i + 1) & mask) {
      const std::size_t home = hashes_[slots_[i].entry - 1] & mask;
      // Moves back when its home is not in the cyclic range (hole, i].
      const bool stays = hole < i ? (hole < home && home <= i) : (hole < home || home <= i);
      if (stays) continue;
      slots_[hole] = slots_[i];
      hole = i;
    }
    slots_[hole] = Slot{};
  }

  // Constructed entries and their hashes; the first `live_` are the table.
  std::vector<Entry> entries_;
  std::vector<std::size_t> hashes_;
  std::vector<Slot> slots_;
  std::size_t live_ = 0;
  // The probe table holds a slot for each of the first `indexed_` entries:
  // the live ones, and after a clear those of the previous fill.
  std::size_t indexed_ = 0;
  // Only a guess, checked before use. Lookups update it, so a table is not
  // for readers on several threads.
  mutable std::size_t recent_ = 0;
};

struct FirstOf {
  template <class P>
  const auto& operator()(const P& p) const {
    return p.first;
  }
};
struct Itself {
  template <class K>
  const K& operator()(const K& k) const {
    return k;
  }
};

template <class Entry, class Key, class KeyOf, class Hash, class Pred>
std::size_t erase_if(FlatTable<Entry, Key, KeyOf, Hash>& table, Pred pred) {
  return table.erase_if(std::move(pred));
}

}  // namespace detail

template <class K, class V, class Hash = std::hash<K>>
class FlatMap : public detail::FlatTable<std::pair<K, V>, K, detail::FirstOf, Hash> {
  using Base = detail::FlatTable<std::pair<K, V>, K, detail::FirstOf, Hash>;

 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using typename Base::iterator;

  FlatMap() = default;
  FlatMap(std::initializer_list<value_type> entries) {
    for (const value_type& e : entries) insert(e);
  }

  // Exactly one of the callables runs, and it runs once: each forwards the
  // value at most once.
  template <class M>
  std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
    bool used = false;
    auto [it, added] = this->find_or_add(
        key, [&] { used = true; return value_type(key, std::forward<M>(value)); },
        [&](value_type& e) { used = true; e.second = std::forward<M>(value); });
    if (!used) it->second = std::forward<M>(value);
    return {it, added};
  }
  template <class... Args>
  std::pair<iterator, bool> try_emplace(const K& key, Args&&... args) {
    return this->find_or_add(
        key,
        [&] {
          return value_type(std::piecewise_construct, std::forward_as_tuple(key),
                            std::forward_as_tuple(std::forward<Args>(args)...));
        },
        [&](value_type& e) { e.second = V(std::forward<Args>(args)...); });
  }
  template <class M>
  std::pair<iterator, bool> emplace(const K& key, M&& value) {
    return this->find_or_add(
        key, [&] { return value_type(key, std::forward<M>(value)); },
        [&](value_type& e) { e.second = std::forward<M>(value); });
  }
  std::pair<iterator, bool> insert(const value_type& entry) { return emplace(entry.first, entry.second); }
  V& operator[](const K& key) { return try_emplace(key).first->second; }
};

template <class K, class Hash = std::hash<K>>
class FlatSet : public detail::FlatTable<K, K, detail::Itself, Hash> {
 public:
  using key_type = K;
  using value_type = K;
  using typename detail::FlatTable<K, K, detail::Itself, Hash>::iterator;

  FlatSet() = default;
  FlatSet(std::initializer_list<K> keys) {
    for (const K& k : keys) insert(k);
  }

  std::pair<iterator, bool> insert(const K& key) {
    return this->find_or_add(key, [&] { return key; }, [](K&) {});
  }
};

}  // namespace vantok::tui
