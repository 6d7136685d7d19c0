#pragma once
// Widget identity: where a widget is (`WidgetPath`) and who it is
// (`WidgetId`). Both are chains of segments from the root; they differ only
// where keys are used, because a keyed widget's id continues from its nearest
// keyed ancestor instead of from its parent.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "vantok/render/cell.hpp"

namespace vantok::tui {

// One step: the child's position among its parent's children, or its key.
// Sixteen bytes and no allocation for an index or a key of up to 15 bytes:
// paths are copied on every walk, so a segment copies as plain memory unless
// it holds a longer key, which is shared text. The last byte tells them
// apart: a key length of 0 to 15 (the key's bytes in front, the rest zero),
// or a tag for an index or a shared key.
class IdSegment {
 public:
  // Indexes are child positions.
  static IdSegment index(std::size_t n) {
    IdSegment s;
    s.set_word(static_cast<std::uint64_t>(n));
    return s;
  }
  static IdSegment key(std::string_view text) {
    IdSegment s;
    if (text.size() <= kInlineKey) {
      std::memcpy(s.bytes_, text.data(), text.size());
      s.bytes_[kTagByte] = static_cast<unsigned char>(text.size());
    } else {
      new (s.bytes_) render::SharedText(text);
      s.bytes_[kTagByte] = kSharedTag;
    }
    return s;
  }

  IdSegment(const IdSegment& o) noexcept {
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    if (is_shared()) new (bytes_) render::SharedText(o.shared());
  }
  IdSegment(IdSegment&& o) noexcept {
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    o.set_word(0);  // the moved-from segment owns nothing
  }
  IdSegment& operator=(const IdSegment& o) noexcept {
    if (this != &o) {
      IdSegment copy(o);
      swap(copy);
    }
    return *this;
  }
  IdSegment& operator=(IdSegment&& o) noexcept {
    if (this != &o) swap(o);
    return *this;
  }
  ~IdSegment() {
    if (is_shared()) shared().~SharedText();
  }

  bool is_index() const { return bytes_[kTagByte] == kIndexTag; }
  bool is_key() const { return !is_index(); }
  std::size_t as_index() const {
    if (!is_index()) throw std::bad_variant_access();
    std::uint64_t n;
    std::memcpy(&n, bytes_, sizeof n);
    return static_cast<std::size_t>(n);
  }
  std::string_view as_key() const {
    if (is_index()) throw std::bad_variant_access();
    if (is_shared()) return shared().view();
    return {reinterpret_cast<const char*>(bytes_), bytes_[kTagByte]};
  }

  std::size_t hash() const {
    return is_index() ? std::hash<std::size_t>{}(as_index()) * 2 : key_hash();
  }
  friend bool operator==(const IdSegment& a, const IdSegment& b) {
    if (std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_) == 0) return true;
    return a.is_shared() && b.is_shared() && a.shared() == b.shared();
  }

 private:
  static constexpr std::size_t kTagByte = 15;
  static constexpr std::size_t kInlineKey = 15;
  static constexpr unsigned char kIndexTag = 0x80;
  static constexpr unsigned char kSharedTag = 0x81;

  friend class SegmentList;

  IdSegment() = default;
  std::size_t key_hash() const;
  bool is_shared() const { return bytes_[kTagByte] == kSharedTag; }
  const render::SharedText& shared() const {
    return *std::launder(reinterpret_cast<const render::SharedText*>(bytes_));
  }
  // An index: the word in front, zeros behind, the tag last.
  void set_word(std::uint64_t n) {
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, &n, sizeof n);
    bytes_[kTagByte] = kIndexTag;
  }
  void swap(IdSegment& o) noexcept {
    // Every form is trivially relocatable.
    unsigned char mine[sizeof bytes_];
    std::memcpy(mine, bytes_, sizeof bytes_);
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
    std::memcpy(o.bytes_, mine, sizeof bytes_);
  }

  alignas(8) unsigned char bytes_[16] = {};
};
static_assert(sizeof(IdSegment) == 16);

// Segments kept inline up to this depth.
inline constexpr std::size_t kInlineSegments = 8;

