#pragma once
// The parameters of a control sequence, read as numbers while its bytes
// arrive, the way a terminal reads them: leading zeros and any length cost
// nothing, a value saturates. The output scanner and the screen model share
// this reader, so they cannot disagree about what a sequence says.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

namespace vantok::overlay {

class CsiParams {
 public:
  // Parameters past this many are dropped, except the private modes below.
  static constexpr std::size_t kMaxParams = 32;
  // The private modes a reader here acts on. A terminal acts on a mode
  // anywhere in a list, so one that comes later in a private-mode list is
  // kept after the first kMaxParams, once, where it last stood: the list
  // stays bounded and keeps the order in which the modes last changed.
  static constexpr std::array<std::uint16_t, 21> kTrackedModes = {
      5, 6, 7, 9, 12, 25, 47, 69, 1000, 1001, 1002, 1003, 1005, 1006, 1007, 1015, 1016, 1047, 1048, 1049, 2026};

  struct Param {
    std::uint16_t value = 0;
    bool present = false;
    bool sub = false;  // joined to the previous one by ':'
  };

  void clear() {
    count_ = 0;
    current_ = Param{};
    marker_ = intermediate_ = 0;
    started_ = any_ = malformed_ = false;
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
      current_.value = static_cast<std::uint16_t>(v > 0xFFFF ? 0xFFFF : v);
      current_.present = true;
      started_ = any_ = true;
    } else if (b == ';' || b == ':') {
      if (intermediate_ != 0) malformed_ = true;
      close_current();
      current_ = Param{0, false, b == ':'};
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

 private:
  static constexpr std::uint8_t kNotTracked = 0xFF;
  // Tracked mode → its index in kTrackedModes, for values below 70 and from
  // 1000 to 1049; 2026 is the last one.
  static constexpr auto kLowSlots = [] {
    std::array<std::uint8_t, 70> slots{};
    slots.fill(kNotTracked);
    for (std::size_t i = 0; i < kTrackedModes.size(); ++i) {
      if (kTrackedModes[i] < 70) slots[kTrackedModes[i]] = static_cast<std::uint8_t>(i);
    }
    return slots;
  }();
  static constexpr auto kHighSlots = [] {
    std::array<std::uint8_t, 50> slots{};
    slots.fill(kNotTracked);
    for (std::size_t i = 0; i < kTrackedModes.size(); ++i) {
      const unsigned v = kTrackedModes[i];
      if (v >= 1000 && v < 1050) slots[v - 1000] = static_cast<std::uint8_t>(i);
    }
    return slots;
  }();
  static_assert(kTrackedModes.back() == 2026);

  static std::uint8_t slot_of(unsigned v) {
    if (v < kLowSlots.size()) return kLowSlots[v];
    if (v - 1000u < kHighSlots.size()) return kHighSlots[v - 1000u];
    return v == 2026 ? static_cast<std::uint8_t>(kTrackedModes.size() - 1) : kNotTracked;
  }

  void close_current() {
    if (count_ < kMaxParams) {
      params_[count_++] = current_;
    } else if (marker_ == '?' && current_.present) {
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
    for (std::size_t i = 0; i < n; ++i) params_[count_++] = Param{kTrackedModes[slots[i]], true, false};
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
  // Per tracked mode: when it last stood late in the list, 0 for never.
  std::uint32_t late_count_ = 0;
  std::array<std::uint32_t, kTrackedModes.size()> late_order_{};
};

}  // namespace vantok::overlay
