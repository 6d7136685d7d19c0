#pragma once
// The CSIs some terminal reads on where the scanner's ends at a byte that
// terminal skips there: a C1 control that ends or opens something, or a
// byte that is not UTF-8. Where the byte is a CSI control, a terminal that
// drops the CSI there starts another, read on likewise. Every terminal
// drops such a CSI at an ESC, a CAN or a SUB and acts on it at its final
// byte; any other byte it reads on or skips. The scanner keeps what each
// CSI holds, the screen model only whether one is read on: one count for
// both, so the two cannot part on where those CSIs end.

#include <cstdint>

namespace vantok::overlay {

class LeftCsiReading {
 public:
  // The most CSIs followed at once.
  static constexpr std::uint8_t kMost = 3;

  bool reads_on() const { return count_ != 0; }
  std::uint8_t count() const { return count_; }

  // A final byte: each CSI read on acts there.
  static constexpr bool final_byte(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
  // Where the CSIs read on end, at a byte no terminal skips.
  static constexpr bool ends_at(unsigned char b) { return b == 0x1B || b == 0x18 || b == 0x1A || final_byte(b); }

  // A byte no terminal skips.
  void plain_byte(unsigned char b) {
    if (ends_at(b)) count_ = 0;
  }
  // A run of printable ASCII: a final byte anywhere in it ends them.
  void plain_run(const unsigned char* first, const unsigned char* last) {
    for (; first != last && count_ != 0; ++first) plain_byte(*first);
  }
  // The scanner's CSI ended at `b`, a byte some terminal skips: that CSI is
  // read on, and at a CSI control a fresh one too. As many as room is left
  // for; false when one found none.
  bool begin_at(unsigned char b) {
    for (std::uint8_t n = b == 0x9B ? 2 : 1; n != 0; --n) {
      if (count_ == kMost) return false;
      ++count_;
    }
    return true;
  }

  friend bool operator==(const LeftCsiReading&, const LeftCsiReading&) = default;

 private:
  std::uint8_t count_ = 0;
};

}  // namespace vantok::overlay