// The segments of a chain: inline up to `kInlineSegments`, behind an 8-byte
// header. Chains are copied, compared and dropped for every widget of every
// frame, so while no segment holds shared text (the common case) a copy is
// one memory copy of the used segments, a comparison one memory compare and
// clearing touches no segment.
class SegmentList {
 public:
  SegmentList() = default;
  SegmentList(const SegmentList& other) { append_copies(other); }
  SegmentList(SegmentList&& other) noexcept { take(other); }
  SegmentList& operator=(const SegmentList& other) {
    if (this != &other) {
      clear();
      append_copies(other);
    }
    return *this;
  }
  SegmentList& operator=(SegmentList&& other) noexcept {
    if (this != &other) {
      clear();
      release_heap();
      take(other);
    }
    return *this;
  }
  ~SegmentList() {
    clear();
    release_heap();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  IdSegment* data() { return on_heap() ? heap_ : inline_data(); }
  const IdSegment* data() const { return on_heap() ? heap_ : inline_data(); }
  IdSegment* begin() { return data(); }
  IdSegment* end() { return data() + size_; }
  const IdSegment* begin() const { return data(); }
  const IdSegment* end() const { return data() + size_; }
  IdSegment& operator[](std::size_t i) { return data()[i]; }
  const IdSegment& operator[](std::size_t i) const { return data()[i]; }
  IdSegment& back() { return data()[size_ - 1]; }
  const IdSegment& back() const { return data()[size_ - 1]; }
  std::span<const IdSegment> span() const { return {data(), size_}; }

  void push_back(const IdSegment& segment) {
    if (size_ == capacity()) {
      // `segment` may be one of ours, which growing moves.
      IdSegment copy(segment);
      grow_to(capacity() * 2);
      push_back(std::move(copy));
      return;
    }
    IdSegment* slot = data() + size_;
    if (segment.is_shared()) {
      new (slot) IdSegment(segment);
      shared_ = 1;
    } else {
      std::memcpy(static_cast<void*>(slot), &segment, sizeof(IdSegment));
    }
    ++size_;
  }
  void push_back(IdSegment&& segment) {
    if (size_ == capacity()) {
      IdSegment taken(std::move(segment));
      grow_to(capacity() * 2);
      push_back(std::move(taken));
      return;
    }
    if (segment.is_shared()) shared_ = 1;
    std::memcpy(static_cast<void*>(data() + size_), &segment, sizeof(IdSegment));
    segment.set_word(0);  // relocated: the moved-from segment owns nothing
    ++size_;
  }
  void pop_back() {
    --size_;
    std::destroy_at(data() + size_);
  }
  void clear() {
    if (shared_ != 0) {
      std::destroy(begin(), end());
      shared_ = 0;
    }
    size_ = 0;
  }

  friend bool operator==(const SegmentList& a, const SegmentList& b) {
    if (a.size_ != b.size_) return false;
    if (same_bytes(a, b)) return true;
    if (a.shared_ == 0 || b.shared_ == 0) return false;
    return std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  static constexpr std::uint32_t kInline = kInlineSegments;

  // Word by word: chains are a few segments long, shorter than a library
  // compare is worth calling for.
  static bool same_bytes(const SegmentList& a, const SegmentList& b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a.data());
    const auto* y = reinterpret_cast<const unsigned char*>(b.data());
    std::uint64_t diff = 0;
    for (std::size_t i = 0; i < a.size_ * 2; ++i) {
      std::uint64_t u, v;
      std::memcpy(&u, x + i * 8, 8);
      std::memcpy(&v, y + i * 8, 8);
      diff |= u ^ v;
    }
    return diff == 0;
  }
  bool on_heap() const { return heap_capacity_ != 0; }
  std::size_t capacity() const { return on_heap() ? heap_capacity_ : kInline; }
  IdSegment* inline_data() { return std::launder(reinterpret_cast<IdSegment*>(storage_)); }
  const IdSegment* inline_data() const { return std::launder(reinterpret_cast<const IdSegment*>(storage_)); }

  void append_copies(const SegmentList& other) {
    const std::size_t n = size_ + other.size_;
    if (n > capacity()) grow_to(n);
    if (other.shared_ == 0) {
      std::memcpy(static_cast<void*>(data() + size_), other.data(), other.size_ * sizeof(IdSegment));
    } else {
      std::uninitialized_copy(other.begin(), other.end(), data() + size_);
      shared_ = 1;
    }
    size_ = static_cast<std::uint32_t>(n);
  }
  // Segments are trivially relocatable: moving is copying the bytes and
  // forgetting them in `other`.
  void take(SegmentList& other) {
    if (other.on_heap()) {
      heap_ = other.heap_;
      heap_capacity_ = other.heap_capacity_;
      other.heap_capacity_ = 0;
    } else {
      std::memcpy(storage_, other.storage_, other.size_ * sizeof(IdSegment));
    }
    size_ = std::exchange(other.size_, 0);
    shared_ = other.shared_;
    other.shared_ = 0;
  }
  // Out of line: chains deeper than the inline segments are rare.
  [[gnu::noinline]] void grow_to(std::size_t n) {
    auto* fresh = std::allocator<IdSegment>{}.allocate(n);
    std::memcpy(static_cast<void*>(fresh), data(), size_ * sizeof(IdSegment));
    release_heap();
    heap_ = fresh;
    heap_capacity_ = static_cast<std::uint32_t>(n);
  }
  void release_heap() {
    if (on_heap()) {
      std::allocator<IdSegment>{}.deallocate(heap_, heap_capacity_);
      heap_capacity_ = 0;
    }
  }

  std::uint32_t size_ = 0;
  std::uint32_t heap_capacity_ : 31 = 0;  // 0: the segments are inline
  std::uint32_t shared_ : 1 = 0;          // some segment may hold shared text
  union {
    IdSegment* heap_;
    alignas(IdSegment) unsigned char storage_[kInline * sizeof(IdSegment)];
  };
};
static_assert(sizeof(SegmentList) == 8 + kInlineSegments * sizeof(IdSegment));

// The shared shape of `WidgetPath` and `WidgetId`; `Self` keeps them apart
// as types. The hash is carried along as segments are pushed and popped, so
// that a lookup costs the same at any depth, and chains of different hashes
// compare unequal without reading their segments.
template <class Self>
class SegmentChain {
 public:
  SegmentChain() = default;
  explicit SegmentChain(SegmentList segments) : segments_(std::move(segments)) {
    for (const IdSegment& s : segments_) hash_ = extended(hash_, s);
  }
  SegmentChain(const SegmentChain&) = default;
  SegmentChain& operator=(const SegmentChain&) = default;
  // A moved-from chain is the root.
  SegmentChain(SegmentChain&& other) noexcept
      : hash_(std::exchange(other.hash_, kRootHash)), segments_(std::move(other.segments_)) {}
  SegmentChain& operator=(SegmentChain&& other) noexcept {
    if (this != &other) {
      hash_ = std::exchange(other.hash_, kRootHash);
      segments_ = std::move(other.segments_);
    }
    return *this;
  }

