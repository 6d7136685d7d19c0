#pragma once
// Single-thread borrow rules for the runtime's shared tables: any number of
// readers or one writer at a time. Breaking them is a re-entrancy bug in the
// program and stops it ("already borrowed" / "already mutably borrowed").

#include <cstdint>
#include <utility>

#include "vantok/render/panic.hpp"

namespace vantok::tui {

// The counter behind a cell: > 0 readers, -1 one writer, 0 free.
class BorrowFlag {
 public:
  void acquire_shared() {
    if (state_ < 0) panic("already mutably borrowed");
    ++state_;
  }
  void acquire_exclusive() {
    if (state_ != 0) panic("already borrowed");
    state_ = -1;
  }
  void release_shared() { --state_; }
  void release_exclusive() { state_ = 0; }
  bool is_free() const { return state_ == 0; }

 private:
  std::int32_t state_ = 0;
};

template <class T>
class BorrowCell {
 public:
  template <bool Exclusive>
  class Guard {
   public:
    using Value = std::conditional_t<Exclusive, T, const T>;
    Guard(Guard&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() { release(); }

    Value& operator*() const { return cell_->value_; }
    Value* operator->() const { return &cell_->value_; }
    // Ends the borrow before the guard goes out of scope.
    void release() {
      if (cell_ == nullptr) return;
      if constexpr (Exclusive) cell_->flag_.release_exclusive();
      else cell_->flag_.release_shared();
      cell_ = nullptr;
    }

   private:
    friend class BorrowCell;
    explicit Guard(const BorrowCell* cell) : cell_(const_cast<BorrowCell*>(cell)) {
      if constexpr (Exclusive) cell_->flag_.acquire_exclusive();
      else cell_->flag_.acquire_shared();
    }
    BorrowCell* cell_;
  };
  using Ref = Guard<false>;
  using RefMut = Guard<true>;

  BorrowCell() = default;
  explicit BorrowCell(T value) : value_(std::move(value)) {}
  BorrowCell(const BorrowCell&) = delete;
  BorrowCell& operator=(const BorrowCell&) = delete;

  // The cell is logically shared: borrowing mutably through a const cell is
  // what it exists for.
  Ref borrow() const { return Ref(this); }
  RefMut borrow_mut() const { return RefMut(this); }
  bool is_borrowed() const { return !flag_.is_free(); }

 private:
  mutable T value_{};
  mutable BorrowFlag flag_;
};

}  // namespace vantok::tui
