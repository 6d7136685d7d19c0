#pragma once
// What a cell shows (`Symbol`), a symbol with its style (`Stylized`) and the
// cell itself (`Cell`). Plain values; only a `Cluster` refers to shared,
// immutable, reference-counted text, so copying cells never copies text.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <new>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "vantok/render/style.hpp"
#include "vantok/render/text.hpp"

namespace vantok::render {

// Immutable UTF-8 text with an atomic reference count, one allocation, one
// pointer wide.
class SharedText {
 public:
  SharedText() = default;
  explicit SharedText(std::string_view text);
  SharedText(const SharedText& other) noexcept : rep_(other.rep_) { retain(); }
  SharedText(SharedText&& other) noexcept : rep_(other.rep_) { other.rep_ = nullptr; }
  SharedText& operator=(const SharedText& other) noexcept;
  SharedText& operator=(SharedText&& other) noexcept;
  ~SharedText() { release(); }

  std::string_view view() const;
  std::size_t size() const;
  const void* identity() const { return rep_; }

  friend bool operator==(const SharedText& a, const SharedText& b) {
    return a.rep_ == b.rep_ || (a.size() == b.size() && a.view() == b.view());
  }

 private:
  struct Rep;
  void retain() const noexcept;
  void release() noexcept;
  Rep* rep_ = nullptr;
};

// Empty, one Unicode scalar, or a grapheme cluster of two or more scalars.
// One word: a scalar or the empty symbol is tagged in the low bits, a
// cluster is the (aligned) pointer of its shared text, so copying, comparing
// and storing the common symbols never branches on a variant.
class Symbol {
 public:
  Symbol() noexcept : bits_(kEmpty) {}
  static Symbol empty() { return Symbol(); }
  static Symbol scalar(char32_t c) { Symbol s; s.bits_ = (std::uint64_t{c} << 2) | kScalar; return s; }
  static Symbol cluster(SharedText text) {
    Symbol s;
    new (&s.text_) SharedText(std::move(text));
    return s;
  }

  Symbol(const Symbol& o) noexcept {
    if (o.is_cluster()) {
      new (&text_) SharedText(o.text_);
    } else {
      bits_ = o.bits_;
    }
  }
  Symbol(Symbol&& o) noexcept {
    if (o.is_cluster()) {
      new (&text_) SharedText(std::move(o.text_));
    } else {
      bits_ = o.bits_;
    }
  }
  Symbol& operator=(const Symbol& o) noexcept {
    if (!is_cluster() && !o.is_cluster()) {
      bits_ = o.bits_;
    } else if (this != &o) {
      Symbol copy(o);
      swap(copy);
    }
    return *this;
  }
  Symbol& operator=(Symbol&& o) noexcept {
    if (!is_cluster() && !o.is_cluster()) {
      bits_ = o.bits_;
    } else if (this != &o) {
      Symbol moved(std::move(o));
      swap(moved);
    }
    return *this;
  }
  ~Symbol() {
    if (is_cluster()) text_.~SharedText();
  }

  // Becomes `plain`, a scalar or the empty symbol: a word store, without the
  // temporaries of a general assignment.
  void assign_plain(const Symbol& plain) noexcept {
    if (is_cluster()) text_.~SharedText();
    bits_ = plain.bits_;
  }

  bool is_empty() const { return bits_ == kEmpty; }
  bool is_scalar() const { return (bits_ & kTagMask) == kScalar; }
  bool is_cluster() const { return (bits_ & kTagMask) == 0; }
  char32_t as_scalar() const {
    if (!is_scalar()) throw std::bad_variant_access();
    return static_cast<char32_t>(bits_ >> 2);
  }
  const SharedText& as_cluster() const {
    if (!is_cluster()) throw std::bad_variant_access();
    return text_;
  }

  // Appends the symbol's UTF-8 text to `out`.
  void append_to(std::string& out) const;
  // The symbol's text: empty, the encoding of the scalar, or the cluster text.
  std::string text() const;

  friend bool operator==(const Symbol& a, const Symbol& b) {
    if (a.bits_ == b.bits_) return true;
    return a.is_cluster() && b.is_cluster() && a.text_ == b.text_;
  }

