/*
 * Elements sit contiguously in one place at a time: the inline bytes while the heap pointer is
 * null, otherwise a heap block. Access goes through `data()`, which picks the place, and growth
 * moves all elements across, so pointers and iterators into the vector end there. Clearing
 * destroys elements but keeps a heap block for reuse; destruction and move assignment also free
 * it.
 */
#pragma once
// A vector that keeps its first N elements inline and moves to the heap only
// beyond them: scratch lists filled during a draw allocate nothing while they
// stay short.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <utility>

namespace vantok::tui {

template <class T, std::size_t N>
class SmallVector {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  SmallVector() = default;
  SmallVector(const SmallVector& other) { append_copies(other); }
  SmallVector(SmallVector&& other) noexcept { take(std::move(other)); }
  SmallVector& operator=(const SmallVector& other) {
    if (this != &other) {
      clear();
      append_copies(other);
    }
    return *this;
  }
  SmallVector& operator=(SmallVector&& other) noexcept {
    if (this != &other) {
      clear();
      // `take` overwrites the heap pointer or fills the inline bytes, so the old block must be
      // gone first.
      release_heap();
      take(std::move(other));
    }
    return *this;
  }
  ~SmallVector() {
    clear();
    release_heap();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return heap_ ? heap_ : inline_data(); }
  const T* data() const { return heap_ ? heap_ : inline_data(); }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }
  std::span<const T> span() const { return {data(), size_}; }

  void reserve(std::size_t n) {
    if (n > capacity_) grow_to(n);
  }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    // With N = 4, the fifth element finds size 4 equal to capacity 4, grows to 8 and lands in slot
    // 4.
    if (size_ == capacity_) grow_to(capacity_ * 2);
    T* slot = data() + size_;
    std::construct_at(slot, std::forward<Args>(args)...);
    ++size_;
    return *slot;
  }
  // Taken by value, so pushing one of the vector's own elements survives the growth that frees its
  // old slot.
  void push_back(T value) { emplace_back(std::move(value)); }
  // The vector must not be empty, or the size would wrap around.
  void pop_back() {
    --size_;
    std::destroy_at(data() + size_);
  }
  void clear() {
    std::destroy(begin(), end());
    size_ = 0;
  }

  friend bool operator==(const SmallVector& a, const SmallVector& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  T* inline_data() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* inline_data() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

  void append_copies(const SmallVector& other) {
    reserve(size_ + other.size_);
    std::uninitialized_copy(other.begin(), other.end(), data() + size_);
    size_ += other.size_;
  }
  // Expects an empty target without a heap block. A heap block changes owner without touching its
  // elements; inline elements are moved one by one. Either way `other` ends empty and usable.
  void take(SmallVector&& other) {
    if (other.heap_) {
      heap_ = std::exchange(other.heap_, nullptr);
      capacity_ = std::exchange(other.capacity_, N);
      size_ = std::exchange(other.size_, 0);
      return;
    }
    std::uninitialized_move(other.begin(), other.end(), inline_data());
    size_ = other.size_;
    other.clear();
  }
  void grow_to(std::size_t n) {
    T* fresh = std::allocator<T>{}.allocate(n);
    std::uninitialized_move(begin(), end(), fresh);
    std::destroy(begin(), end());
    // Deallocation needs the old capacity, so both fields change only afterwards.
    release_heap();
    heap_ = fresh;
    capacity_ = n;
  }
  void release_heap() {
    if (heap_) {
      std::allocator<T>{}.deallocate(heap_, capacity_);
      heap_ = nullptr;
      capacity_ = N;
    }
  }

  // The size before the elements: a comparison reads it with the first ones.
  T* heap_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = N;
  // Raw bytes, so unused slots hold no T and T needs no default constructor.
  alignas(T) unsigned char storage_[N * sizeof(T)];
};

}  // namespace vantok::tui
