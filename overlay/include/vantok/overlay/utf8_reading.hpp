#pragma once
// How the scanner and the screen model read UTF-8 in the child's bytes:
// continuation bytes belong to their character, so C1 controls count only
// where no continuation is owed, and as the character 0xC2 0x80 to 0xC2
// 0x9F encodes, which a terminal that decodes first reads as the control.
// Whether the last byte was that lead is kept here; the continuations owed
// are the reader's own count, which the session and the model's callers
// read. One reading for both, so the two cannot part on a C1 control.

#include <cstdint>

namespace vantok::overlay {

class Utf8Reading {
 public:
  enum class Byte : std::uint8_t {
    Continuation,  // belongs to its character and nothing else
    EncodedC1,     // 0xC2 0x80 to 0xC2 0x9F: a C1 control
    Other,         // a lead byte or a byte on its own
  };

  // One byte; `pending` counts the continuations still owed.
  Byte read(unsigned char b, std::uint8_t& pending) {
    const bool lead = after_lead_;
    after_lead_ = false;
    if (b >= 0x80 && b <= 0xBF && pending > 0) {
      // Only the lead 0xC2 encodes a control: after another a continuation
      // in that range is part of a character.
      if (lead && b <= 0x9F) {
        pending = 0;
        cut_ = lead_cut_;
        return Byte::EncodedC1;
      }
      --pending;
      return Byte::Continuation;
    }
    cut_ = lead_cut_ = pending > 0;
    pending = continuations(b);
    after_lead_ = b == kC1Lead;
    return Byte::Other;
  }
  // The last byte read whole, or the lead of the C1 control it ends, cut a
  // character short: a terminal drops that character's bytes, and taking
  // out what follows would join them to the next.
  bool cut_short() const { return cut_; }

  friend bool operator==(const Utf8Reading&, const Utf8Reading&) = default;

 private:
  // The lead byte of 0x80 to 0xBF, and so of the C1 controls encoded.
  static constexpr unsigned char kC1Lead = 0xC2;
  // The continuation bytes a lead byte announces; none for any other byte.
  static constexpr std::uint8_t continuations(unsigned char lead) {
    return lead >= 0xC2 && lead <= 0xDF ? 1 : lead >= 0xE0 && lead <= 0xEF ? 2 : lead >= 0xF0 && lead <= 0xF4 ? 3 : 0;
  }

  bool after_lead_ = false;
  bool cut_ = false;
  bool lead_cut_ = false;
};

}  // namespace vantok::overlay
