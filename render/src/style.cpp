/*
 * Implements the value types a frame is drawn from: rectangles, styles, reference-counted cluster
 * text, and the symbols and cells built on them. Text enters through `Stylized::from_text` or
 * `from_grapheme`, which store a single code point inline and put longer graphemes into a
 * `SharedText`; `append_to` and `measured_width_at` later branch on that same choice. Copies of a
 * `SharedText` share one allocation through an atomic count, and the last holder frees it. The
 * `debug_string` overloads nest, a cell printing its content and that its symbol and style.
 */
#include "vantok/render/style.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include <fmt/format.h>

#include "vantok/render/cell.hpp"
#include "vantok/render/geometry.hpp"
#include "vantok/render/text.hpp"

namespace vantok::render {

std::optional<Rect> Rect::intersection(const Rect& b) const {
  const Rect& a = *this;
  // Edges are exclusive, so rectangles that merely touch do not overlap. With columns 2 to 7 and 4
  // to 14, left becomes 4, right 7 and the width 3.
  if (!(b.y < a.bottom() && b.x < a.right() && a.x < b.right() && a.y < b.bottom())) return std::nullopt;
  std::uint16_t left = std::max(a.x, b.x), right = std::min(a.right(), b.right());
  // Catches an empty rectangle lying inside the other, which passes the test above: columns 5 to 5
  // within 0 to 10 give left 5 and right 5.
  if (left >= right) return std::nullopt;
  std::uint16_t top = std::max(a.y, b.y), bottom = std::min(a.bottom(), b.bottom());
  if (top >= bottom) return std::nullopt;
  return Rect{left, top, static_cast<std::uint16_t>(right - left), static_cast<std::uint16_t>(bottom - top)};
}

Style& Style::fg(Color c) {
  if (!colors) colors.emplace();
  colors->foreground = c;
  return *this;
}

Style& Style::bg(Color c) {
  if (!colors) colors.emplace();
  colors->background = c;
  return *this;
}

Style& Style::attribute(Attribute a) {
  // Adds to the attributes already set, starting from an empty set when there are none.
  attr = attr.value_or(Attributes{}).with(a);
  return *this;
}

Style Style::merged_over_slow(const Style& under) const {
  Style out;
  // Attributes are taken whole from one side and never combined: a style with Bold over one with
  // Italic gives Bold alone.
  out.attr = attr ? attr : under.attr;
  if (!under.colors) {
    out.colors = colors;
  } else if (!colors) {
    out.colors = under.colors;
  } else {
    // Colours merge one by one, so a style that sets only the foreground keeps the background from
    // `under`.
    out.colors = ColorPair{colors->foreground ? colors->foreground : under.colors->foreground,
                           colors->background ? colors->background : under.colors->background};
  }
  return out;
}

namespace {

// The kinds before Rgb, in `Color::Kind` order.
constexpr auto kNamedColors = std::to_array<std::string_view>({
    "Reset", "Black", "DarkGrey", "Red", "DarkRed", "Green", "DarkGreen", "Yellow", "DarkYellow",
    "Blue", "DarkBlue", "Magenta", "DarkMagenta", "Cyan", "DarkCyan", "White", "Grey"});
// `debug_string` indexes the table by kind, so a kind added before `Rgb` without a name would
// shift the names or read past the end.
static_assert(kNamedColors.size() == static_cast<std::size_t>(Color::Kind::Rgb), "a named colour needs its name");

constexpr auto kAttributeNames = std::to_array<std::string_view>({
    "", "Reset", "Bold", "Dim", "Italic", "Underlined", "DoubleUnderlined", "Undercurled", "Underdotted",
    "Underdashed", "SlowBlink", "RapidBlink", "Reverse", "Hidden", "CrossedOut", "Fraktur", "DoublyUnderlined",
    "NormalIntensity", "NoItalic", "NoUnderline", "NoBlink", "NoReverse", "NoHidden", "NotCrossedOut", "Framed",
    "Encircled", "OverLined", "NotFramedOrEncircled", "NotOverLined"});
static_assert(kAttributeNames.size() == kAttributeBits, "an attribute needs its name");

// Declared ahead because the template below calls it and its definition calls the template in
// turn.
std::string debug_string(const ColorPair& p);

template <class T>
std::string optional_debug(const std::optional<T>& v) {
  return v ? fmt::format("Some({})", debug_string(*v)) : std::string("None");
}

std::string debug_string(const ColorPair& p) {
  return fmt::format("Colors {{ foreground: {}, background: {} }}", optional_debug(p.foreground),
                     optional_debug(p.background));
}

}  // namespace

std::string debug_string(const Color& c) {
  switch (c.kind()) {
    case Color::Kind::Rgb: {
      auto v = c.rgb_value();
      return fmt::format("Rgb {{ r: {}, g: {}, b: {} }}", v.r, v.g, v.b);
    }
    case Color::Kind::AnsiValue: return fmt::format("AnsiValue({})", c.ansi_value());
    default: return std::string(kNamedColors[static_cast<std::size_t>(c.kind())]);
  }
}

std::string debug_string(const Attributes& a) {
  std::string out = "Attributes(";
  bool first = true;
  // Entry 0 has no name, so the walk starts at bit 1. Bits 2 and 4 set give "Attributes(Bold |
  // Italic)".
  for (std::size_t bit = 1; bit < kAttributeNames.size(); ++bit) {
    if (!(a.bits() & (std::uint32_t{1} << bit))) continue;
    if (!first) out += " | ";
    out += kAttributeNames[bit];
    first = false;
  }
  return out + ")";
}

std::string debug_string(const Style& s) {
  return fmt::format("Style {{ colors: {}, attr: {} }}", optional_debug(s.colors), optional_debug(s.attr));
}

// ---- Shared cluster text -------------------------------------------------

struct SharedText::Rep {
  std::atomic<std::uint32_t> count;
  std::uint32_t size;
  // The characters follow the header directly in the same allocation, so one delete frees both.
  // They carry no terminating zero; `size` marks their end.
  char* data() { return reinterpret_cast<char*>(this + 1); }
};

SharedText::SharedText(std::string_view text) {
  void* mem = ::operator new(sizeof(Rep) + text.size());
  // The count starts at 1 for the object under construction.
  rep_ = new (mem) Rep{{1}, static_cast<std::uint32_t>(text.size())};
  std::memcpy(rep_->data(), text.data(), text.size());
}

SharedText& SharedText::operator=(const SharedText& other) noexcept {
  // Two handles on the same Rep already agree, which covers self-assignment too, and the count
  // stays untouched.
  if (rep_ != other.rep_) {
    other.retain();
    release();
    rep_ = other.rep_;
  }
  return *this;
}

SharedText& SharedText::operator=(SharedText&& other) noexcept {
  if (this != &other) {
    // Takes over the other's reference without counting, and leaves the other empty so that its
    // destruction releases nothing. If both shared one Rep, the count drops from 2 to 1 here and
    // the other's reference keeps it alive.
    release();
    rep_ = other.rep_;
    other.rep_ = nullptr;
  }
  return *this;
}

std::string_view SharedText::view() const { return rep_ ? std::string_view(rep_->data(), rep_->size) : std::string_view(); }
std::size_t SharedText::size() const { return rep_ ? rep_->size : 0; }

void SharedText::retain() const noexcept {
  // Relaxed order is enough: the caller already holds a reference, so the count cannot reach zero
  // meanwhile.
  if (rep_) rep_->count.fetch_add(1, std::memory_order_relaxed);
}

void SharedText::release() noexcept {
  // `fetch_sub` returns the count before the decrement, so 1 means this was the last holder. The
  // acquire-release order makes the other holders' use of the text happen before it is freed.
  if (rep_ && rep_->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    rep_->~Rep();
    ::operator delete(rep_);
  }
  rep_ = nullptr;
}

// ---- Symbols and styled symbols -----------------------------------------

void Symbol::append_to(std::string& out) const {
  if (is_scalar()) {
    text::append_utf8(out, as_scalar());
  } else if (is_cluster()) {
    out += as_cluster().view();
  }
}

std::string Symbol::text() const {
  std::string out;
  append_to(out);
  return out;
}

// Keeps only the first grapheme of `input` and ignores the rest; empty input gives an empty symbol
// with the style kept.
Stylized Stylized::from_text(std::string_view input, Style style) {
  text::Graphemes graphemes(input);
  auto it = graphemes.begin();
  if (it == graphemes.end()) return Stylized{Symbol::empty(), style};
  return from_grapheme(*it, std::move(style));
}

Stylized Stylized::from_grapheme(std::string_view g, Style style) {
  if (g.empty()) return Stylized{Symbol::empty(), style};
  auto [c, n] = text::decode(g);
  // One code point that spans the whole grapheme needs no allocation. An "e" with a combining
  // acute accent is 3 bytes of which `decode` takes 1, so it becomes a cluster.
  if (n == g.size()) return Stylized{Symbol::scalar(c), style};
  if (text::is_valid_utf8(g)) return Stylized{Symbol::cluster(SharedText(g)), style};
  return Stylized{Symbol::cluster(SharedText(text::sanitize_utf8(g))), style};
}

Stylized Stylized::from_char(char32_t c, Style style) { return Stylized{Symbol::scalar(c), style}; }

std::size_t Stylized::measured_width_at(std::size_t tab_width, bool east_asian, std::size_t column) const {
  if (symbol.is_empty()) return 0;
  if (symbol.is_cluster()) return text::grapheme_width(tab_width, east_asian, symbol.as_cluster().view(), column);
  char32_t c = symbol.as_scalar();
  if (c >= 0x20 && c < 0x7F) return 1;  // printable ASCII, the common case
  // The remaining ASCII controls, tab among them, go through `grapheme_width` as a one-byte
  // string, because `char_width` takes neither the tab width nor the column.
  if (c < 0x80) {
    char b = static_cast<char>(c);
    return text::grapheme_width(tab_width, east_asian, std::string_view(&b, 1), column);
  }
  return c <= 0x9F ? 0 : text::char_width(c, east_asian);  // C1 controls measure 0
}

bool Cell::slices_equal(std::span<const Cell> a, std::span<const Cell> b) {
  // The sizes are compared first because this form of `std::equal` reads as many cells from `b` as
  // `a` has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::string debug_string(const Symbol& s) {
  if (s.is_empty()) return "Empty";
  if (s.is_scalar()) return fmt::format("Scalar({})", text::escape_debug(s.text(), '\''));
  return fmt::format("Cluster({})", text::escape_debug(s.as_cluster().view()));
}

std::string debug_string(const Stylized& s) {
  return fmt::format("Stylized {{ symbol: {}, style: {} }}", debug_string(s.symbol), debug_string(s.style));
}

std::string debug_string(const Cell& c) {
  return fmt::format("Cell {{ content: {}, is_occupied: {}, owner: {}, columns: {} }}", debug_string(c.content),
                     c.is_occupied, c.owner ? fmt::format("Some({})", *c.owner) : std::string("None"), c.columns);
}

}  // namespace vantok::render
