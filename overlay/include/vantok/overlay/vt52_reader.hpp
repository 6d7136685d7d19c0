#pragma once
// How a terminal in VT52 mode splits the child's bytes (xterm, measured):
// ESC and any one byte is a sequence (ESC [ too, its parameters then text);
// ESC Y takes the next two bytes as the row and the column, whatever they
// are (an ESC, a CR, a DEL). A control inside an escape acts and the escape
// reads on. One reader for both the scanner and the screen model, so the two
// cannot part on where a sequence ends.

#include <cstdint>

namespace vantok::overlay {

class Vt52Reader {
 public:
  // What a byte is, read where the reader stands.
  enum class Byte : std::uint8_t {
    Text,      // outside any escape: printed
    Control,   // below 0x20 but ESC: acts, even inside an escape
    Escape,    // an ESC: an escape begins (any begun is dropped)
    Final,     // the byte after ESC, but Y
    Address,   // ESC Y's Y: the row and the column follow
    Row,       // ESC Y's row
    Column,    // ESC Y's column: the address is whole
  };

  Byte read(unsigned char b) {
    if (owed_ != 0 && address_) return --owed_ == 1 ? Byte::Row : Byte::Column;
    if (b == 0x1B) {
      owed_ = 1;
      address_ = false;
      return Byte::Escape;
    }
    if (b < 0x20) return Byte::Control;
    if (owed_ == 0) return Byte::Text;
    if (b != 'Y') {
      owed_ = 0;
      return Byte::Final;
    }
    owed_ = 2;
    address_ = true;
    return Byte::Address;
  }
  // Between sequences: no escape or address half read.
  bool between_sequences() const { return owed_ == 0; }
  void reset() { *this = Vt52Reader{}; }

 private:
  // The bytes the escape still takes: its final, or the address's two.
  std::uint8_t owed_ = 0;
  bool address_ = false;
};

}  // namespace vantok::overlay
