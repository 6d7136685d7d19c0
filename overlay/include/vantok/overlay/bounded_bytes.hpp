#pragma once
// A byte buffer of fixed capacity that drops what does not fit: the child's
// output must never grow memory, however long a sequence runs.

#include <array>
#include <cstddef>
#include <string_view>

namespace vantok::overlay {

template <std::size_t Capacity>
class BoundedBytes {
 public:
  static constexpr std::size_t capacity = Capacity;

  // Appends when there is room; reports whether the byte was kept.
  constexpr bool push(char b) {
    if (size_ == Capacity) return false;
    bytes_[size_++] = b;
    return true;
  }
  constexpr void clear() { size_ = 0; }
  constexpr void pop_back() {
    if (size_ > 0) --size_;
  }
  constexpr std::size_t size() const { return size_; }
  constexpr bool empty() const { return size_ == 0; }
  constexpr bool full() const { return size_ == Capacity; }
  // Appends `bytes` whole when they fit; else keeps none of them.
  constexpr bool append(std::string_view bytes) {
    if (bytes.size() > Capacity - size_) return false;
    for (char b : bytes) bytes_[size_++] = b;
    return true;
  }
  constexpr std::string_view view() const { return {bytes_.data(), size_}; }

  friend constexpr bool operator==(const BoundedBytes& a, const BoundedBytes& b) { return a.view() == b.view(); }

 private:
  std::array<char, Capacity> bytes_{};
  std::size_t size_ = 0;
};

}  // namespace vantok::overlay
