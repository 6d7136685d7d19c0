#include "vantok/overlay/osc_colour_reader.hpp"

namespace vantok::overlay {

void OscColourReader::push(unsigned char b) {
  if (in_number_) {
    if (b >= '0' && b <= '9') {
      number_ = number_ * 10u + (b - '0');
      if (number_ > 0xFFFF) {
        number_ = 0xFFFF;
        unknown_ = true;
      }
      numbered_ = true;
    } else if (b == ';' && numbered_) {
      in_number_ = false;
      field_ = 1;
    } else {
      numbered_ = in_number_ = false;  // no colour string: the rest is ignored
    }
    return;
  }
  if (!numbered_) return;
  if (b == ';') {
    close_field();
    if (field_ < 0xFFFF) ++field_;
    length_ = 0;
    return;
  }
  if (length_ < 0xFFFF) ++length_;
  query_ = length_ == 1 && b == '?';
}

void OscColourReader::push_beyond_ascii() {
  if (in_number_ || !numbered_) return;
  if (length_ < 0xFFFF) ++length_;
  query_ = false;
}

void OscColourReader::close_field() {
  if (length_ == 0 || (length_ == 1 && query_)) return;
  if (unknown_) {
    changed_ |= EveryColour;
    return;
  }
  // The palette and the special colours take pairs of number and colour;
  // the dynamic colours one colour each, from the number on.
  if ((number_ == 4 || number_ == 5) && field_ % 2 == 0) changed_ |= child_setting_of_colour(number_);
  if (number_ >= 10 && number_ <= 19 && number_ + field_ - 1u <= 19) {
    changed_ |= child_setting_of_colour(number_ + field_ - 1u);
  }
}

ChildSettingBits OscColourReader::finish() {
  if (numbered_ && !in_number_) close_field();
  // kitty's colour stack pop: colours pushed where the session may not have seen.
  if (numbered_ && number_ == kColourStackPop) changed_ |= EveryColour;
  const ChildSettingBits changed = changed_;
  clear();
  return changed;
}

}  // namespace vantok::overlay
