#pragma once
// Widget identity: where a widget is (`WidgetPath`) and who it is
// (`WidgetId`). Both are chains of segments from the root; they differ only
// where keys are used, because a keyed widget's id continues from its nearest
// keyed ancestor instead of from its parent.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "vantok/tui/small_vector.hpp"

namespace vantok::tui {

// One step: the child's position among its parent's children, or its key.
class IdSegment {
 public:
  static IdSegment index(std::size_t n) { return IdSegment(n); }
  static IdSegment key(std::string text) { return IdSegment(std::move(text)); }

  bool is_index() const { return std::holds_alternative<std::size_t>(value_); }
  bool is_key() const { return !is_index(); }
  std::size_t as_index() const { return std::get<std::size_t>(value_); }
  std::string_view as_key() const { return std::get<std::string>(value_); }

  std::size_t hash() const;
  friend bool operator==(const IdSegment&, const IdSegment&) = default;

 private:
  explicit IdSegment(std::size_t n) : value_(n) {}
  explicit IdSegment(std::string text) : value_(std::move(text)) {}
  std::variant<std::size_t, std::string> value_;
};

// Segments kept inline up to this depth.
inline constexpr std::size_t kInlineSegments = 8;
using SegmentList = SmallVector<IdSegment, kInlineSegments>;

// The shared shape of `WidgetPath` and `WidgetId`; `Self` keeps them apart
// as types.
template <class Self>
class SegmentChain {
 public:
  SegmentChain() = default;
  explicit SegmentChain(SegmentList segments) : segments_(std::move(segments)) {}
  template <class... S>
  static Self of(S... segments) {
    Self value;
    (value.segments_.push_back(std::move(segments)), ...);
    return value;
  }

  // A copy with `segment` appended; this value is left unchanged.
  Self with_segment(IdSegment segment) const {
    Self copy(segments_);
    copy.segments_.push_back(std::move(segment));
    return copy;
  }
  void push(IdSegment segment) { segments_.push_back(std::move(segment)); }
  std::optional<IdSegment> pop() {
    if (segments_.empty()) return std::nullopt;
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
      prefix.segments_.push_back(s);
      out.push_back(prefix);
    }
    return out;
  }

  std::size_t hash() const {
    std::size_t h = len() * 0x9e3779b97f4a7c15ULL;
    for (const IdSegment& s : segments_) h = (h ^ s.hash()) * 0x100000001b3ULL + 0x9e3779b9;
    return h;
  }
  friend bool operator==(const SegmentChain&, const SegmentChain&) = default;

 private:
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
