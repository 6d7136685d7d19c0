#pragma once

#include <cstdint>

#include "vantok/overlay/child_settings.hpp"

namespace vantok::overlay {

// Reads an OSC string as it arrives for the colours it sets: OSC 4 and 5
// (pairs of index and colour), OSC 10 to 19 (one colour per field from the
// numbered one on) and kitty's colour stack pop. A field of "?" asks and
// sets nothing; a number too long to keep may be any of them.
class OscColourReader {
 public:
  static constexpr std::uint32_t kColourStackPop = 30101;

  void clear() { *this = OscColourReader{}; }
  void push(unsigned char b);
  // A byte past ASCII: no part of a number or a colour that counts, but a
  // terminal that decodes it reads a field holding it as no query.
  void push_beyond_ascii();
  // The string ended: the settings it changed.
  ChildSettingBits finish();

 private:
  void close_field();

  std::uint32_t number_ = 0;
  bool in_number_ = true;
  bool unknown_ = false;  // the number overflowed
  bool numbered_ = false;  // the number so far is digits only, at least one
  std::uint16_t field_ = 0;
  std::uint16_t length_ = 0;
  bool query_ = false;
  ChildSettingBits changed_{};
};

}  // namespace vantok::overlay
