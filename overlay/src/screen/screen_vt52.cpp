// VT52 mode as xterm 379 follows it (measured): entering it drops the
// scrolling region, origin mode and the left and right margins; text is
// ASCII or the VT52 graphics set, whatever G0 to G3 and the shifts say, and
// is neither inserted nor protected nor wrapped: past the screen's right edge
// it goes on, unseen, to column 80. ESC and one byte is a sequence, ESC Y
// and the next two bytes place the cursor; ESC < leaves, the graphics set
// with it.

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "control_bytes.hpp"
#include "screen/screen.hpp"

namespace vantok::overlay::screen {
namespace {

// The VT52 graphics set for 0x5F to 0x7E, as xterm prints it: blanks where
// it has no character (the fractions 3/, 5/ and 7/ among them).
constexpr std::array<char32_t, 32> kVt52Graphics = {
    U' ',     U' ',     U'\u25AE', U'\u215F', U' ',      U' ',      U' ',      U'\u00B0',
    U'\u00B1', U'\u2192', U'\u2026', U'\u00F7', U'\u2193', U'\u23BA', U'\u23BA', U'\u23BB',
    U'\u23BB', U'\u23BC', U'\u23BC', U'\u23BD', U'\u23BD', U'\u2080', U'\u2081', U'\u2082',
    U'\u2083', U'\u2084', U'\u2085', U'\u2086', U'\u2087', U'\u2088', U'\u2089', U'\u00B6'};

}  // namespace

void Screen::enter_vt52() {
  vt52_ = true;
  vt52_graphics_ = false;
  vt52_reader_.reset();
  region_top_ = 0;
  region_bottom_ = static_cast<std::uint16_t>(rows_ - 1);
  cursor_.origin = false;
  reset_left_right_margins();
  cursor_.pending_wrap = false;
  vt52_col_ = cursor_.col;
  join_.valid = false;
  last_char_ = 0;
}

void Screen::vt52_place() {
  vt52_col_ = std::min<std::uint16_t>(vt52_col_, kVt52Columns - 1);
  cursor_.col = std::min<std::uint16_t>(vt52_col_, static_cast<std::uint16_t>(cols_ - 1));
  cursor_.pending_wrap = false;
}

void Screen::vt52_step(unsigned char b) {
  // The session draws nothing while the mode lasts and takes the box off as
  // it starts: every batch may have changed any cell.
  damage_.mark_all();
  switch (vt52_reader_.read(b)) {
    case Vt52Reader::Byte::Row: vt52_row_ = b; return;
    case Vt52Reader::Byte::Column:
      // Out of range, the row and the column stop at the edge.
      cursor_.row = static_cast<std::uint16_t>(std::clamp<int>(vt52_row_ - 0x20, 0, rows_ - 1));
      vt52_col_ = static_cast<std::uint16_t>(std::max(b - 0x20, 0));
      return vt52_place();
    case Vt52Reader::Byte::Control: return vt52_control(b);
    case Vt52Reader::Byte::Escape:
    case Vt52Reader::Byte::Address: utf8_pending_ = 0; return;
    case Vt52Reader::Byte::Final:
      utf8_pending_ = 0;
      return vt52_escape(b);
    case Vt52Reader::Byte::Text: break;
  }
  if (b == 0x7F) return;
  if (b < 0x80) return vt52_print(b);
  // Text past ASCII, as UTF-8; a byte that is none of it shows nothing.
  if (utf8_reading_.read(b, utf8_pending_) == Utf8Reading::Byte::Continuation) {
    utf8_[utf8_length_++] = b;
    if (utf8_pending_ == 0) {
      std::string_view s(reinterpret_cast<const char*>(utf8_.data()), utf8_length_);
      auto [c, len] = render::text::decode(s);
      if (len == utf8_length_) vt52_print(c);
    }
    return;
  }
  if (utf8_pending_ > 0) {
    utf8_[0] = b;
    utf8_length_ = 1;
  }
}

void Screen::vt52_control(unsigned char b) {
  join_.valid = false;
  last_char_ = 0;
  switch (b) {
    case 0x08:
      if (vt52_col_ > 0) --vt52_col_;
      break;
    case 0x09:
      cursor_.col = static_cast<std::uint16_t>(std::min<std::size_t>(vt52_col_, cols_ - 1u));
      if (vt52_col_ < cols_) {
        tab(1);
        vt52_col_ = cursor_.col;
      }
      break;
    case 0x0A:
    case 0x0B:
    case 0x0C: line_feed(); break;
    case 0x0D: vt52_col_ = 0; break;
    default: break;
  }
  vt52_place();
}

void Screen::vt52_escape(unsigned char f) {
  join_.valid = false;
  last_char_ = 0;
  switch (f) {
    case 'A': cursor_.row = static_cast<std::uint16_t>(cursor_.row > 0 ? cursor_.row - 1 : 0); break;
    case 'B': cursor_.row = static_cast<std::uint16_t>(std::min(cursor_.row + 1, rows_ - 1)); break;
    case 'C': ++vt52_col_; break;
    case 'D':
      if (vt52_col_ > 0) --vt52_col_;
      break;
    case 'H':
      cursor_.row = 0;
      vt52_col_ = 0;
      break;
    case 'I': reverse_index(); break;
    case 'J':
    case 'K':
      if (vt52_col_ < cols_) erase_cells(row(cursor_.row), vt52_col_, cols_);
      if (f == 'J') erase_rows(cursor_.row + 1u, rows_);
      break;
    case 'F': vt52_graphics_ = true; break;
    case 'G': vt52_graphics_ = false; break;
    case '<':
      // The cursor stays; past the screen's edge the model keeps it on the
      // last column.
      vt52_ = false;
      vt52_graphics_ = false;
      state_ = ScanState::Ground;
      break;
    default: break;  // the keypad modes, the identity, and what VT52 lacks
  }
  vt52_place();
}

void Screen::vt52_print(char32_t c) {
  if (vt52_graphics_ && c >= 0x5F && c <= 0x7E) c = kVt52Graphics[c - 0x5F];
  const auto width = widths_.char_width(c);
  if (vt52_col_ + std::max<std::size_t>(width, 1) > cols_) {
    // Past the edge: unseen.
    join_.valid = false;
    if (width > 0) vt52_col_ = static_cast<std::uint16_t>(vt52_col_ + width);
    return vt52_place();
  }
  cursor_.col = vt52_col_;
  cursor_.pending_wrap = false;
  const bool insert = std::exchange(insert_, false);
  const bool protect = std::exchange(cursor_.protect, false);
  const bool autowrap = std::exchange(autowrap_, true);
  const std::uint8_t single_shift = single_shift_;
  print(c);
  single_shift_ = single_shift;
  insert_ = insert;
  cursor_.protect = protect;
  autowrap_ = autowrap;
  // Filling the last column leaves the cursor past it.
  vt52_col_ = cursor_.pending_wrap ? cols_ : cursor_.col;
  vt52_place();
}

}  // namespace vantok::overlay::screen