  template <class... S>
  static Self of(S... segments) {
    Self value;
    (value.push(std::move(segments)), ...);
    return value;
  }

  // A copy with `segment` appended; this value is left unchanged.
  Self with_segment(IdSegment segment) const {
    Self copy;
    copy.segments_ = segments_;
    copy.hash_ = hash_;
    copy.push(std::move(segment));
    return copy;
  }
  void push(const IdSegment& segment) {
    hash_ = extended(hash_, segment);
    segments_.push_back(segment);
  }
  void push(IdSegment&& segment) {
    hash_ = extended(hash_, segment);
    segments_.push_back(std::move(segment));
  }
  std::optional<IdSegment> pop() {
    if (segments_.empty()) return std::nullopt;
    hash_ = shortened(hash_, segments_.back());
    IdSegment last = std::move(segments_.back());
    segments_.pop_back();
    return last;
  }

  std::span<const IdSegment> segments() const { return segments_.span(); }
  std::size_t len() const { return segments_.size(); }
  bool is_root() const { return segments_.empty(); }
  const IdSegment* last() const { return segments_.empty() ? nullptr : &segments_.back(); }

  bool starts_with(const Self& prefix) const {
    if (prefix.len() > len()) return false;
    for (std::size_t i = 0; i < prefix.len(); ++i) {
      if (!(segments_[i] == prefix.segments_[i])) return false;
    }
    return true;
  }
  // Every prefix from the root up to and including this value, shortest first.
  std::vector<Self> ancestors() const {
    std::vector<Self> out;
    out.reserve(len() + 1);
    Self prefix;
    out.push_back(prefix);
    for (const IdSegment& s : segments_) {
      prefix.push(s);
      out.push_back(prefix);
    }
    return out;
  }

