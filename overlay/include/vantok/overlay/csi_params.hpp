#pragma once
// The parameters of a control sequence, read as numbers while its bytes
// arrive, the way a terminal reads them: leading zeros and any length cost
// nothing, a value saturates. The output scanner and the screen model share
// this reader, so they cannot disagree about what a sequence says.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantok::overlay {

class CsiParams {
 public:
  // Parameters past this many are dropped, except the private modes below.
  static constexpr std::size_t kMaxParams = 32;
  // The private modes a reader here acts on. A terminal acts on a mode
  // anywhere in a list, so a late one is kept after the first kMaxParams,
  // once, where it last stood: the list stays bounded and keeps the order
  // in which the modes last changed.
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
  void close_current() {
    if (count_ < kMaxParams) {
      params_[count_++] = current_;
    } else if (marker_ == '?') {
      keep_late_mode();
    }
  }

  void keep_late_mode() {
    if (!current_.present) return;
    if (std::find(kTrackedModes.begin(), kTrackedModes.end(), current_.value) == kTrackedModes.end()) return;
    const auto late = params_.begin() + kMaxParams;
    const auto end = params_.begin() + static_cast<std::ptrdiff_t>(count_);
    const auto same = std::find_if(late, end, [&](const Param& p) { return p.value == current_.value; });
    if (same != end) {
      std::move(same + 1, end, same);
      --count_;
    }
    params_[count_++] = current_;
  }

  std::array<Param, kMaxParams + kTrackedModes.size()> params_{};
  std::size_t count_ = 0;
  Param current_;
  unsigned char marker_ = 0;
  unsigned char intermediate_ = 0;
  bool started_ = false;
  bool any_ = false;
  bool malformed_ = false;
};

}  // namespace vantok::overlay
