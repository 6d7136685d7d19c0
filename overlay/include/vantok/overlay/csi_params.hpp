#pragma once
// The parameters of a control sequence, read as numbers while its bytes
// arrive, the way a terminal reads them: leading zeros and any length cost
// nothing. A value too large to keep saturates and is marked unknown: a
// terminal may read it as anything (one wraps it at 32 bits). The output
// scanner and the screen model share this reader, so they cannot disagree
// about what a sequence says.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "vantok/overlay/child_settings.hpp"

namespace vantok::overlay {

class CsiParams {
 public:
  // Parameters past this many are dropped, except the private modes below.
  static constexpr std::size_t kMaxParams = 32;
  // The private modes a reader here acts on. A terminal acts on a mode
  // anywhere in a list, so one that comes later in a private-mode list is
  // kept after the first kMaxParams, once, where it last stood: the list
  // stays bounded and keeps the order in which the modes last changed.
  static constexpr auto kTrackedModes = kReadModes;

  struct Param {
    std::uint16_t value = 0;
    bool present = false;
    bool sub = false;  // joined to the previous one by ':'
    bool unknown = false;  // too large to keep: `value` saturated
  };

  void clear() {
    count_ = 0;
    current_ = Param{};
    marker_ = intermediate_ = 0;
    started_ = any_ = malformed_ = unknown_ = dropped_ = false;
    if (late_count_ != 0) [[unlikely]] {
      late_order_ = {};
      late_count_ = 0;
    }
  }

  // One byte between the introducer and the final byte. Controls and bytes
  // from DEL up take no part in the parameters.
  void push(unsigned char b) {
    if (b >= '0' && b <= '9') {
      if (intermediate_ != 0) malformed_ = true;
      const unsigned v = current_.value * 10u + (b - '0');
      if (v > 0xFFFF) [[unlikely]] {
        current_.value = 0xFFFF;
        current_.unknown = true;
      } else {
        current_.value = static_cast<std::uint16_t>(v);
      }
      current_.present = true;
      started_ = any_ = true;
    } else if (b == ';' || b == ':') {
      if (intermediate_ != 0) malformed_ = true;
      close_current();
      current_ = Param{0, false, b == ':', false};
      started_ = any_ = true;
    } else if (b >= 0x20 && b <= 0x2F) {
      intermediate_ = b;
      started_ = true;
    } else if (b >= 0x3C && b <= 0x3F) {
      // A private marker counts only before everything else.
      if (started_ || marker_ != 0) malformed_ = true;
      marker_ = b;
    }
  }

  // Ends the parameter being read; call once, before the sequence is read.
  void finish() {
    if (any_) close_current();
    any_ = false;
    if (late_count_ != 0) [[unlikely]] append_late_modes();
  }

  // '<', '=', '>' or '?' before the parameters, else 0.
  unsigned char marker() const { return marker_; }
  // The last intermediate byte (0x20 to 0x2F), else 0.
  unsigned char intermediate() const { return intermediate_; }
  // A marker after the start, or digits after an intermediate: a sequence no
  // terminal here knows.
  bool malformed() const { return malformed_; }

  std::size_t size() const { return count_; }
  std::span<const Param> params() const { return {params_.data(), count_}; }
  // Parameter i, with absent and zero meaning `fallback`.
  unsigned arg(std::size_t i, unsigned fallback) const {
    return i < count_ && params_[i].present && params_[i].value != 0 ? params_[i].value : fallback;
  }
  unsigned arg_or_zero(std::size_t i) const { return i < count_ && params_[i].present ? params_[i].value : 0; }
  // Parameter i was too large to keep.
  bool unknown(std::size_t i) const { return i < count_ && params_[i].unknown; }
  // Any parameter, kept or dropped, was too large to keep.
  bool any_unknown() const { return unknown_; }
  // Parameters past kMaxParams came (kept only as tracked modes).
  bool dropped() const { return dropped_; }

 private:
  static constexpr std::uint8_t kNotTracked = 0xFF;
  static_assert(kTrackedModes.size() < kNotTracked);

  // Only for parameters past kMaxParams: a search of a short sorted list.
  static std::uint8_t slot_of(unsigned v) {
    const auto* at = std::lower_bound(kTrackedModes.begin(), kTrackedModes.end(), v);
    return at != kTrackedModes.end() && *at == v ? static_cast<std::uint8_t>(at - kTrackedModes.begin()) : kNotTracked;
  }

  void close_current() {
    unknown_ |= current_.unknown;
    if (count_ < kMaxParams) {
      params_[count_++] = current_;
      return;
    }
    dropped_ = true;
    if (marker_ == '?' && current_.present && !current_.unknown) {
      // Only where each tracked mode last stood; the list is built at the
      // end, so that this path stays small.
      const std::uint8_t slot = slot_of(current_.value);
      if (slot != kNotTracked) {
        if (late_count_ < UINT32_MAX) ++late_count_;
        late_order_[slot] = late_count_;
      }
    }
  }

  // The late modes after the first kMaxParams, in the order they last stood.
  // Out of line, and in sight of the compiler, which then knows what it
  // changes: the readers' loops around push() and finish() stay as fast.
  [[gnu::noinline, gnu::cold]] void append_late_modes() {
    std::array<std::uint8_t, kTrackedModes.size()> slots{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < late_order_.size(); ++i) {
      if (late_order_[i] != 0) slots[n++] = static_cast<std::uint8_t>(i);
    }
    // Few entries: an insertion sort by when each stood last.
    for (std::size_t i = 1; i < n; ++i) {
      for (std::size_t j = i; j > 0 && late_order_[slots[j]] < late_order_[slots[j - 1]]; --j) {
        std::swap(slots[j], slots[j - 1]);
      }
    }
    for (std::size_t i = 0; i < n; ++i) params_[count_++] = Param{kTrackedModes[slots[i]], true, false, false};
    late_order_ = {};
    late_count_ = 0;
  }

  std::array<Param, kMaxParams + kTrackedModes.size()> params_{};
  std::size_t count_ = 0;
  Param current_;
  unsigned char marker_ = 0;
  unsigned char intermediate_ = 0;
  bool started_ = false;
  bool any_ = false;
  bool malformed_ = false;
  bool unknown_ = false;
  bool dropped_ = false;
  // Per tracked mode: when it last stood late in the list, 0 for never.
  std::uint32_t late_count_ = 0;
  std::array<std::uint32_t, kTrackedModes.size()> late_order_{};
};

}  // namespace vantok::overlay
