#pragma once
// An OSC that a terminal keeps open past the byte the scanner ends it at:
// an ESC (one terminal drops it and reads on), an ST (one skips it raw), a
// CAN or a SUB (kitty reads on through them). That terminal acts on the
// string at a BEL or an ESC \ and reads on from there; until then the
// scanner's own reading may open and end what that terminal reads as the
// OSC's text. One reading for both the scanner and the screen model, so
// the two cannot part on where such an OSC ends.

#include <cstdint>

namespace vantok::overlay {

class KeptOsc {
 public:
  // What a byte is to the kept OSC.
  enum class Byte : std::uint8_t {
    None,     // no OSC is kept
    Text,     // read into it
    Bel,      // ends it; that terminal reads on outside any string
    St,       // the \ of ESC \: ends it
    Doubted,  // an ST or an ESC: ends it in one terminal, not in another
  };

  bool kept() const { return kept_; }
  // The scanner's OSC ended where some terminal reads it on. False when one
  // was kept already: a second, where another terminal still holds the
  // first, is not followed.
  bool keep() {
    const bool first = !kept_;
    kept_ = true;
    return first;
  }
  // One byte, read where the scanner's reading stands: `after_escape` when
  // it follows an ESC.
  Byte read(unsigned char b, bool after_escape) {
    if (!kept_) return Byte::None;
    if (b == 0x07 || (b == '\\' && after_escape)) {
      kept_ = false;
      return b == 0x07 ? Byte::Bel : Byte::St;
    }
    return b == 0x9C || b == 0x1B ? Byte::Doubted : Byte::Text;
  }

  friend bool operator==(const KeptOsc&, const KeptOsc&) = default;

 private:
  bool kept_ = false;
};

}  // namespace vantok::overlay