 private:
  static constexpr std::uint64_t kScalar = 1;
  static constexpr std::uint64_t kEmpty = 2;
  static constexpr std::uint64_t kTagMask = 3;
  void swap(Symbol& o) noexcept {
    // Both representations are one trivially relocatable word.
    std::uint64_t mine = bits_;
    bits_ = o.bits_;
    o.bits_ = mine;
  }
  union {
    std::uint64_t bits_;
    SharedText text_;
  };
};
static_assert(sizeof(Symbol) == 8);

struct Stylized {
  Symbol symbol;
  Style style;

  // The first grapheme cluster of `text` with `style`; invalid UTF-8 becomes
  // U+FFFD.
  static Stylized from_text(std::string_view text, Style style = {});
  static Stylized from_char(char32_t c, Style style = {});
  // `grapheme` is already one grapheme cluster (as the text iterators yield).
  static Stylized from_grapheme(std::string_view grapheme, Style style = {});

  // Display width with tab width 4, the East-Asian flag off, at column 0.
  std::size_t width() const { return width_at(4, false, 0); }
  std::size_t width_at(std::size_t tab_width, bool east_asian, std::size_t column) const {
    if (symbol.is_scalar() && text::is_plain_narrow(symbol.as_scalar(), east_asian)) return 1;
    return measured_width_at(tab_width, east_asian, column);
  }
  // The symbol as text (a copy; `symbol.as_cluster().view()` avoids it).
  std::string symbol_text() const { return symbol.text(); }

  friend bool operator==(const Stylized&, const Stylized&) = default;

 private:
  std::size_t measured_width_at(std::size_t tab_width, bool east_asian, std::size_t column) const;
};

// The row-major index of a continuation cell's leading cell, or none, in
// four bytes: a buffer holds at most 65535 × 65535 cells, so the all-ones
// value is free to mean none.
class OwnerIndex {
 public:
  constexpr OwnerIndex() = default;
  constexpr OwnerIndex(std::nullopt_t) {}  // NOLINT: reads like an optional
  constexpr OwnerIndex(std::uint32_t index) : index_(index) {}  // NOLINT

  constexpr bool has_value() const { return index_ != kNone; }
  constexpr explicit operator bool() const { return has_value(); }
  constexpr std::uint32_t operator*() const { return index_; }
  std::uint32_t value() const {
    if (!has_value()) throw std::bad_optional_access();
    return index_;
  }
  constexpr std::uint32_t value_or(std::uint32_t fallback) const { return has_value() ? index_ : fallback; }
  constexpr void reset() { index_ = kNone; }

  friend constexpr bool operator==(OwnerIndex, OwnerIndex) = default;
  friend constexpr bool operator==(OwnerIndex a, std::nullopt_t) { return !a.has_value(); }
  template <class N>
    requires std::is_integral_v<N>
  friend constexpr bool operator==(OwnerIndex a, N index) {
    return a.has_value() && static_cast<std::uint64_t>(a.index_) == static_cast<std::uint64_t>(index);
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  std::uint32_t index_ = kNone;
};

struct Cell {
  Stylized content{Symbol::scalar(U' '), {}};
  // For a continuation cell, the row-major index of its leading cell.
  OwnerIndex owner;
  bool is_occupied = false;
  // Columns the content covers: the glyph width for a leading cell, 1 for a
  // blank cell, 0 for a continuation cell.
  std::uint16_t columns = 1;

  static Cell blank() { return Cell{}; }
  bool is_continuation() const { return is_occupied; }

  static bool slices_equal(std::span<const Cell> a, std::span<const Cell> b);
  friend bool operator==(const Cell&, const Cell&) = default;
};
// Half a cache line. Rows are compared as memory first, so a frame's cells
// keep their one padding byte zero (cells are made value-initialised in
// place, never copied or moved into new storage).
static_assert(sizeof(Cell) == 32);

std::string debug_string(const Symbol& s);
std::string debug_string(const Stylized& s);
std::string debug_string(const Cell& c);

}  // namespace vantok::render

template <>
struct fmt::formatter<vantok::render::Cell> : fmt::formatter<std::string_view> {
  auto format(const vantok::render::Cell& c, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(vantok::render::debug_string(c), ctx);
  }
};