  std::size_t hash() const { return static_cast<std::size_t>(hash_); }
  friend bool operator==(const SegmentChain& a, const SegmentChain& b) {
    return a.hash_ == b.hash_ && a.segments_ == b.segments_;
  }

 private:
  // Each step is invertible (an odd factor has an inverse modulo 2^64), so
  // popping a segment restores the hash of the shorter chain.
  static constexpr std::uint64_t kRootHash = 0x9e3779b97f4a7c15ULL;
  static constexpr std::uint64_t kFactor = 0x100000001b3ULL;
  static constexpr std::uint64_t kStep = 0x9e3779b9ULL;
  static constexpr std::uint64_t inverse_of(std::uint64_t odd) {
    std::uint64_t x = odd;  // right in the low 3 bits; each round doubles them
    for (int i = 0; i < 5; ++i) x *= 2 - odd * x;
    return x;
  }
  static constexpr std::uint64_t kInverse = inverse_of(kFactor);
  static_assert(kFactor * kInverse == 1);

  static std::uint64_t extended(std::uint64_t h, const IdSegment& s) { return (h ^ s.hash()) * kFactor + kStep; }
  static std::uint64_t shortened(std::uint64_t h, const IdSegment& s) { return ((h - kStep) * kInverse) ^ s.hash(); }

  std::uint64_t hash_ = kRootHash;
  SegmentList segments_;
};

class WidgetPath final : public SegmentChain<WidgetPath> {
 public:
  using SegmentChain::SegmentChain;
  static constexpr std::string_view kind = "WidgetPath";
  friend bool operator==(const WidgetPath&, const WidgetPath&) = default;
};

class WidgetId final : public SegmentChain<WidgetId> {
 public:
  using SegmentChain::SegmentChain;
  static constexpr std::string_view kind = "WidgetId";
  friend bool operator==(const WidgetId&, const WidgetId&) = default;

  struct Descended;
  // The id and keyed id of a child reached through `segment`: an index
  // continues the parent's id, a key continues the parent's keyed id (and
  // becomes the child's keyed id as well).
  static Descended descend(const WidgetId& parent_id, const WidgetId& parent_keyed, IdSegment segment);
};

struct WidgetId::Descended {
  WidgetId id;
  WidgetId keyed_id;
};

// "WidgetPath[0 → \"a\" → 2]". Keys are printed escaped, so that a key from
// outside data cannot put control sequences into a message.
std::string to_string(const IdSegment& segment);
std::string to_string(const WidgetPath& path);
std::string to_string(const WidgetId& id);

}  // namespace vantok::tui

template <>
struct std::hash<vantok::tui::IdSegment> {
  std::size_t operator()(const vantok::tui::IdSegment& s) const { return s.hash(); }
};
template <>
struct std::hash<vantok::tui::WidgetPath> {
  std::size_t operator()(const vantok::tui::WidgetPath& p) const { return p.hash(); }
};
template <>
struct std::hash<vantok::tui::WidgetId> {
  std::size_t operator()(const vantok::tui::WidgetId& p) const { return p.hash(); }
};

template <>
struct fmt::formatter<vantok::tui::WidgetPath> : fmt::formatter<std::string_view> {
  auto format(const vantok::tui::WidgetPath& p, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vantok::tui::to_string(p), ctx);
  }
};
template <>
struct fmt::formatter<vantok::tui::WidgetId> : fmt::formatter<std::string_view> {
  auto format(const vantok::tui::WidgetId& p, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vantok::tui::to_string(p), ctx);
  }
};
